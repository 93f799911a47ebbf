#pragma once

// Media-layer internal: the audio sink of one pipeline.

#include "media/GstElements.h"

namespace media {

// The environment variable that names another audio output, as a gst-launch
// description (for example "fakesink sync=true"); tests and the benchmark use it.
constexpr const char* kAudioSinkVariable = "OSTREVIN_AUDIO_SINK";

// The audio sink bin: our own software volume, then the output. The output is
// autoaudiosink, which picks the desktop's sound output and, when no sound device
// answers, falls back to a fake sink that still syncs to the clock, so playback and
// frames go on; without autoaudiosink, a synchronised fakesink. OSTREVIN_AUDIO_SINK,
// when set and valid, replaces the output.
//
// The volume is ours rather than playbin's soft-volume: GStreamer 1.22.0's playsink
// leaks its own volume element with every pipeline.
struct AudioSink {
    ElementPtr bin;
    GstElement* volume = nullptr;  // owned by the bin; "volume" is linear, 1.0 = full
};
AudioSink MakeAudioSink();

}  // namespace media
