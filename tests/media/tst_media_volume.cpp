// The volume mapping: stored volume 0..10000 to hundredths of a decibel, and
// hundredths of a decibel to the pipeline's linear amplitude.

#include "media/VolumeMapping.h"

#include <QTest>
#include <cmath>

// Checks the volume conversions against fixed tables of expected numbers, with no media pipeline
// involved. Each slot whose name ends in _data fills a table, and Qt Test runs the slot of the
// same name once per row. The rows share no state, so their order does not matter.
class VolumeMapping : public QObject {
    Q_OBJECT
private slots:
    void logarithmicMapping_data();
    void logarithmicMapping();
    void linearMapping_data();
    void linearMapping();
    void amplitude_data();
    void amplitude();
    void clamping_data();
    void clamping();
};

void VolumeMapping::logarithmicMapping_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("hundredthsDb");
    // The rows fit ln(volume + 1) x 1085.73 - 10000, rounded to the nearest integer: volume 10
    // gives 2603.47 - 10000 = -7396.53, so -7397. Adding 1 keeps the logarithm defined at volume
    // 0.
    QTest::newRow("0, silence") << 0 << -10000;
    QTest::newRow("1") << 1 << -9247;  // ln 2 x 1085.73 = 752.57
    QTest::newRow("10") << 10 << -7397;
    QTest::newRow("100") << 100 << -4989;
    QTest::newRow("1000, the form's position") << 1000 << -2499;
    QTest::newRow("5000") << 5000 << -752;
    // ln 10000 x 1085.73 is 9999.94, so the step below full already rounds to 0.
    QTest::newRow("9999") << 9999 << 0;
    QTest::newRow("10000, full") << 10000 << 0;
    QTest::newRow("below the range") << -50 << -10000;
    QTest::newRow("above the range") << 20000 << 0;
}

void VolumeMapping::logarithmicMapping()
{
    QFETCH(int, volume);
    QFETCH(int, hundredthsDb);
    QCOMPARE(media::VolumeToHundredthsDb(volume, true), hundredthsDb);
}

void VolumeMapping::linearMapping_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("hundredthsDb");
    QTest::newRow("0") << 0 << -10000;
    // Without the logarithm the result is volume - 10000, so 1000 gives -9000.
    QTest::newRow("1000") << 1000 << -9000;
    QTest::newRow("10000") << 10000 << 0;
    QTest::newRow("above the range") << 12345 << 0;
}

void VolumeMapping::linearMapping()
{
    QFETCH(int, volume);
    QFETCH(int, hundredthsDb);
    QCOMPARE(media::VolumeToHundredthsDb(volume, false), hundredthsDb);
}

void VolumeMapping::amplitude_data()
{
    QTest::addColumn<int>("hundredthsDb");
    QTest::addColumn<double>("linear");
    // The other rows follow 10^(hundredths / 2000), which would give 0.00001 here; silence must be
    // exactly zero amplitude instead.
    QTest::newRow("silence") << -10000 << 0.0;
    QTest::newRow("below silence") << -12000 << 0.0;
    QTest::newRow("-20 dB") << -2000 << 0.1;
    QTest::newRow("-6.02 dB") << -602 << 0.50003;
    QTest::newRow("-24.99 dB") << -2499 << 0.056299;
    QTest::newRow("just above silence") << -9999 << 1.0011e-5;
    QTest::newRow("full") << 0 << 1.0;
}

void VolumeMapping::amplitude()
{
    QFETCH(int, hundredthsDb);
    QFETCH(double, linear);
    const double got = media::HundredthsDbToAmplitude(hundredthsDb);
    // The tolerance is relative, but stops shrinking below 0.001, where it stays at 1e-7. That
    // still tells 1.0011e-5 from zero.
    QVERIFY2(std::abs(got - linear) <= 1e-4 * std::max(linear, 1e-3), qPrintable(QString::number(got, 'g', 8)));
}

void VolumeMapping::clamping_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("stored");
    QTest::newRow("negative") << -1 << 0;
    QTest::newRow("in range") << 4321 << 4321;
    QTest::newRow("too large") << 10001 << 10000;
}

void VolumeMapping::clamping()
{
    QFETCH(int, volume);
    QFETCH(int, stored);
    QCOMPARE(media::ClampVolume(volume), stored);
}

QTEST_APPLESS_MAIN(VolumeMapping)
#include "tst_media_volume.moc"
