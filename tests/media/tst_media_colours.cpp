// True colours: each clip's matrix and range are honoured in the 24-bit frames, for
// H.264 and H.265 in MP4, MOV and MKV alike, and Motion JPEG keeps its chroma
// resolution. Real pipelines on clips of known RGB.
#include "Fixtures.h"
#include "MediaTestKit.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"

#include <QTest>
#include <mutex>

using media::TFilterGraph;

namespace {

// The last frame the grabber delivered, with its format.
class LastFrame {
public:
    void Install(media::TSampleGrabber& grabber)
    {
        grabber.SetOnBuffer([this](media::TSampleGrabber* sender, double, const media::FrameBuffer& buffer) {
            const std::optional<media::ConnectedFormat> format = sender->GetConnectedMediaType();
            const QByteArray bytes = mediatest::FrameBytes(*sender, buffer);
            std::lock_guard lock(m_mutex);
            if (format)
                m_format = *format;
            m_frame = bytes;
        });
    }
    QByteArray frame(media::ConnectedFormat& format) const
    {
        std::lock_guard lock(m_mutex);
        format = m_format;
        return m_frame;
    }

private:
    mutable std::mutex m_mutex;  // streaming thread (delivery) and UI thread (test reads)
    QByteArray m_frame;
    media::ConnectedFormat m_format;
};

// Plays the fixture and gives the first frame the grabber delivers (bottom-up BGR)
// with its format; a failed check ends the calling test.
void FirstFrame(const QString& file, QByteArray& frame, media::ConnectedFormat& format)
{
    const QString path = Fixtures::path(file);
    QVERIFY(!path.isEmpty());
    LastFrame last;  // declared first: outlives the rig, whose graph may deliver until it is taken down
    mediatest::Rig rig;
    last.Install(rig.grabber);
    QCOMPARE(rig.open(path), media::RenderResult::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(!last.frame(format).isEmpty(), 5000);
    frame = last.frame(format);
}

// Empty when the BGR pixel is within `tolerance` of `made` in each channel, otherwise
// "r,g,b, made as r,g,b".
QString Mismatch(const uchar* pixel, const Fixtures::Rgb& made, int tolerance)
{
    const int b = pixel[0];
    const int g = pixel[1];
    const int r = pixel[2];
    if (std::abs(r - made.r) <= tolerance && std::abs(g - made.g) <= tolerance && std::abs(b - made.b) <= tolerance)
        return {};
    return QStringLiteral("%1,%2,%3, made as %4,%5,%6").arg(r).arg(g).arg(b).arg(made.r).arg(made.g).arg(made.b);
}

}  // namespace

class TestColours : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        media::InitializeMedia(nullptr, nullptr);
        mediatest::UseSilentAudioSink();
    }

    void barsKeepTheirColours_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& name : Fixtures::colourBarVideos())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The middle of each bar within 3 levels of its RGB, in either range (the clip's
    // own rounding to 8-bit YUV takes up to about 2 of them).
    void barsKeepTheirColours()
    {
        QFETCH(QString, file);
        const int tolerance = 3;
        QByteArray frame;
        media::ConnectedFormat format;
        FirstFrame(file, frame, format);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(format.width, 240);
        QCOMPARE(format.height, 120);
        const int stride = static_cast<int>(format.sizeImage) / format.height;
        const std::vector<Fixtures::Rgb> bars = Fixtures::colourBarRgb();
        for (size_t i = 0; i < bars.size(); ++i) {
            const int x = static_cast<int>(i) * 40 + 20;
            const auto* pixel = reinterpret_cast<const uchar*>(frame.constData() + 60 * stride + x * 3);
            const QString mismatch = Mismatch(pixel, bars[i], tolerance);
            QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("bar %1: %2").arg(i).arg(mismatch)));
        }
    }

    void jpegKeepsItsChroma_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& name : Fixtures::chromaStripeVideos())
            QTest::newRow(qPrintable(name)) << name;
    }

    // Stripes one pixel wide, in the direction the stream's chroma sampling keeps: every
    // pixel keeps its own colour (a decoder that halves the chroma mixes red and blue).
    void jpegKeepsItsChroma()
    {
        QFETCH(QString, file);
        const int tolerance = 8;  // the JPEG coding's own error: 2 levels seen
        QByteArray frame;
        media::ConnectedFormat format;
        FirstFrame(file, frame, format);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(format.width, 64);
        QCOMPARE(format.height, 48);
        const int stride = static_cast<int>(format.sizeImage) / format.height;
        int wrong = 0;
        QString first;
        for (int y = 0; y < format.height; ++y) {
            for (int x = 0; x < format.width; ++x) {
                // Rows bottom-up.
                const auto* pixel =
                    reinterpret_cast<const uchar*>(frame.constData() + (format.height - 1 - y) * stride + x * 3);
                const QString mismatch = Mismatch(pixel, Fixtures::stripeRgb(file, x, y), tolerance);
                if (!mismatch.isEmpty() && wrong++ == 0)
                    first = QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(mismatch);
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels off, the first at %2").arg(wrong).arg(first)));
    }
};

QTEST_MAIN(TestColours)
#include "tst_media_colours.moc"
