#pragma once

namespace media {

// Sets up the media framework for the process; call on the UI thread before the first window.
void InitializeMedia(int* argc, char*** argv);

}  // namespace media
