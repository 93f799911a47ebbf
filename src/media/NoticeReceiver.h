#pragma once

#include <cstdint>

namespace media {

// What the graph tells its bound components before it plays, pauses or stops,
// around rendering, and when a graph is set up (flag 1) or taken down (flag 0).
enum class ControlNotice { Play, Pause, Stop, FileRendering, FileRendered, Active };

// Graph events handed to receivers on the UI thread.
enum class GraphEventCode { ClockChanged, Other };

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
