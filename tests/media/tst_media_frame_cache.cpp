// The cache of decoded frames kept for stepping back: which frame a time finds, what the byte bound lets go (the
// farthest from the focus, never past the bound), that a kept frame is a copy, and that other caps clear it.
#include "media/FrameCache.h"

#include <QTest>
#include <vector>

using media::FrameCache;

namespace {

constexpr int64_t kFrame = 40'000'000;  // 25 frames a second, in nanoseconds
constexpr size_t kBytes = 1000;         // each test frame

GstCaps* Caps(int width)
{
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height",
                               G_TYPE_INT, 2, nullptr);
}

// A frame whose bytes all hold `fill`.
GstBuffer* Frame(uint8_t fill)
{
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kBytes, nullptr);
    gst_buffer_memset(buffer, 0, fill, kBytes);
    return buffer;
}

// The fill of a kept frame, or -1 when none came back.
int FillOf(const std::optional<FrameCache::Frame>& frame)
{
    if (!frame)
        return -1;
    uint8_t fill = 0;
    gst_buffer_extract(frame->buffer, 0, &fill, 1);
    gst_buffer_unref(frame->buffer);
    return fill;
}

// Keeps frames `from`..`to` in that order (frame n starts at n frames, its bytes hold n),
// with the focus on `focus`.
void KeepFrames(FrameCache& cache, GstCaps* caps, int from, int to, int focus)
{
    for (int n = from; from <= to ? n <= to : n >= to; n += from <= to ? 1 : -1) {
        GstBuffer* buffer = Frame(static_cast<uint8_t>(n));
        cache.Keep(buffer, caps, n * kFrame, kFrame, focus * kFrame);
        gst_buffer_unref(buffer);
    }
}

}  // namespace

class TestFrameCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gst_init(nullptr, nullptr); }

    // Frames 10..29 kept (no bound reached): the frame a seek to a time shows.
    void lookups_data()
    {
        QTest::addColumn<int64_t>("time");
        QTest::addColumn<int>("at");  // the frame At finds, -1 none
        QTest::newRow("a frame's start") << 12 * kFrame << 12;
        QTest::newRow("inside a frame") << 12 * kFrame + kFrame / 2 << 12;
        QTest::newRow("a rounding before the next frame") << 13 * kFrame - 10 << 13;
        QTest::newRow("the first kept") << 10 * kFrame << 10;
        QTest::newRow("the last kept") << 29 * kFrame + 1 << 29;
        QTest::newRow("before the first kept") << 9 * kFrame + kFrame / 2 << -1;
        QTest::newRow("after the last kept") << 30 * kFrame + kFrame / 2 << -1;
        QTest::newRow("in the gap") << 20 * kFrame + kFrame / 2 << -1;
        QTest::newRow("the frame before the gap") << 19 * kFrame + kFrame / 2 << 19;
    }

    void lookups()
    {
        QFETCH(int64_t, time);
        QFETCH(int, at);
        FrameCache cache(100 * kBytes);
        GstCaps* caps = Caps(2);
        KeepFrames(cache, caps, 10, 19, 19);
        KeepFrames(cache, caps, 21, 29, 29);  // frame 20 is not kept
        const int64_t tolerance = kFrame / 8;
        std::optional<FrameCache::Frame> found = cache.At(time, tolerance);
        const int64_t start = found ? found->start : 0;
        QCOMPARE(FillOf(found), at);
        if (at >= 0)
            QCOMPARE(start, at * kFrame);
        gst_caps_unref(caps);
    }

    // Ten frames fit; frames come in order, the focus where the viewer is.
    void bound_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("first");  // the frames kept: first..first+9
        QTest::newRow("a seek's frames up to the target: the last ten") << 0 << 40 << 40 << 31;
        QTest::newRow("frames after the focus: the first ten") << 40 << 80 << 40 << 40;
        QTest::newRow("frames around the focus") << 0 << 40 << 20 << 15;
        QTest::newRow("frames coming down to the focus") << 40 << 0 << 0 << 0;
    }

    void bound()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, focus);
        QFETCH(int, first);
        FrameCache cache(10 * kBytes + kBytes / 2);
        GstCaps* caps = Caps(2);
        KeepFrames(cache, caps, from, to, focus);
        QCOMPARE(cache.Count(), size_t{10});
        QVERIFY(cache.Bytes() <= 10 * kBytes + kBytes / 2);
        for (int n = std::min(from, to); n <= std::max(from, to); ++n) {
            const bool kept = n >= first && n < first + 10;
            QVERIFY2(FillOf(cache.At(n * kFrame, 0)) == (kept ? n : -1), qPrintable(QString::number(n)));
        }
        gst_caps_unref(caps);
    }

    void keepsACopy()
    {
        FrameCache cache;
        GstCaps* caps = Caps(2);
        GstBuffer* buffer = Frame(7);
        cache.Keep(buffer, caps, 0, kFrame, 0);
        // The decoder reuses its buffer for the next frame: the kept one stays.
        gst_buffer_memset(buffer, 0, 8, kBytes);
        QCOMPARE(FillOf(cache.At(0, 0)), 7);
        // Kept again at the same time: the first copy stays.
        cache.Keep(buffer, caps, 0, kFrame, 0);
        QCOMPARE(FillOf(cache.At(0, 0)), 7);
        QCOMPARE(cache.Count(), size_t{1});
        gst_buffer_unref(buffer);
        gst_caps_unref(caps);
    }

    void otherCapsClear()
    {
        FrameCache cache;
        GstCaps* caps = Caps(2);
        GstCaps* wider = Caps(4);
        KeepFrames(cache, caps, 0, 4, 4);
        QCOMPARE(cache.Count(), size_t{5});
        KeepFrames(cache, wider, 5, 5, 5);
        QCOMPARE(cache.Count(), size_t{1});
        QCOMPARE(FillOf(cache.At(0, 0)), -1);
        QCOMPARE(FillOf(cache.At(5 * kFrame, 0)), 5);
        cache.Clear();
        QCOMPARE(cache.Bytes(), size_t{0});
        gst_caps_unref(wider);
        gst_caps_unref(caps);
    }
};

QTEST_GUILESS_MAIN(TestFrameCache)
#include "tst_media_frame_cache.moc"
