#pragma once

// Media-layer internal: which demuxer a pipeline reads its file with.

#include <gst/gst.h>

#include <optional>

namespace media {

// The demuxers whose seeks need more than an accurate seek: the program stream demuxer
// lands on a key frame after the point it is sent to, the RealMedia demuxer refuses
// every seek in files without an index (as ffmpeg writes them). Indexed: the MP4/MOV and
// Matroska/WebM demuxers, whose key-unit seeks land on the key frame before the target.
enum class DemuxerKind { Other, Indexed, ProgramStream, RealMedia };

// Looks through every element of the pipeline; nullopt while it holds none yet.
// Any thread that may iterate the bin.
std::optional<DemuxerKind> FindDemuxerKind(GstElement* pipeline);

}  // namespace media
