#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Media files for tests, generated on first use with gst-launch-1.0 (and Debian's
// ffmpeg for RealMedia, which GStreamer cannot write) into the folder named by
// OSTREVIN_FIXTURES, or a folder under the system's temp folder. Safe when several
// test programs ask for the same file at once: each file is made under a lock into a
// temporary name and renamed into place (FixtureMaker).
//
// The files:
//   clip.mpg clip.dat clip.vob clip.wmv clip.avi clip.rm clip.rmvb clip.mkv clip.mov
//   clip.flv clip.mp4 clip.webm
//                     2 s, 160 x 120, 25 frames/s, SMPTE bars (moving, from videotestsrc;
//                     ffmpeg's smptebars for .rm/.rmvb: RealVideo 2 with AC-3), with a
//                     sine tone
//   clip-10s.mkv      the same for 10 s (H.264 + Vorbis)
//   anamorphic.mkv    2 s, 720 x 576 stored with pixel aspect 64/45 (shown 1024 x 576, as
//                     a wide-screen PAL DVD), 25 frames/s H.264, SMPTE bars; no audio
//   audio-only.mkv    2 s of a sine tone (Vorbis), no video
//   empty.avi         0 bytes
//   garbage.avi       64 KiB of pseudo-random bytes (fixed seed), no media at all
//   bgr-raw.avi       uncompressed 24-bit BGR video, 160 x 120, 10 frames/s, 20 frames,
//   bgr-raw-odd.avi   and the same at 161 x 121 (rows padded to 484 bytes); no audio.
//                     Content: videotestsrc pattern=smpte horizontal-speed=4 (the SMPTE
//                     bars moving 4 pixels left per frame). The AVI stores each frame as
//                     a DIB: bottom-up rows, 4-byte padded, exactly as the grabber
//                     delivers it; rawAviFrame() reads frame n from the file without any
//                     decoder (ffmpeg -i FILE -vf vflip -f rawvideo -pix_fmt bgr24 gives
//                     the same rows without fill bytes). The fill bytes at the end of each
//                     row (161 x 121: the last byte of each 484-byte row) carry no picture
//                     and are not defined: compare the first width x 3 bytes of each row.
//   numbered.mpg numbered.dat numbered.vob numbered.wmv numbered.avi numbered.rm
//   numbered.rmvb numbered.mkv numbered.mov numbered.flv numbered.mp4 numbered.webm
//                     10 s, 160 x 120, 25 frames/s, 250 frames, a key frame every 25
//                     frames, a sine tone (Debian's ffmpeg, the codecs a user meets in
//                     each type). Frame n shows n in binary: numberedFrameIndex reads it.
//   numbered-mplex.vob the same MPEG-2 video as numbered.vob, multiplexed by mplex
//                     (gst-launch-1.0) instead of ffmpeg, no sound; 249 frames (mplex
//                     leaves out the last). Every frame's time is right here, while
//                     ffmpeg's VOB writer stamps some key frames one frame late.
//   bars-h264-bt601-limited.mp4 (and h264/h265 x bt601/bt709 x limited/full x mp4/mkv/mov)
//                     240 x 120, 10 frames, six colour bars (colourBarRgb) converted with
//                     that matrix and range to 4:4:4, H.264 or H.265 lossless, tagged so
//                     in the stream and the container (Debian's ffmpeg).
//   bench-1080p30.mp4 10 s, 1920 x 1080, 30 frames/s H.264 (8 Mbit/s) with AAC audio.
namespace Fixtures {

struct Info {
    bool video = false;
    bool audio = false;
    int width = 0;
    int height = 0;
    int frames = 0;        // video frames in the file
    double seconds = 0.0;  // nominal length
};

// The full path of the named fixture, generated when missing. Empty (with a
// warning saying why) when it cannot be made.
QString path(const QString& name);

// What the named fixture holds.
Info info(const QString& name);

// The twelve video types a user opens: the ten of the open dialog, MP4 and WebM.
QStringList playableVideos();

// The index-th video frame stored in an uncompressed AVI (the bytes of its n-th
// "00db"/"00dc" chunk), read straight from the file; empty when there is none.
QByteArray rawAviFrame(const QString& path, int index);

// The frame number a frame of a numbered.* clip shows (a bottom-up 24-bit BGR frame
// as the grabber delivers it); -1 when it shows none.
int numberedFrameIndex(const QByteArray& frame, int width, int height, int stride);

// numbered.* for the twelve types of playableVideos, in the same order.
QStringList numberedVideos();

// The colours of the bars-* clips, left to right (each bar 40 pixels wide).
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};
std::vector<Rgb> colourBarRgb();

// bars-{h264,h265}-{bt601,bt709}-{limited,full}.{mp4,mkv,mov}.
QStringList colourBarVideos();

// Motion JPEG at the finest quantiser, 64 x 48, 10 frames, of pure red and pure blue
// stripes one pixel wide, in the one direction the stream's chroma sampling keeps whole:
// stripes-mjpeg-444.{mkv,mov} alternate by column, stripes-mjpeg-422.{avi,mkv} by row
// (4:2:2 halves only the columns). stripeRgb(x, y) is the colour made at a pixel.
QStringList chromaStripeVideos();
Rgb stripeRgb(const QString& name, int x, int y);

}  // namespace Fixtures
