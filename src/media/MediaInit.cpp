#include "media/MediaInit.h"

#include <gst/gst.h>

namespace media {

void InitializeMedia(int* argc, char*** argv)
{
    gst_init(argc, argv);
}

}  // namespace media
