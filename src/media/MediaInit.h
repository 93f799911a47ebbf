#pragma once

namespace media {

// Sets up the media framework for the process, once: the first call initialises it
// (with the program's arguments when given), later calls do nothing. Call it on the UI
// thread before the first window; a graph's set-up calls it too.
void InitializeMedia(int* argc, char*** argv);

}  // namespace media
