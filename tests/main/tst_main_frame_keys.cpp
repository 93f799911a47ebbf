// The window's frame keys: which control keeps which key.
#include "main/FrameKeys.h"
#include "ui/SpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <memory>

// Checks in two ways which key presses become frame commands. A table calls FrameKeyFor directly,
// with widgets that are never shown and a key event that is never sent. A second test installs
// FrameKeys on a shown window and sends key events to the focused widget, to see that the list's
// keys reach the callback while the text field's characters reach the field. The metatype
// declaration lets a FrameKey travel as a column of the table.
Q_DECLARE_METATYPE(FrameKey)

class TestFrameKeys : public QObject {
    Q_OBJECT
private slots:
    // Among the keys tried, the list gives up its five plain ones that have a frame command, the
    // text and spin fields keep theirs, the slider keeps only the arrows, and the button keeps
    // Space but gives up Right. Ctrl held down turns a frame key into none.
    void keyFor_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<FrameKey>("expected");
        const auto row = [](const char* name, const char* focus, int key, FrameKey expected, int modifiers = 0) {
            QTest::newRow(name) << QString::fromLatin1(focus) << key << modifiers << expected;
        };
        row("list: .", "list", Qt::Key_Period, FrameKey::StepForward);
        row("list: ,", "list", Qt::Key_Comma, FrameKey::StepBack);
        row("list: Right", "list", Qt::Key_Right, FrameKey::StepForward);
        row("list: Left", "list", Qt::Key_Left, FrameKey::StepBack);
        row("list: Space", "list", Qt::Key_Space, FrameKey::PauseContinue);
        row("list: Ctrl+.", "list", Qt::Key_Period, FrameKey::None, Qt::ControlModifier);
        row("list: a", "list", Qt::Key_A, FrameKey::None);
        row("text field: .", "edit", Qt::Key_Period, FrameKey::None);
        row("text field: Left", "edit", Qt::Key_Left, FrameKey::None);
        row("text field: Space", "edit", Qt::Key_Space, FrameKey::None);
        row("spin field: ,", "spin", Qt::Key_Comma, FrameKey::None);
        row("spin field: Right", "spin", Qt::Key_Right, FrameKey::None);
        row("track bar: Right", "slider", Qt::Key_Right, FrameKey::None);
        row("track bar: Left", "slider", Qt::Key_Left, FrameKey::None);
        row("track bar: .", "slider", Qt::Key_Period, FrameKey::StepForward);
        row("track bar: Space", "slider", Qt::Key_Space, FrameKey::PauseContinue);
        row("button: Space", "button", Qt::Key_Space, FrameKey::None);
        row("button: Right", "button", Qt::Key_Right, FrameKey::StepForward);
    }

    void keyFor()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(FrameKey, expected);
        QWidget window;
        auto* list = new QListWidget(&window);
        auto* edit = new QLineEdit(&window);
        auto* spin = new ui::SpinEdit(&window);
        auto* slider = new QSlider(Qt::Horizontal, &window);
        auto* button = new QPushButton(QStringLiteral("暂停"), &window);
        // The spin field's focus is in its editor.
        const QWidget* focused = focus == "list"     ? static_cast<QWidget*>(list)
                                 : focus == "edit"   ? static_cast<QWidget*>(edit)
                                 : focus == "spin"   ? static_cast<QWidget*>(spin->editor())
                                 : focus == "slider" ? static_cast<QWidget*>(slider)
                                                     : static_cast<QWidget*>(button);
        // The focus is only simulated, by the widget passed next to the event, so no window has to
        // be active for the table to run.
        const QKeyEvent event(QEvent::KeyPress, key, static_cast<Qt::KeyboardModifiers>(modifiers));
        QCOMPARE(FrameKeyFor(event, focused), expected);
    }

    // Installed, the filter takes the window's keys from a list before the list sees
    // them, and leaves a text field's keys to it.
    void filterTakesOnlyItsKeys()
    {
        QWidget window;
        auto* list = new QListWidget(&window);
        auto* edit = new QLineEdit(&window);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        // No layout manages the window, so the field is moved by hand away from the list, which
        // stays at the origin.
        edit->move(0, 120);
        std::vector<FrameKey> seen;
        // The callback records the commands in the order they arrive, so both their number and
        // their order can be checked.
        new FrameKeys(&window, [&seen](FrameKey key) { seen.push_back(key); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Period);
        QTest::keyClick(list, Qt::Key_Comma);
        QCOMPARE(seen.size(), size_t{2});
        QCOMPARE(seen[0], FrameKey::StepForward);
        QCOMPARE(seen[1], FrameKey::StepBack);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // The point and the comma would each be a frame step in the list. Here they must end up in
        // the text, and the count of commands must stay at the two from before.
        QTest::keyClicks(edit, QStringLiteral("1.5,"));
        QCOMPARE(edit->text(), QStringLiteral("1.5,"));
        QCOMPARE(seen.size(), size_t{2});
    }
};

QTEST_MAIN(TestFrameKeys)
#include "tst_main_frame_keys.moc"
