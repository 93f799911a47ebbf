#include "media/MediaInit.h"

#include "media/JpegDecoderChoice.h"

#include <gst/gst.h>

namespace media {

void InitializeMedia(int* argc, char*** argv)
{
    if (!gst_is_initialized())
        gst_init(argc, argv);
    // Once per process, whoever initialised GStreamer first.
    static const bool ranked = [] {
        RankJpegParser();
        return true;
    }();
    (void)ranked;
}

}  // namespace media
