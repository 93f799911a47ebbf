#pragma once

// Broken and unusual media files, made at test time from the good fixtures
// (Fixtures.h) and a few small recipes of their own:
//   trunc10-clip.<ext>, trunc60-clip.<ext>  each of the twelve types cut after 10 % and 60 % of its bytes
//   random.<ext>                            64 KiB of seeded pseudo-random bytes under each of the twelve extensions
//   zero-bytes.avi                          an empty file
//   text.avi                                a plain text file
//   audio-only.mkv                          sound, no video
//   1x1-raw.avi, 1x1-raw.mkv, 1x1-h264.mkv  videos of one pixel
//   321x241-raw.avi, 321x241-h264.mkv       videos 321 pixels wide (rows padded to 964 bytes)
//   claims-16384-raw.avi                    uncompressed 160 x 120 frames under headers patched to say
//                                           16384 x 16384 (each frame far shorter than the size claimed)
//   claims-16384-mjpeg.avi                  MJPEG frames of 160 x 120 under the same patched headers
//   vfr.mkv                                 H.264 with irregular frame times (65 ms / 15 ms alternating,
//                                           and one gap of 0.8 s)
// plus every file in the folder named by OSTREVIN_EXTRA_MEDIA, when it is set.
#include <QList>
#include <QString>

namespace BadMedia {

struct Item {
    QString name;
    QString path;  // empty when the file could not be made (the reason was printed)
};

// The seed of the random files; printed by the tests that use them.
inline constexpr quint32 kRandomSeed = 0x0b5e7e1u;

// Makes the corpus in folder (which must exist) and lists it, in a fixed order.
QList<Item> Make(const QString& folder);

// Sets the width and height that an AVI's main header, its first video stream header
// and that stream's bitmap header claim, and the image size the bitmap header gives.
// False when the file holds no such headers.
bool PatchAviFrameSize(QByteArray& avi, int width, int height);

}  // namespace BadMedia
