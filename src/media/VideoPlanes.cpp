/*
 * Translates GStreamer's description of a raw frame into the terms of the frame copy, in two
 * steps. PlanarFormatOf settles layout, size, matrix and range from the video info alone; PlanesOf
 * copies that result and adds the pointers and strides of one mapped frame. The pointers lead into
 * the mapping, so they hold only while the frame stays mapped.
 */
#include "media/VideoPlanes.h"

namespace media {

namespace {

std::optional<picture::YuvLayout> LayoutOf(GstVideoFormat format)
{
    switch (format) {
        case GST_VIDEO_FORMAT_I420:
            return picture::YuvLayout::I420;
        case GST_VIDEO_FORMAT_YV12:
            return picture::YuvLayout::YV12;
        case GST_VIDEO_FORMAT_NV12:
            return picture::YuvLayout::NV12;
        case GST_VIDEO_FORMAT_NV21:
            return picture::YuvLayout::NV21;
        case GST_VIDEO_FORMAT_Y42B:
            return picture::YuvLayout::Y42B;
        case GST_VIDEO_FORMAT_Y444:
            return picture::YuvLayout::Y444;
        default:
            return std::nullopt;
    }
}

picture::YuvMatrix MatrixOf(GstVideoColorMatrix matrix, int height)
{
    switch (matrix) {
        case GST_VIDEO_COLOR_MATRIX_BT601:
            return picture::YuvMatrix::Bt601;
        case GST_VIDEO_COLOR_MATRIX_BT709:
            return picture::YuvMatrix::Bt709;
        case GST_VIDEO_COLOR_MATRIX_BT2020:
            return picture::YuvMatrix::Bt2020;
        case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
            return picture::YuvMatrix::Smpte240m;
        default:
            // A height of 576 still gives Bt601, 577 gives Bt709.
            return height <= 576 ? picture::YuvMatrix::Bt601 : picture::YuvMatrix::Bt709;
    }
}

}  // namespace

std::optional<picture::YuvPlanes> PlanarFormatOf(const GstVideoInfo& info)
{
    const std::optional<picture::YuvLayout> layout = LayoutOf(GST_VIDEO_INFO_FORMAT(&info));
    // In alternate mode each buffer holds a single field, so its lines are not those of a whole
    // picture.
    if (!layout || GST_VIDEO_INFO_WIDTH(&info) <= 0 || GST_VIDEO_INFO_HEIGHT(&info) <= 0 ||
        GST_VIDEO_INFO_INTERLACE_MODE(&info) == GST_VIDEO_INTERLACE_MODE_ALTERNATE)
        return std::nullopt;
    picture::YuvPlanes planes;
    planes.layout = *layout;
    planes.width = GST_VIDEO_INFO_WIDTH(&info);
    planes.height = GST_VIDEO_INFO_HEIGHT(&info);
    planes.matrix = MatrixOf(info.colorimetry.matrix, planes.height);
    // An unknown range counts as limited; only an explicit 0-255 gives full.
    planes.range =
        info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? picture::YuvRange::Full : picture::YuvRange::Limited;
    return planes;
}

picture::YuvPlanes PlanesOf(const picture::YuvPlanes& format, const GstVideoFrame& frame)
{
    picture::YuvPlanes planes = format;
    auto* mapped = const_cast<GstVideoFrame*>(&frame);  // the accessors take a non-const frame
    // Looked up by component, not by plane number: YV12 stores V before U, yet plane[1] is U and
    // plane[2] is V for it just as for I420.
    planes.plane[0] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(mapped, GST_VIDEO_COMP_Y));
    planes.stride[0] = GST_VIDEO_FRAME_COMP_STRIDE(mapped, GST_VIDEO_COMP_Y);
    if (format.layout == picture::YuvLayout::NV12 || format.layout == picture::YuvLayout::NV21) {
        // Both chroma components share this plane. Its start is taken rather than the U
        // component's address, which in NV21 lies one byte further in, since V comes first; the
        // layout tells the order.
        planes.plane[1] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(mapped, 1));
        planes.stride[1] = GST_VIDEO_FRAME_PLANE_STRIDE(mapped, 1);
        planes.plane[2] = nullptr;
    } else {
        planes.plane[1] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(mapped, GST_VIDEO_COMP_U));
        planes.stride[1] = GST_VIDEO_FRAME_COMP_STRIDE(mapped, GST_VIDEO_COMP_U);
        planes.plane[2] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(mapped, GST_VIDEO_COMP_V));
        planes.stride[2] = GST_VIDEO_FRAME_COMP_STRIDE(mapped, GST_VIDEO_COMP_V);
    }
    return planes;
}

}  // namespace media
