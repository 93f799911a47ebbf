#include "media/MediaInit.h"

#include <gst/gst.h>

namespace media {

void InitializeMedia(int* argc, char*** argv)
{
    if (!gst_is_initialized())
        gst_init(argc, argv);
}

}  // namespace media
