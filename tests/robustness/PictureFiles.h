#pragma once

// Checks that a saved picture file is whole: a BMP whose headers give the expected
// size, exactly as long as its headers say, and (when small enough to decode in a
// test) readable by Qt's own BMP reader.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>

namespace PictureFiles {

// Empty when the file is a whole picture (of `expected` size, when given); else what is wrong.
inline QString Problem(const QString& path, QSize expected = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be opened").arg(path);
    const QByteArray head = file.read(54);
    if (head.size() < 54 || !head.startsWith("BM"))
        return QStringLiteral("%1: no BMP headers").arg(path);
    auto u32 = [&](int at) {
        const auto* p = reinterpret_cast<const uchar*>(head.constData() + at);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    };
    const uint32_t fileSize = u32(2);
    const int width = static_cast<int32_t>(u32(18));
    const int height = static_cast<int32_t>(u32(22));
    if (static_cast<qint64>(fileSize) != file.size() || u32(10) + u32(34) != fileSize)
        return QStringLiteral("%1: %2 bytes, its headers say %3").arg(path).arg(file.size()).arg(fileSize);
    const QSize size(width, height < 0 ? -height : height);
    if (expected.isValid() && size != expected)
        return QStringLiteral("%1: %2 x %3, expected %4 x %5")
            .arg(path)
            .arg(size.width())
            .arg(size.height())
            .arg(expected.width())
            .arg(expected.height());
    QImageReader reader(path);
    if (reader.size() != size)
        return QStringLiteral("%1: Qt reads its size as %2 x %3")
            .arg(path)
            .arg(reader.size().width())
            .arg(reader.size().height());
    // Decoding a picture of more than 16 million pixels would take a gigabyte; the
    // headers and the length were checked above.
    if (static_cast<qint64>(size.width()) * size.height() <= 16 * 1024 * 1024 && reader.read().isNull())
        return QStringLiteral("%1: does not decode: %2").arg(path, reader.errorString());
    return {};
}

}  // namespace PictureFiles
