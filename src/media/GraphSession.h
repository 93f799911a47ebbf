#pragma once

// Media-layer internal: one pipeline, from a graph set-up to its take-down.

#include "media/BusNotice.h"
#include "media/DemuxerKind.h"
#include "media/GstElements.h"
#include "media/VideoSinkBin.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace media {

class RenderProgress;
class TSampleGrabber;
class VideoRenderer;

// One playbin with our video and audio sinks. All calls on the UI thread. The
// pipeline's bus reaches the graph through a sync handler that classifies each
// message on the posting thread and hands it on without blocking.
class GraphSession {
public:
    // Hands a bus notice to the UI thread; called on any thread, must not block.
    using Poster = std::function<void(const BusNotice&)>;

    // A render that shows no progress for kRenderStall (no bus message of its
    // pipeline, no data read by its source), or that has not prerolled after
    // kRenderLimit, counts as failed.
    static constexpr std::chrono::milliseconds kRenderStall{5000};
    static constexpr std::chrono::milliseconds kRenderLimit{60000};

    // Creates the pipeline and its sinks; raises AppError naming a missing element.
    explicit GraphSession(uint64_t generation);
    // Releases the pipeline if Release has not run.
    ~GraphSession();
    GraphSession(const GraphSession&) = delete;
    GraphSession& operator=(const GraphSession&) = delete;

    uint64_t generation() const { return m_generation; }

    // Bus notices on (set-up) and off (take-down); after StopEvents returns no
    // notice of this pipeline is posted.
    void StartEvents(Poster post);
    void StopEvents();

    // Routes the video through the grabber into the preview's renderer.
    void ConnectVideoPath(TSampleGrabber* grabber, std::shared_ptr<VideoRenderer> renderer);

    // Sets the pipeline to NULL and lets it go; no streaming thread runs afterwards.
    // Call with no lock held that a streaming thread may wait for.
    void Release();

    // Stops the pipeline, gives it the file and asks it to preroll (PAUSED) without
    // waiting: the outcome arrives on the bus, as a state change of the pipeline to
    // PAUSED or later (rendered, some streams only included) or an error. False, and
    // the pipeline left in READY, when the file is refused at once. Every call starts
    // a new render serial; notices posted before it carry the old one.
    bool StartRender(const QString& path);
    uint64_t RenderSerial() const;
    // Grows with every bus message and every buffer the source hands on; read
    // without waiting, so a render's progress can be watched from the UI thread.
    uint64_t Progress() const;

    GstStateChangeReturn SetState(GstState state);
    // The state the pipeline is going to, read without waiting; after a failed
    // change, the state it stayed in.
    GstState TargetState() const;
    // After a lost clock: PAUSED and back to PLAYING, so the pipeline selects a new clock.
    void RestartClock();

    void SetVolume(double amplitude);
    double Volume() const;
    int AudioStreams() const;
    int VideoStreams() const;

    // Positions in nanoseconds, counted from the first frame (a stream's start offset,
    // as program streams have, is taken off). While paused, the position is that of
    // the frame the grabber and the preview hold.
    std::optional<int64_t> Duration() const;
    std::optional<int64_t> Position() const;
    // A flushing seek that shows the frame at start (the last frame whose time is at or
    // before it; the last frame for a start at or past the end); stop is left as it is
    // when absent. With `keepBefore`, while frames are kept (paused), an MP4/MOV or
    // Matroska/WebM demuxer is sent to the key frame before the target, so that every
    // frame from there reaches the floor and those within the cache's bound before the
    // target are kept (an accurate seek has the decoder drop them unseen, and skip
    // decoding some): slower than an accurate seek, for a step back that finds its frame
    // not kept.
    bool Seek(int64_t start, std::optional<int64_t> stop, bool keepBefore = false);

    // The time of the frame the grabber and the preview hold, counted from the first
    // frame; the duration of one frame.
    std::optional<int64_t> ShownFrame() const { return m_videoSink->Floor().LastFrame(); }
    int64_t FrameDuration() const { return m_videoSink->Floor().FrameDuration(); }
    // True unless the last seek's or step's frame is still to come; paused, also while
    // the sinks are still to preroll on it (a notice of an earlier preroll can come
    // while its frame is on its way from the floor to the grabber).
    bool FrameSettled() const
    {
        return !m_videoSink->Floor().Pending() && (TargetState() != GST_STATE_PAUSED || Prerolled());
    }

    // Frame steps while paused, without a seek: the video sink lets go of its frame and
    // takes the next one the floor hands on, a kept frame or the decoder's next frame at
    // the target (nanoseconds, counted from the first frame). False, with nothing under
    // way, when neither can serve: the pipeline is not prerolled, a seek or step is still
    // under way, the decoder has no frame more, or it is past the target's frame and that
    // frame is not kept. Afterwards only the video has moved: the sound and the streams
    // stay where the last seek left them.
    bool StepWithoutSeek(int64_t target);
    // While on, the video floor keeps the frames it sees for stepping back (paused);
    // Forget drops those kept.
    void KeepFrames(bool keep)
    {
        m_keepingFrames = keep;
        m_videoSink->Floor().SetKeeping(keep);
    }
    void ForgetFrames() { m_videoSink->Floor().Cache().Clear(); }

    // Counts a new clock; true for every clock after the pipeline's first.
    bool CountNewClock() { return ++m_clocks > 1; }

    // Writes the pipeline as a Graphviz dot file into GST_DEBUG_DUMP_DOT_DIR.
    void DumpDot(const char* label);

private:
    struct BusRelay;
    // The demuxer the file is read with; Other until the file has rendered.
    DemuxerKind FindDemuxer() const;
    int64_t StartOffset() const;
    bool Restart(const FrameFloor::Floor& video, const FrameFloor::Floor& audio);
    bool Prerolled() const;
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer relay);

    uint64_t m_generation;
    ElementPtr m_pipeline;
    std::unique_ptr<VideoSinkBin> m_videoSink;
    GstElement* m_volume = nullptr;                    // the audio sink's volume, owned by the pipeline
    FrameFloor m_audioFloor{FrameFloor::Kind::Audio};  // on the volume's sink pad
    std::shared_ptr<BusRelay> m_relay;
    std::shared_ptr<RenderProgress> m_progress;
    mutable std::optional<DemuxerKind> m_demuxer;  // found after the render's preroll
    bool m_keepingFrames = false;
    unsigned m_clocks = 0;
    unsigned m_dumps = 0;
};

}  // namespace media
