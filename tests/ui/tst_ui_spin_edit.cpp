// The spin edit driven as a user drives it: keys, arrows, clicks and focus changes
// in a shown, active window.
#include "UiTestMain.h"

#include "ui/SpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <memory>

namespace {

// A window with the spin edit and, after it in tab order, a button that takes the focus.
struct Form {
    // The window owns both controls as its children and deletes them with itself; the two pointers
    // below must not be deleted separately.
    QWidget window;
    ui::SpinEdit* spin = nullptr;
    QPushButton* button = nullptr;

    // The limits are passed on unchecked, because several tests need min above max. The field is
    // created before the button, which makes the button the next stop for Tab. Activation may
    // finish later, so a test that relies on focus first calls qWaitForWindowActive().
    Form(int32_t min, int32_t max)
    {
        spin = new ui::SpinEdit(&window);
        spin->setGeometry(10, 10, 40, 21);
        spin->setMinValue(min);
        spin->setMaxValue(max);
        button = new QPushButton(QStringLiteral("OK"), &window);
        button->setGeometry(60, 8, 60, 26);
        window.resize(140, 50);
        window.show();
        window.activateWindow();  // no window manager under Xvfb activates it for us
    }

    QLineEdit* editor() const { return spin->editor(); }

    // Empties the field, then types `typed` into it key by key.
    void type(const QString& typed)
    {
        // Clearing goes straight to the text, while the typing passes through the key filter, so
        // only characters the filter accepts arrive. Tests that count changes attach their spy
        // after this call, or these edits would be counted too.
        spin->setText(QString());
        QTest::keyClicks(editor(), typed);
    }
};

// Puts the focus into the field as Tab would.
bool focusField(Form& form)
{
    // hasFocus() is true only in the active window, so the form must be active before this is
    // called; otherwise Qt just remembers the field as the one to focus later.
    form.editor()->setFocus(Qt::TabFocusReason);
    return form.editor()->hasFocus();
}

// The one of "." and "," that the locale does not use as its decimal point; "." if the locale uses
// neither.
QString otherSeparator()
{
    return QLocale().decimalPoint() == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
}

}  // namespace

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row. Each
// run builds its own field or form, so no widget state passes between tests. The clipboard is
// shared by the whole application, so the tests that paste fill it themselves first.
class SpinEditTest : public QObject {
    Q_OBJECT

private slots:
    void valueRead_data();
    void valueRead();
    void setValueClamps_data();
    void setValueClamps();
    void steps_data();
    void steps();
    void arrowReleasedAwayMakesNoStep();
    void arrowAutoRepeats();
    void leavingClamps_data();
    void leavingClamps();
    void leavingTogglesMinAboveMax();
    void leavingClampsBeforeButtonClick_data();
    void leavingClampsBeforeButtonClick();
    void otherWindowActivatedKeepsTypedText();
    void contextMenuKeepsTypedText();
    void keyFilter_data();
    void keyFilter();
    void pasteAndCutAreNotFiltered();
    void maxLength_data();
    void maxLength();
    void changeEvents_data();
    void changeEvents();
};

// A text that reads as a 32-bit integer gives that number, even outside the limits; any other text
// gives min. Reading does not clamp: with limits 1 to 5, "9" reads as 9, but "2147483648", one
// past INT_MAX, reads as 1.
void SpinEditTest::valueRead_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    // clang-format off
    QTest::newRow("in range") << 1 << 5 << "3" << 3;
    QTest::newRow("above max read as typed") << 1 << 5 << "9" << 9;
    QTest::newRow("below min read as typed") << 1 << 5 << "-4" << -4;
    QTest::newRow("empty gives min") << 1 << 60 << "" << 1;
    QTest::newRow("letters give min") << 1 << 5 << "abc" << 1;
    QTest::newRow("sign only gives min") << 1 << 5 << "-" << 1;
    QTest::newRow("above 32 bits gives min") << 1 << 5 << "2147483648" << 1;
    QTest::newRow("below 32 bits gives min") << 1 << 5 << "-2147483649" << 1;
    QTest::newRow("32-bit max") << 1 << 5 << "2147483647" << INT_MAX;
    QTest::newRow("32-bit min") << 1 << 5 << "-2147483648" << INT_MIN;
    // The "$" prefix marks hexadecimal: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << 1 << 5 << "$1F" << 31;
    QTest::newRow("min above max, empty") << 1 << 0 << "" << 1;
    // clang-format on
}

void SpinEditTest::valueRead()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, text);
    QFETCH(int, value);

    ui::SpinEdit spin;
    spin.setMinValue(min);
    spin.setMaxValue(max);
    spin.setText(text);
    QCOMPARE(spin.Value(), value);
    QCOMPARE(spin.text(), text);  // reading never rewrites the text
}

// The expected texts follow three steps in this order: equal limits leave v alone, then v below
// min gives min, then v above max gives max. With min 1 and max 0, v = 0 is below 1 and gives 1,
// while v = 1 passes the first test, is above 0 and gives 0. The last column counts changed()
// signals, which is 0 when the resulting text equals the old one.
void SpinEditTest::setValueClamps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    // clang-format off
    QTest::newRow("in range") << 1 << 5 << "1" << 3 << "3" << 1;
    QTest::newRow("below min") << 1 << 5 << "3" << 0 << "1" << 1;
    QTest::newRow("above max") << 1 << 5 << "3" << 9 << "5" << 1;
    QTest::newRow("32-bit min") << 1 << 5 << "3" << INT_MIN << "1" << 1;
    QTest::newRow("same text fires nothing") << 1 << 60 << "5" << 5 << "5" << 0;
    QTest::newRow("clamped to the same text fires nothing") << 1 << 5 << "5" << 99 << "5" << 0;
    QTest::newRow("min equals max keeps v") << 3 << 3 << "3" << 100 << "100" << 1;
    QTest::newRow("min equals max keeps negative v") << 3 << 3 << "3" << -7 << "-7" << 1;
    QTest::newRow("min above max: 0 gives 1 (built window)") << 1 << 0 << "0" << 0 << "1" << 1;
    QTest::newRow("min above max: -5 gives 1") << 1 << 0 << "0" << -5 << "1" << 1;
    QTest::newRow("min above max: 1 gives 0") << 1 << 0 << "1" << 1 << "0" << 1;
    QTest::newRow("min above max: 25 gives 0") << 1 << 0 << "1" << 25 << "0" << 1;
    // 3 is both below min 5 and above max 1, so the order of the two tests decides the result;
    // testing max first would give 1.
    QTest::newRow("far apart, min tested first") << 5 << 1 << "0" << 3 << "5" << 1;
    // clang-format on
}

void SpinEditTest::setValueClamps()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, before);
    QFETCH(int, v);
    QFETCH(QString, after);
    QFETCH(int, changes);

    ui::SpinEdit spin;
    spin.setMinValue(min);
    spin.setMaxValue(max);
    spin.setText(before);
    // Attached after the starting text is set, so that only setValue() is counted.
    QSignalSpy changed(&spin, &ui::SpinEdit::changed);
    spin.setValue(v);
    QCOMPARE(spin.text(), after);
    QCOMPARE(changed.count(), changes);
    // Clamp() must give the same number that setValue() wrote.
    QCOMPARE(QString::number(spin.Clamp(v)), after);
}

// A step takes Value(), adds or subtracts 1 and clamps the result as setValue() does. From a typed
// 9 with limits 1 to 5, down gives 8 and then 5. An empty field reads as min 1, so up gives 2;
// down gives 0, clamped to 1, which still counts as a change because the text was empty.
void SpinEditTest::steps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("how");  // upArrow, downArrow, upKey, downKey
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    // clang-format off
    QTest::newRow("up arrow in range") << 1 << 5 << "3" << "upArrow" << "4" << 1;
    QTest::newRow("up arrow at max") << 1 << 5 << "5" << "upArrow" << "5" << 0;
    QTest::newRow("down arrow at min") << 1 << 5 << "1" << "downArrow" << "1" << 0;
    QTest::newRow("up key from typed 9") << 1 << 5 << "9" << "upKey" << "5" << 1;
    QTest::newRow("down key from typed 9") << 1 << 5 << "9" << "downKey" << "5" << 1;
    QTest::newRow("down key from typed 0") << 1 << 5 << "0" << "downKey" << "1" << 1;
    QTest::newRow("up arrow from empty") << 1 << 60 << "" << "upArrow" << "2" << 1;
    QTest::newRow("down arrow from empty") << 1 << 60 << "" << "downArrow" << "1" << 1;
    QTest::newRow("up key from letters") << 1 << 5 << "abc" << "upKey" << "2" << 1;
    // The sum must not wrap at 32 bits: 2147483647 + 1 is above max and gives 5, whereas a wrapped
    // sum would be negative and give 1. The next row is the mirror case at INT_MIN.
    QTest::newRow("up arrow from 32-bit max") << 1 << 5 << "2147483647" << "upArrow" << "5" << 1;
    QTest::newRow("down arrow from 32-bit min") << 1 << 5 << "-2147483648" << "downArrow" << "1" << 1;
    // Equal limits switch clamping off, so the text shows a number that no longer fits in 32 bits.
    QTest::newRow("min equals max: up from 32-bit max") << 3 << 3 << "2147483647" << "upKey" << "2147483648" << 1;
    // 0 + 1 = 1 is not below min 1 but is above max 0, so it returns to 0 and nothing changes.
    // Down from 1 likewise gives 0, which is below min and returns to 1.
    QTest::newRow("min above max: up from 0") << 1 << 0 << "0" << "upArrow" << "0" << 0;
    QTest::newRow("min above max: up from 7") << 1 << 0 << "7" << "upKey" << "0" << 1;
    QTest::newRow("min above max: up from -3") << 1 << 0 << "-3" << "upArrow" << "1" << 1;
    QTest::newRow("min above max: down from 1") << 1 << 0 << "1" << "downArrow" << "1" << 0;
    QTest::newRow("min above max: down from 0") << 1 << 0 << "0" << "downKey" << "1" << 1;
    QTest::newRow("min above max: down from 25") << 1 << 0 << "25" << "downArrow" << "0" << 1;
    // clang-format on
}

// An arrow is pressed while the button holds the focus: the press brings the focus
// into the field, the release makes the step. The keys are pressed in the field.
void SpinEditTest::steps()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, before);
    QFETCH(QString, how);
    QFETCH(QString, after);
    QFETCH(int, changes);

    Form form(min, max);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    const bool byArrow = how.endsWith(QStringLiteral("Arrow"));
    if (byArrow) {
        // The focus starts outside the field, so that the check after the press proves that the
        // press moved it.
        form.button->setFocus(Qt::TabFocusReason);
        QVERIFY(form.button->hasFocus());
    } else {
        QVERIFY(focusField(form));
    }
    form.spin->setText(before);
    QSignalSpy changed(form.spin, &ui::SpinEdit::changed);

    if (byArrow) {
        QToolButton* arrow = how == QStringLiteral("upArrow") ? form.spin->upButton() : form.spin->downButton();
        QTest::mousePress(arrow, Qt::LeftButton);
        QVERIFY(form.editor()->hasFocus());
        // The press alone must leave the text as it was, without clamping or stepping.
        QCOMPARE(form.spin->text(), before);
        QTest::mouseRelease(arrow, Qt::LeftButton);
    } else {
        QTest::keyClick(form.editor(), how == QStringLiteral("upKey") ? Qt::Key_Up : Qt::Key_Down);
    }
    QCOMPARE(form.spin->text(), after);
    QCOMPARE(changed.count(), changes);
    QVERIFY(form.editor()->hasFocus());
}

void SpinEditTest::arrowReleasedAwayMakesNoStep()
{
    Form form(1, 5);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.spin->setText(QStringLiteral("3"));
    QToolButton* arrow = form.spin->upButton();
    // In the arrow's own coordinates, 20 pixels below its lower edge, so the release falls outside
    // the button and is no click. The focus check at the end still holds, since the press has
    // already moved the focus.
    const QPoint away(arrow->width() / 2, arrow->height() + 20);
    QTest::mousePress(arrow, Qt::LeftButton);
    QTest::mouseMove(arrow, away);
    QTest::mouseRelease(arrow, Qt::LeftButton, {}, away);
    QCOMPARE(form.spin->text(), QStringLiteral("3"));
    QVERIFY(form.editor()->hasFocus());
}

// Held down, the arrow steps first after 400 ms, then every 100 ms, and once more
// when it is released over the arrow. Qt's button timers are coarse (they may fire
// up to 5 % early) and only ever late beyond that, so the gaps are bounded from
// below with that slack and the count from above.
void SpinEditTest::arrowAutoRepeats()
{
    // The high max keeps clamping out of the way; a step that left the text unchanged would send
    // no changed() and go unrecorded.
    Form form(1, 100000);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.spin->setText(QStringLiteral("1"));
    QElapsedTimer clock;
    QList<qint64> stepTimes;
    connect(form.spin, &ui::SpinEdit::changed, form.spin, [&] { stepTimes << clock.elapsed(); });

    clock.start();
    QTest::mousePress(form.spin->upButton(), Qt::LeftButton);
    QTest::qWait(1000);
    // One second normally gives about six repeats, at 400, 500, 600 ms and so on. A loaded machine
    // may be slower, so the test waits on until there are three, which gives at least two gaps to
    // measure.
    QTRY_VERIFY_WITH_TIMEOUT(stepTimes.size() >= 3, 10000);
    // Both figures are taken before the release, because the release adds a step of its own.
    const qint64 held = clock.elapsed();
    const int repeats = int(stepTimes.size());
    QTest::mouseRelease(form.spin->upButton(), Qt::LeftButton);

    QCOMPARE(stepTimes.size(), repeats + 1);
    // The starting 1, plus the repeats, plus the step made by the release.
    QCOMPARE(form.spin->Value(), 1 + repeats + 1);
    QVERIFY2(stepTimes.first() >= 360, qPrintable(QStringLiteral("first repeat at %1 ms").arg(stepTimes.first())));
    // Starts at 1 because each gap needs a predecessor, and stops before the release step, whose
    // distance from the last repeat can be of any length.
    for (int i = 1; i < repeats; ++i)
        QVERIFY2(stepTimes[i] - stepTimes[i - 1] >= 90,
                 qPrintable(QStringLiteral("repeat gap %1 ms").arg(stepTimes[i] - stepTimes[i - 1])));
    // At the shortest allowed times, n repeats need 360 + (n - 1) * 90 ms, so at most 1 + (held -
    // 360) / 90 fit; the bound allows one more. For 1000 ms held it is 2 + 640 / 90 = 9.
    QVERIFY2(repeats <= 2 + (held - 360) / 90,
             qPrintable(QStringLiteral("%1 repeats in %2 ms").arg(repeats).arg(held)));
}

// The rows agree with one rule: the text is rewritten only if clamping changes what Value() reads.
// Text that is no 32-bit number reads as min, which is in range when min is below max, so "", "-"
// and "99999999999" stay.
void SpinEditTest::leavingClamps_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    // clang-format off
    QTest::newRow("9 above max becomes 5") << 1 << 5 << "9" << "5" << 1;
    QTest::newRow("0 below min becomes 1") << 1 << 5 << "0" << "1" << 1;
    QTest::newRow("3 in range stays") << 1 << 5 << "3" << "3" << 0;
    QTest::newRow("empty stays empty") << 1 << 60 << "" << "" << 0;
    QTest::newRow("sign only stays") << 1 << 60 << "-" << "-" << 0;
    QTest::newRow("outside 32 bits stays") << 1 << 5 << "99999999999" << "99999999999" << 0;
    QTest::newRow("min above max: 0 becomes 1") << 1 << 0 << "0" << "1" << 1;
    QTest::newRow("min above max: 1 becomes 0") << 1 << 0 << "1" << "0" << 1;
    QTest::newRow("min above max: 25 becomes 0") << 1 << 0 << "25" << "0" << 1;
    QTest::newRow("min above max: -3 becomes 1") << 1 << 0 << "-3" << "1" << 1;
    // Empty reads as min 1, which is above max 0, so here even an empty field is rewritten.
    QTest::newRow("min above max: empty becomes 0") << 1 << 0 << "" << "0" << 1;
    // clang-format on
}

void SpinEditTest::leavingClamps()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, changes);

    Form form(min, max);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.type(typed);
    QCOMPARE(form.spin->text(), typed);  // read as typed while the field keeps the focus
    QSignalSpy changed(form.spin, &ui::SpinEdit::changed);
    // Tab is sent as a key to the field, so the focus leaves by the route a user takes, and the
    // clamping has to be done by the time the key click returns.
    QTest::keyClick(form.editor(), Qt::Key_Tab);
    QVERIFY(form.button->hasFocus());
    QCOMPARE(form.spin->text(), after);
    QCOMPARE(changed.count(), changes);
}

// With min above max no number is stable: 0 is below min and becomes 1, then 1 is above max and
// becomes 0, and so on. Merely passing through the field changes it, with nothing typed. Each
// round puts the focus back, as Tab has left it on the button.
void SpinEditTest::leavingTogglesMinAboveMax()
{
    Form form(1, 0);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.spin->setText(QStringLiteral("0"));
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(focusField(form));
        QTest::keyClick(form.editor(), Qt::Key_Tab);
        seen << form.spin->text();
    }
    QCOMPARE(seen, QStringList({"1", "0", "1"}));
}

void SpinEditTest::leavingClampsBeforeButtonClick_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("seenByClick");

    // clang-format off
    QTest::newRow("min above max: 25 becomes 0") << 1 << 0 << "25" << "0";
    QTest::newRow("9 above max becomes 5") << 1 << 5 << "9" << "5";
    QTest::newRow("3 in range stays") << 1 << 5 << "3" << "3";
    // clang-format on
}

// The click goes the whole way a real one goes: through the window system to the
// window, which gives the focus on the press and clicks on the release.
void SpinEditTest::leavingClampsBeforeButtonClick()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(QString, seenByClick);

    Form form(min, max);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.type(typed);
    QStringList seen;
    // The text is copied inside the click handler, so the list shows what a handler would read at
    // that moment. Clamping that came after the click would leave the typed text here.
    connect(form.button, &QPushButton::clicked, form.button, [&] { seen << form.spin->text(); });

    // The click goes to the native window, so the point must be in the window's coordinates, not
    // the button's. windowHandle() is available because the form has been shown.
    const QPoint centre = form.button->mapTo(&form.window, form.button->rect().center());
    QTest::mouseClick(form.window.windowHandle(), Qt::LeftButton, {}, centre);
    // Comparing the whole list also checks that there was exactly one click.
    QCOMPARE(seen, QStringList({seenByClick}));
    QVERIFY(form.button->hasFocus());
}

// Another window taking the activation is no focus change inside this window.
void SpinEditTest::otherWindowActivatedKeepsTypedText()
{
    Form form(1, 5);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    // 9 is above max 5, so any clamping would show in the text.
    form.type(QStringLiteral("9"));
    QWidget other;
    other.resize(100, 50);
    other.show();
    other.activateWindow();
    // The wait makes sure that the first window has really lost the activation before the text is
    // checked. Qt sends the field a focus-out event then as well, so the field has to tell this
    // case from a move to another control.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(form.spin->text(), QStringLiteral("9"));
}

void SpinEditTest::contextMenuKeepsTypedText()
{
    Form form(1, 5);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.type(QStringLiteral("9"));

    // The field's own context menu takes the focus while it is open: the text stays as typed.
    const QPoint inside = form.editor()->rect().center();
    // A keyboard request, as from the menu key; the event carries the same point in the field's
    // and in screen coordinates.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, inside, form.editor()->mapToGlobal(inside));
    QApplication::sendEvent(form.editor(), &request);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(form.spin->text(), QStringLiteral("9"));
    QApplication::activePopupWidget()->close();
    // The focus can come back some time after close(), so this check is retried instead of made
    // once.
    QTRY_VERIFY(form.editor()->hasFocus());
    QCOMPARE(form.spin->text(), QStringLiteral("9"));

    // Leaving for another control clamps it.
    form.button->setFocus(Qt::TabFocusReason);
    // No wait is needed: inside an active window setFocus() delivers the focus-out before it
    // returns.
    QCOMPARE(form.spin->text(), QStringLiteral("5"));
}

void SpinEditTest::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");   // the key's character, as the window system gives it
    QTest::addColumn<QString>("after");  // from "12" with the cursor between 1 and 2
    QTest::addColumn<int>("beeps");

    // The accepted separator depends on the locale the test runs under, so its key and character
    // are worked out here. The key for the refused one is chosen to match otherSeparator().
    const QString point = QLocale().decimalPoint();
    const int pointKey = point == QStringLiteral(".") ? Qt::Key_Period : Qt::Key_Comma;
    const int otherKey = pointKey == Qt::Key_Period ? Qt::Key_Comma : Qt::Key_Period;
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;

    // clang-format off
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << "172" << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << none << "+" << "1+2" << 0;
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << "1-2" << 0;
    QTest::newRow("decimal separator") << pointKey << none << point << QString("1" + point + "2") << 0;
    QTest::newRow("letter refused") << int(Qt::Key_A) << none << "a" << "12" << 1;
    QTest::newRow("capital letter refused") << int(Qt::Key_E) << int(Qt::ShiftModifier) << "E" << "12" << 1;
    QTest::newRow("blank refused") << int(Qt::Key_Space) << none << " " << "12" << 1;
    QTest::newRow("other separator refused") << otherKey << none << otherSeparator() << "12" << 1;
    QTest::newRow("Chinese character refused") << int(Qt::Key_unknown) << none << "五" << "12" << 1;
    // Enter arrives as the control character "\r" and is refused, although the control characters
    // of Backspace, Escape, Ctrl+A and Ctrl+C pass.
    QTest::newRow("Enter refused") << int(Qt::Key_Return) << none << "\r" << "12" << 1;
    QTest::newRow("keypad Enter refused") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << "12" << 1;
    // Backspace removes the 1 before the cursor, Delete in the next row the 2 after it.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << "2" << 0;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << "1" << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << "12" << 0;
    // Keys without a character, such as Left and Home, give the filter nothing to refuse.
    QTest::newRow("Left") << int(Qt::Key_Left) << none << "" << "12" << 0;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << "" << "12" << 0;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "\x01" << "12" << 0;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "\x03" << "12" << 0;
    // clang-format on
}

void SpinEditTest::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    Form form(1, 5);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.spin->setText(QStringLiteral("12"));
    // Must follow setText(), which puts the cursor at the end.
    form.editor()->setCursorPosition(1);
    QSignalSpy refused(form.spin, &ui::SpinEdit::keyRefused);
    // The character is passed explicitly, so that the filter sees the text listed in the row and
    // not one that Qt Test derives from the key.
    QTest::sendKeyEvent(QTest::Click, form.editor(), Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form.spin->text(), after);
    QCOMPARE(refused.count(), beeps);
}

void SpinEditTest::pasteAndCutAreNotFiltered()
{
    Form form(1, 5);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.spin->setText(QStringLiteral("12"));
    QSignalSpy changed(form.spin, &ui::SpinEdit::changed);
    QSignalSpy refused(form.spin, &ui::SpinEdit::keyRefused);

    // "x" would be refused as a typed key, so its arrival shows that pasting goes round the key
    // filter.
    QApplication::clipboard()->setText(QStringLiteral("x7"));
    QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(form.spin->text(), QStringLiteral("12x7"));
    // "12x7" is not a number and therefore reads as min.
    QCOMPARE(form.spin->Value(), 1);
    // The two pasted characters make one change, not two.
    QCOMPARE(changed.count(), 1);

    QTest::keyClick(form.editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.editor(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(form.spin->text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12x7"));
    // Selecting everything changes no text, so only the cut adds to the count.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(refused.count(), 0);
}

void SpinEditTest::maxLength_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");

    // clang-format off
    QTest::newRow("typing stops at 4") << 4 << "12345" << "" << "1234";
    // Two characters are already there and the limit is 4, so only "34" of the pasted "345" fits.
    QTest::newRow("paste cut at 4") << 4 << "12" << "345" << "1234";
    // A limit of 0 means unlimited, unlike in QLineEdit, where a maximum length of 0 would admit
    // no text.
    QTest::newRow("no limit") << 0 << "1234567" << "89" << "123456789";
    // clang-format on
}

void SpinEditTest::maxLength()
{
    QFETCH(int, limit);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, after);

    Form form(1, 60);
    form.spin->setMaxLength(limit);
    // The limit must read back as it was set, 0 included.
    QCOMPARE(form.spin->maxLength(), limit);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.type(typed);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(form.spin->text(), after);
}

void SpinEditTest::changeEvents_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("keys");  // typed with QTest::keyClicks; "\b" is Backspace
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");

    // clang-format off
    QTest::newRow("each typed digit") << "" << false << "12" << "12" << 2;
    // The 1 replaces the selected 5 in a single change, with no separate signal for the deletion;
    // the 2 makes the second.
    QTest::newRow("select all, type 1 then 2") << "5" << true << "12" << "12" << 2;
    // Typing 5 over a selected 5 leaves the text equal, so no change is reported.
    QTest::newRow("same digit over its selection") << "5" << true << "5" << "5" << 0;
    QTest::newRow("backspace empties") << "5" << false << "\b" << "" << 1;
    QTest::newRow("backspace on empty") << "" << false << "\b" << "" << 0;
    QTest::newRow("refused letter") << "3" << false << "a" << "3" << 0;
    // clang-format on
}

void SpinEditTest::changeEvents()
{
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, changes);

    Form form(1, 60);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    QVERIFY(focusField(form));
    form.spin->setText(before);
    // Selecting comes after setText(), which would drop the selection.
    if (selectAll)
        form.editor()->selectAll();
    QSignalSpy changed(form.spin, &ui::SpinEdit::changed);
    QTest::keyClicks(form.editor(), keys);
    QCOMPARE(form.spin->text(), after);
    QCOMPARE(changed.count(), changes);
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, below the class.
OSTREVIN_UI_TEST_MAIN(SpinEditTest)

#include "tst_ui_spin_edit.moc"
