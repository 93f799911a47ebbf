#pragma once

#include "media/NoticeReceiver.h"

// What the whole-program drivers share to play one file to its end: the event loop
// ends with the media, or on a failure, with a status the benchmark scripts read.
namespace bench {

// The drivers' exit statuses beyond 0 (played to the end) and 2 (usage).
enum PlayStatus : int {
    kCannotRender = 1,   // the file does not render
    kPlaybackError = 3,  // playback stopped on an error
    kHung = 4,           // the media did not end within the driver's time
};

// Bound to a graph as a notice receiver: ends the event loop when the media ends
// (status 0) or playback stops on an error (kPlaybackError).
class EndOfMedia : public media::NoticeReceiver {
public:
    void ControlNotify(media::ControlNotice, int) override {}
    void GraphEventNotify(const media::GraphEvent& event) override;
};

// Ends the event loop with kHung after the given seconds, so that a run that never
// ends fails instead of hanging the benchmark.
void ExitWhenHung(int seconds);

}  // namespace bench
