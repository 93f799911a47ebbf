/*
 * Maps picture formats to their stored keys and file extensions, and keys back to formats, with
 * BMP as the fallback both ways.
 */
#include "picture/PictureFormat.h"

namespace picture {

QString PictureExtension(PictureFormat format)
{
    return QLatin1Char('.') + PictureFormatKey(format);
}

QString PictureFormatKey(PictureFormat format)
{
    switch (format) {
        case PictureFormat::Png:
            return QStringLiteral("png");
        case PictureFormat::Jpeg:
            return QStringLiteral("jpg");
        case PictureFormat::Bmp:
            break;
    }
    return QStringLiteral("bmp");
}

PictureFormat PictureFormatFromKey(const QString& key)
{
    if (key == QLatin1String("png"))
        return PictureFormat::Png;
    if (key == QLatin1String("jpg"))
        return PictureFormat::Jpeg;
    // The comparison is exact, so "PNG" or "jpeg" ends up here too.
    return PictureFormat::Bmp;
}

}  // namespace picture
