// Enter and the keypad's Enter on a focused push button click it, and only it; in an
// edit field Enter clicks nothing.
#include "WindowHarness.h"

#include "Fixtures.h"
#include "media/FilterGraph.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>

#include <map>
#include <memory>

using media::GraphState;

// Opens a real video in the main window, focuses one widget, sends it one key press and counts the
// clicks of the push buttons found in the window. Each data row gives the focused widget, the key
// and the one button expected to click, or an empty name where none may. The buttons are all
// watched at once, so a click that lands on the wrong one fails the test just as a missing click
// does.
class TestEnter : public QObject {
    Q_OBJECT
private slots:
    void enter_data();
    void enter();
};

void TestEnter::enter_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked");  // empty: no button
    for (const char* name : {"OpenPlay", "btnPause", "btnAddDir", "btnGetPic", "btnGetMorePic"}) {
        QTest::addRow("Return on %s", name) << name << int(Qt::Key_Return) << name;
        QTest::addRow("Enter on %s", name) << name << int(Qt::Key_Enter) << name;
    }
    QTest::newRow("Return in edPreText") << "edPreText" << int(Qt::Key_Return) << QString();
    QTest::newRow("Enter in edFileDir") << "edFileDir" << int(Qt::Key_Enter) << QString();
}

void TestEnter::enter()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(QString, clicked);

    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    h.open(Fixtures::path(QStringLiteral("clip-10s.mkv")));  // enables the capture buttons
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    QTemporaryDir out;
    w.edFileDir->setText(out.path());

    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    // The map is keyed by object name, so the names of the buttons must be unique: a second button
    // of the same name would replace the first one's spy.
    for (QPushButton* button : w.findChildren<QPushButton*>())
        spies[button->objectName()] = std::make_unique<QSignalSpy>(button, &QPushButton::clicked);

    // The folder chooser that btnAddDir opens is cancelled once it is up.
    QTimer closeChooser;
    connect(&closeChooser, &QTimer::timeout, this, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    // Repeating and started before the key press, so it still fires if the key press does not
    // return until the dialog is closed.
    closeChooser.start(20);

    auto* target = w.findChild<QWidget*>(focused);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));

    for (const auto& [name, spy] : spies)
        QVERIFY2(spy->count() == (name == clicked ? 1 : 0), qPrintable(name));
    if (clicked == QLatin1String("btnGetMorePic"))
        QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);  // ends the burst
    QVERIFY(h.errors.texts().isEmpty());
}

QTEST_MAIN(TestEnter)
#include "tst_main_enter.moc"
