#pragma once

// Frame-numbered clips for the extraction tests, made with Debian's ffmpeg on first use
// through the fixture maker (tests/support/FixtureMaker.h): into the fixture folder
// (OSTREVIN_FIXTURES), one maker at a time across processes.
//
//   extract-numbered.mp4 .mkv (H.264)  .vob (MPEG-2, DVD program stream)  .mpg (MPEG-1)
//   .rm (RealVideo 2): 10 s, 160 x 120, 25 frames/s, 250 frames, a key frame every 25
//                  frames, no sound. Frame n shows n in binary (FrameNumber reads it).
//   extract-held.mkv  the same, but each number is held for 5 frames (frame n shows
//                  n / 5): 50 different pictures in 250 frames.
//   extract-720p.mkv  30 s, 1280 x 720, 30 frames/s H.264, frame-numbered the same way
//                  (modulo 256): long enough to be stopped mid-run.
// The VOB is muxed as a DVD's: ffmpeg's plain "vob" muxer stamps a few frames after the
// first group of pictures 40 ms late (ffprobe and GStreamer both read them so).

#include <QImage>
#include <QString>
#include <QStringList>

namespace ExtractClips {

// The path of the clip, made when missing; empty when it cannot be made.
QString path(const QString& name);

// The numbered clips in the containers the tests cover.
QStringList numbered();

// The number a picture of a numbered clip shows; -1 when it shows none.
int FrameNumber(const QImage& picture);

}  // namespace ExtractClips
