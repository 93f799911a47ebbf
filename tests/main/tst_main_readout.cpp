/*
 * Runs FormatPositionReadout over a table of 32-bit millisecond positions and compares the text
 * exactly. The rows cluster around the carries into seconds, minutes and hours, and around the
 * ends of the unsigned range.
 */
#include "main/PositionReadout.h"

#include <QTest>
#include <limits>

// The readout of btnReg for a play position in milliseconds.
class TestPositionReadout : public QObject {
    Q_OBJECT
private slots:
    void readout_data()
    {
        QTest::addColumn<quint32>("position");
        QTest::addColumn<QString>("caption");
        // The sum is formed in 64 bits and then cut to 32, so a row must stay within 4294967295.
        // For example, ms(1, 2, 3, 456) gives 3723 * 1000 + 456 = 3723456.
        const auto ms = [](quint64 h, quint64 m, quint64 s, quint64 milli) {
            return static_cast<quint32>(((h * 60 + m) * 60 + s) * 1000 + milli);
        };
        QTest::newRow("zero") << ms(0, 0, 0, 0) << "00:00:00.000";
        QTest::newRow("999 ms") << ms(0, 0, 0, 999) << "00:00:00.999";
        QTest::newRow("one second") << ms(0, 0, 1, 0) << "00:00:01.000";
        QTest::newRow("59.999 s") << ms(0, 0, 59, 999) << "00:00:59.999";
        QTest::newRow("1 min 1.001 s") << ms(0, 1, 1, 1) << "00:01:01.001";
        QTest::newRow("59 min 59.999 s") << ms(0, 59, 59, 999) << "00:59:59.999";
        QTest::newRow("1 h 2 min 3.456 s") << ms(1, 2, 3, 456) << "01:02:03.456";
        QTest::newRow("99 h 59 min 59.999 s") << ms(99, 59, 59, 999) << "99:59:59.999";
        // Hours are padded to two digits but not limited to them.
        QTest::newRow("100 h") << ms(100, 0, 0, 0) << "100:00:00.000";
        QTest::newRow("largest") << std::numeric_limits<quint32>::max() << "1193:02:47.295";
        QTest::newRow("largest whole hour") << ms(1193, 0, 0, 0) << "1193:00:00.000";
        // Held in a signed 32-bit integer this value would turn negative.
        QTest::newRow("2^31, past the signed range") << quint32{0x80000000u} << "596:31:23.648";
    }

    void readout()
    {
        QFETCH(quint32, position);
        QFETCH(QString, caption);
        QCOMPARE(FormatPositionReadout(position), caption);
    }
};

QTEST_APPLESS_MAIN(TestPositionReadout)
#include "tst_main_readout.moc"
