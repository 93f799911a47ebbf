// When the track bar reports a change, and which position the handler sees then.
#include "UiTestMain.h"

#include "ui/TrackBar.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// The volume bar of the main window, with access to where its thumb is drawn.
class Bar : public ui::TrackBar {
public:
    Bar()
    {
        // The range is far finer than the pixels: 10000 units over a 100 px wide widget is at
        // least 100 units per pixel, so a small mouse move is already a large change of position.
        setRange(0, 10000);
        setPosition(1000);
        setGeometry(0, 0, 100, 20);
        // The handler reads Position() instead of a signal argument, so a report sent before the
        // new position is in place would record the old value. Connecting after setPosition(1000)
        // keeps the setup out of the list.
        connect(this, &ui::TrackBar::changed, this, [this] { seen << Position(); });
    }

    // Asks the style for the handle rectangle at the current position, in widget coordinates, so
    // mouse tests need no fixed pixel values for it.
    QRect thumb() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

    QList<int> seen;  // Position() as each changed() handler saw it
};

}  // namespace

class TrackBarTest : public QObject {
    Q_OBJECT

private slots:
    void setPosition_data();
    void setPosition();
    void userKeys_data();
    void userKeys();
    void clickOnTrack();
    void dragFiresAtEachNotification();
};

void TrackBarTest::setPosition_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("set");
    QTest::addColumn<QList<int>>("seen");

    // clang-format off
    QTest::newRow("same position") << 1000 << 1000 << QList<int>{};
    QTest::newRow("new position") << 1000 << 2000 << QList<int>{2000};
    QTest::newRow("above max clamped") << 1000 << 20000 << QList<int>{10000};
    // 20000 clamps to 10000, which is already the position, so nothing is reported; the comparison
    // is with the clamped value, not the argument.
    QTest::newRow("above max while at max") << 10000 << 20000 << QList<int>{};
    QTest::newRow("below min while at min") << 0 << -5 << QList<int>{};
    // clang-format on
}

void TrackBarTest::setPosition()
{
    QFETCH(int, start);
    QFETCH(int, set);
    QFETCH(QList<int>, seen);

    Bar bar;
    bar.setPosition(start);
    // Moving from the initial 1000 to another start reports a change too, which must not count
    // towards the expected list.
    bar.seen.clear();
    bar.setPosition(set);
    QCOMPARE(bar.seen, seen);
}

// Unlike setPosition(), a key press is reported even when the thumb cannot move: Left at 0 still
// expects one report of 0.
void TrackBarTest::userKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("seen");

    // clang-format off
    QTest::newRow("Left at min") << 0 << int(Qt::Key_Left) << QList<int>{0};
    QTest::newRow("Home at min") << 0 << int(Qt::Key_Home) << QList<int>{0};
    QTest::newRow("Right at max") << 10000 << int(Qt::Key_Right) << QList<int>{10000};
    QTest::newRow("Right") << 1000 << int(Qt::Key_Right) << QList<int>{1001};
    QTest::newRow("Left") << 1000 << int(Qt::Key_Left) << QList<int>{999};
    QTest::newRow("End") << 1000 << int(Qt::Key_End) << QList<int>{10000};
    // clang-format on
}

void TrackBarTest::userKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(QList<int>, seen);

    Bar bar;
    bar.setPosition(start);
    bar.seen.clear();
    QTest::keyClick(&bar, Qt::Key(key));
    QCOMPARE(bar.seen, seen);
}

void TrackBarTest::clickOnTrack()
{
    Bar bar;
    bar.setPosition(0);
    bar.seen.clear();
    const QRect thumb = bar.thumb();
    // Presses at x = 96, clear of the thumb at the low end. How far the position goes is left
    // open; only one report and a rise are required.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 4, thumb.center().y()));
    QCOMPARE(bar.seen.size(), 1);
    QVERIFY(bar.Position() > 0);
    QCOMPARE(bar.seen.last(), bar.Position());
}

// Each step of the thumb under the mouse is one notification, reported once, with
// the position it moved to; letting go adds nothing.
void TrackBarTest::dragFiresAtEachNotification()
{
    Bar bar;
    bar.setPosition(0);
    bar.seen.clear();
    QSignalSpy moved(&bar, &QAbstractSlider::sliderMoved);

    QPoint at = bar.thumb().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, at);
    for (int i = 0; i < 8; ++i) {
        at.rx() += 8;
        QTest::mouseMove(&bar, at);
    }
    // Counted before the release, so the later size comparison shows that letting go added no
    // report.
    const int duringDrag = int(bar.seen.size());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at);

    QVERIFY2(duringDrag >= 4, qPrintable(QStringLiteral("%1 notifications").arg(duringDrag)));
    QCOMPARE(bar.seen.size(), duringDrag);
    // Equal counts also keep moved.at(i) in range in the loop below.
    QCOMPARE(bar.seen.size(), moved.count());
    for (int i = 0; i < bar.seen.size(); ++i)
        QCOMPARE(bar.seen[i], moved.at(i).at(0).toInt());
    QCOMPARE(bar.seen.last(), bar.Position());
}

OSTREVIN_UI_TEST_MAIN(TrackBarTest)

#include "tst_ui_track_bar.moc"
