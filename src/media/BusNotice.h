#pragma once

#include <QString>
#include <cstdint>

namespace media {

// What the pipeline's bus reported, in the terms the graph acts on. Made on the
// posting thread (a streaming thread or the UI thread) and handed to the graph on
// the UI thread, tagged with the generation of the pipeline that posted it.
struct BusNotice {
    enum class Kind {
        NewClock,              // the pipeline selected a clock
        ClockLost,             // the pipeline's clock went away
        PipelineStateChanged,  // the pipeline itself (not a child) changed state
        AsyncDone,             // the pipeline prerolled anew (after a render, a seek or a step)
        EndOfStream,
        Error,
        Warning,         // logged only
        MissingElement,  // an element the file needs is not installed (an error follows); logged only
    };
    Kind kind = Kind::Error;
    uint64_t generation = 0;
    // The render of that pipeline the notice belongs to (GraphSession::RenderSerial).
    uint64_t render = 0;
    // PipelineStateChanged: the pipeline reached PAUSED or PLAYING, so it prerolled.
    bool prerolled = false;
    // PipelineStateChanged: the states' names (static texts of GStreamer).
    const char* oldState = nullptr;
    const char* newState = nullptr;
    const char* pendingState = nullptr;
    // Error and Warning: the message's text and debug string; MissingElement: what is
    // missing. Always: the path of the element that posted it.
    QString text;
    QString debug;
    QString source;
};

// Writes the notice to the media log (ostrevin.media); UI thread.
void LogBusNotice(const BusNotice& notice);

}  // namespace media
