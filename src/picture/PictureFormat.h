#pragma once

#include <QString>

namespace picture {

// The file format pictures are saved in. BMP is written on the UI thread as it always
// was; PNG and JPEG are encoded and written by the PictureWriter's thread.
enum class PictureFormat { Bmp, Png, Jpeg };

// The extension of a picture file of this format, with its dot: ".bmp", ".png", ".jpg".
QString PictureExtension(PictureFormat format);

// The format as the settings file stores it: "bmp", "png", "jpg".
QString PictureFormatKey(PictureFormat format);
// The format a stored text names; any other text (or none) means BMP.
PictureFormat PictureFormatFromKey(const QString& key);

}  // namespace picture
