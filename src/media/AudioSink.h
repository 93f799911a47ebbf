#pragma once

// Media-layer internal: the audio sink of one pipeline.

#include "GstElements.h"

namespace media {

// The environment variable that names another audio sink, as a gst-launch
// description (for example "fakesink sync=true"); tests and the benchmark use it.
constexpr const char* kAudioSinkVariable = "OSTREVIN_AUDIO_SINK";

// The audio sink: autoaudiosink, which picks the desktop's sound output and, when
// no sound device answers, falls back to a fake sink that still syncs to the clock,
// so playback and frames go on. Without autoaudiosink, a synchronised fakesink.
// OSTREVIN_AUDIO_SINK, when set and valid, replaces the choice.
ElementPtr MakeAudioSink();

}  // namespace media
