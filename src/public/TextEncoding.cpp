#include "public/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

// Qt reaches GBK through ICU. Every call makes its own stateless converter, so a
// byte sequence cut short at the end of a piece never leaks into the next one.
namespace {

constexpr const char* kGbkName = "GBK";

}  // namespace

TextEncoding DetectEncoding(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);  // hasError is known once decoded
    return utf8.hasError() ? TextEncoding::Gbk : TextEncoding::Utf8;
}

QString DecodeText(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        // U+FEFF at the start is text here (QString::fromUtf8 would drop it): the file's
        // byte order mark is the caller's to skip, and only at the start of the file.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    // A lead byte cut off by the end of the bytes would be dropped without a trace; a
    // line feed after it (never a trail byte) makes the decoder give U+FFFD for it,
    // as for any other byte it cannot decode.
    QStringDecoder gbk(kGbkName, QStringDecoder::Flag::Stateless);
    QString text = gbk.decode(bytes.toByteArray() + '\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    // ASCII is the same in GBK: numbers and plain paths need no converter.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLatin1();
    QStringEncoder gbk(kGbkName, QStringEncoder::Flag::Stateless);
    QByteArray bytes = gbk.encode(text);
    if (!gbk.isValid() || gbk.hasError())
        return std::nullopt;
    return bytes;
}
