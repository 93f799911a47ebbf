/*
 * Checks the position bar's conversions as plain functions, with no bar, graph or media. The tick
 * rows run a duration and a current position through UnitsToMilliseconds and on into
 * MillisecondsToSteps, and the seek rows run a thumb position back through SeekTarget. Both tables
 * pin the rounding and the behaviour at the limits of 32 and 64 bits, so a change of integer type
 * or of the order of operations shows up as a failed row.
 */
#include "media/DSTrackBar.h"

#include <QTest>
#include <limits>

using media::MillisecondsToSteps;
using media::SeekTarget;
using media::UnitsToMilliseconds;

// The position bar's arithmetic: a tick turns 100-ns units into milliseconds and
// thumb steps; a release turns the thumb back into a seek target in 100-ns units.
class TestDSTrackBarMath : public QObject {
    Q_OBJECT
private slots:
    void tick_data()
    {
        // Values must be streamed with exactly the column's type, hence qint64{...} and the u
        // suffixes in the rows.
        QTest::addColumn<qint64>("duration");  // 100-ns units
        QTest::addColumn<qint64>("current");
        QTest::addColumn<quint32>("interval");
        QTest::addColumn<quint32>("stopPos");  // OnTimer's milliseconds
        QTest::addColumn<quint32>("currentPos");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");

        // 100'000'000 / 10'000 is 10000 ms, and 10000 / 300 cuts to 33 steps; 5000 / 300 cuts to
        // 16.
        QTest::newRow("10 s media at 5.0 s")
            << qint64{100'000'000} << qint64{50'000'000} << 300u << 10000u << 5000u << 33 << 16;
        QTest::newRow("10 s media at its start") << qint64{100'000'000} << qint64{0} << 300u << 10000u << 0u << 33 << 0;
        QTest::newRow("10 s media at its end")
            << qint64{100'000'000} << qint64{100'000'000} << 300u << 10000u << 10000u << 33 << 33;
        // Each division cuts: 2'999'999 units are 299 ms, not 300, and so still step 0. The next
        // row, one unit later, reaches step 1.
        QTest::newRow("sub-millisecond units are cut")
            << qint64{100'009'999} << qint64{2'999'999} << 300u << 10000u << 299u << 33 << 0;
        QTest::newRow("one step exactly")
            << qint64{100'000'000} << qint64{3'000'000} << 300u << 10000u << 300u << 33 << 1;
        // 299 / 300 is 0, so the bar has no range; the "no range" seek row covers a release in
        // that state.
        QTest::newRow("shorter than one interval")
            << qint64{2'990'000} << qint64{1'000'000} << 300u << 299u << 100u << 0 << 0;
        QTest::newRow("component default interval")
            << qint64{100'000'000} << qint64{50'000'000} << 1000u << 10000u << 5000u << 10 << 5;
        QTest::newRow("negative units truncate toward zero")
            << qint64{100'000'000} << qint64{-9'999} << 300u << 10000u << 0u << 33 << 0;
        // -1 becomes 4294967295 in 32 unsigned bits, and / 300 gives 14316557. The position is not
        // clamped to the maximum of 33.
        QTest::newRow("-1 ms wraps to the largest")
            << qint64{100'000'000} << qint64{-10'000} << 300u << 10000u << 4294967295u << 33 << 14316557;
        // The duration is 4294967296 ms, one more than 32 bits hold, so it wraps to 0; the current
        // position, 1 ms further, wraps to 1.
        QTest::newRow("2^32 ms wraps to 0")
            << qint64{42'949'672'960'000} << qint64{42'949'672'970'000} << 300u << 0u << 1u << 0 << 0;
        // Fails if the steps are divided as signed numbers: 4294967295 would be read as -1, and -1
        // / 300 is 0 instead of 14316557.
        QTest::newRow("largest ms in unsigned steps")
            << qint64{42'949'672'950'000} << qint64{0} << 300u << 4294967295u << 0u << 14316557 << 0;
    }

    void tick()
    {
        QFETCH(qint64, duration);
        QFETCH(qint64, current);
        QFETCH(quint32, interval);
        QFETCH(quint32, stopPos);
        QFETCH(quint32, currentPos);
        QFETCH(int, maximum);
        QFETCH(int, position);
        QCOMPARE(UnitsToMilliseconds(duration), stopPos);
        QCOMPARE(UnitsToMilliseconds(current), currentPos);
        // Feeds the converted milliseconds on, as one chain, so the steps are checked from units
        // to thumb.
        QCOMPARE(MillisecondsToSteps(UnitsToMilliseconds(duration), interval), maximum);
        QCOMPARE(MillisecondsToSteps(UnitsToMilliseconds(current), interval), position);
    }

    void seekTarget_data()
    {
        QTest::addColumn<qint64>("stop");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("seeks");
        QTest::addColumn<qint64>("target");

        // 100'000'000 * 10 / 33 is 30'303'030.3, cut to whole units.
        QTest::newRow("10 s media, thumb at 10 of 33") << qint64{100'000'000} << 10 << 33 << true << qint64{30'303'030};
        QTest::newRow("10 s media, thumb at the end") << qint64{100'000'000} << 33 << 33 << true << qint64{100'000'000};
        QTest::newRow("10 s media, thumb at the start") << qint64{100'000'000} << 0 << 33 << true << qint64{0};
        QTest::newRow("10 s media, thumb at 16") << qint64{100'000'000} << 16 << 33 << true << qint64{48'484'848};
        // A maximum of 0 would be a division by zero, so an empty result is expected and target is
        // not compared.
        QTest::newRow("no range: no seek") << qint64{2'000'000} << 0 << 0 << false << qint64{0};
        // stop ÷ maximum first would lose 2 units here; the product comes first.
        QTest::newRow("product before quotient") << qint64{100} << 2 << 3 << true << qint64{66};
        // The product is 9 * 10^17, below the signed 64-bit limit of about 9.2 * 10^18, so the
        // quotient is exact apart from the cut.
        QTest::newRow("large stop, product fits")
            << qint64{100'000'000'000'000} << 9000 << 9001 << true << qint64{99'988'890'123'319};
        // Twice 2^63 - 1 is 2^64 - 2, which reads as -2 in signed 64 bits; dividing by 1 keeps it.
        QTest::newRow("product wraps in 64 bits") << std::numeric_limits<qint64>::max() << 2 << 1 << true << qint64{-2};
    }

    void seekTarget()
    {
        QFETCH(qint64, stop);
        QFETCH(int, position);
        QFETCH(int, maximum);
        QFETCH(bool, seeks);
        QFETCH(qint64, target);
        const std::optional<int64_t> result = SeekTarget(stop, position, maximum);
        // QCOMPARE leaves the test on a mismatch, so the dereference below is reached only with a
        // value present.
        QCOMPARE(result.has_value(), seeks);
        if (seeks)
            QCOMPARE(*result, target);
    }
};

// Runs without an application object, as the arithmetic needs neither events nor a display.
QTEST_APPLESS_MAIN(TestDSTrackBarMath)
#include "tst_media_dstrackbar_math.moc"
