#pragma once

#include "picture/FrameImage.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace picture {

inline constexpr size_t kBmpHeadersSize = 54;  // 14-byte file header + 40-byte info header

// The file header and info header of a BMP holding the image, little-endian: no
// colour table, pixel rows from byte 54, biSizeImage = stride x |height|.
std::array<uint8_t, kBmpHeadersSize> BmpHeaders(const FrameImage& image);

// Writes the image as a BMP file at path, replacing a file of that name. The bytes go
// to a temporary file in the same folder, which is renamed over the target only once
// complete, so a failed write leaves an earlier file intact and no partial file.
// Where the folder refuses new files but the earlier file may be written, that file
// is rewritten in place (a failed write then leaves it cut short). A symbolic link
// at path is written through: the file it leads to is replaced, the link stays.
// An image of no pixels gives an empty file. Raises AppError:
//  - "Cannot create file "<full path>". <system reason>" when it cannot be created;
//  - "Stream write error" when a write falls short.
void WriteBmpFile(const QString& path, const FrameImage* image);

// Writes these bytes as the file at path the same way as a BMP, with the same errors
// (a temporary file renamed once complete; a link written through; in place where
// the folder refuses new files).
void WritePictureFile(const QString& path, const QByteArray& bytes);

}  // namespace picture
