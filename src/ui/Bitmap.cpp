#include "Bitmap.h"

namespace ui {

bool Bitmap::Empty() const { return !m_image || m_image->width == 0 || m_image->height == 0; }

void Bitmap::Install(std::shared_ptr<const FrameImage> image)
{
    m_image.swap(image);
    image.reset();  // the previous image, released now (its memory goes back to the pool)
    if (m_onChange)
        m_onChange();
}

}  // namespace ui
