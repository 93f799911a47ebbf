#include "picture/Bitmap.h"

namespace picture {

bool Bitmap::Empty() const
{
    return !m_image || m_image->width == 0 || m_image->height == 0;
}

RecycledPixels Bitmap::TakeSoleMemory(size_t bytes)
{
    // Every other reference is taken and dropped under the lock we hold, so a count of
    // one cannot change under us and no reader of the memory is left.
    if (!m_image || m_image.use_count() != 1 || m_image->sizeImage != bytes)
        return RecycledPixels();
    // The image was made non-const (NewImageShell); only its memory moves out.
    auto& image = const_cast<FrameImage&>(*m_image);
    return RecycledPixels{std::move(image.bits), image.dataLength};
}

void Bitmap::Install(std::shared_ptr<const FrameImage> image)
{
    m_image.swap(image);
    image.reset();  // the previous image, released now (its memory goes back to the pool)
    if (m_onChange)
        m_onChange();
}

}  // namespace picture
