/*
 * Gives a media graph's state its own type, numbered 0 to 3.
 */
#pragma once

namespace media {

enum class GraphState { Uninitialised = 0, Stopped = 1, Paused = 2, Playing = 3 };

}  // namespace media
