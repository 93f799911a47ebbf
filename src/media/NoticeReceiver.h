#pragma once

#include <cstdint>

namespace media {

// What the graph tells its bound components before it plays, pauses or stops,
// around rendering, and when a graph is set up (flag 1) or taken down (flag 0).
enum class ControlNotice { Play, Pause, Stop, FileRendering, FileRendered, Active };

// Graph events handed to receivers on the UI thread.
//   ClockChanged: the pipeline changed or lost its reference clock (a new clock after
//                 the first one a pipeline selects, or the clock lost);
//   Complete:     the media played to its end;
//   ErrorAbort:   the media framework reported an error (never shown to the user);
//   PositionSettled: the frame of a seek or a frame step is in place (the position
//                 now names it);
//   Other:        reserved for events without a code of their own.
enum class GraphEventCode { ClockChanged, Complete, ErrorAbort, PositionSettled, Other };

struct GraphEvent {
    GraphEventCode code = GraphEventCode::Other;
};

// Implemented by the preview and the position bar. Called on the UI thread only.
class NoticeReceiver {
public:
    virtual ~NoticeReceiver() = default;
    virtual void ControlNotify(ControlNotice notice, int flag) = 0;
    virtual void GraphEventNotify(const GraphEvent& event) = 0;
};

}  // namespace media
