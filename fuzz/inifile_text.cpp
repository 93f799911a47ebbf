/*
 * Gives the write check its own reading of the settings file's text. SplitLines cuts the raw bytes
 * before any decoding, TextOf decodes one line, and KeyNameOf finds the key in it. The encoding is
 * not stored: callers pass it as a flag, which must be the same for all lines of a file.
 */
#include "inifile_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace inifuzz {

namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

bool HasLineBreak(const QString& t)
{
    return t.contains(u'\n') || t.contains(u'\r') || t.contains(QChar(u'\0'));
}

}  // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode is lazy: only the conversion to QString runs it and sets the error flag, so this
    // unused variable has to stay.
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

QString Decode(QByteArrayView bytes, bool utf8)
{
    if (utf8) {
        // U+FEFF is text except as the file's byte order mark (TextOf takes that off).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    // Every byte GBK cannot decode reads as U+FFFD, also a lead byte the end cuts off
    // (which the decoder alone would drop: the line feed after it makes it report one).
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    QString text = gbk.decode(bytes.toByteArray() + '\n');
    text.chop(1);
    return text;
}

bool GbkCanHold(const QString& text)
{
    QStringEncoder gbk("GBK", QStringEncoder::Flag::Stateless);
    [[maybe_unused]] const QByteArray bytes = gbk.encode(text);
    // Without a GBK codec in Qt the encoder is invalid, and no text counts as fitting.
    return gbk.isValid() && !gbk.hasError();
}

QString Trim(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

QString AsRead(const QString& written)
{
    QString v = Trim(written);
    // One matching pair of quotes comes off and blanks inside it stay. The size test keeps a lone
    // quote from matching itself.
    if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
        v = v.mid(1, v.size() - 2);
    if (v.size() > kMaxValueLength) {
        v.truncate(kMaxValueLength);
        // The cut may split a surrogate pair; its orphaned first half goes too, leaving one unit
        // less than the limit.
        if (v.back().isHighSurrogate())
            v.chop(1);
    }
    return v;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool ListHas(const QStringList& names, const QString& name)
{
    for (const QString& n : names) {
        if (SameName(n, name))
            return true;
    }
    return false;
}

bool CanStandOnOneLine(const QString& section, const QString& key, const QString& value)
{
    const QString k = Trim(key);
    // Line breaks are looked for in the untrimmed key, since Trim would hide those at its ends. A
    // name starting with [ or ; would be no key to KeyNameOf, and one holding = would be cut short
    // there.
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) && !section.contains(u']') &&
           !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';');
}

std::vector<Line> SplitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
        // For "a=1\r\nb", lf is 4 and bodyEnd 3, giving body "a=1" with ending CR LF, then "b"
        // with an empty ending. A CR without LF stays in the body, and a final line feed starts no
        // further empty line.
        const qsizetype bodyEnd = lf < 0 ? next : (lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf);
        lines.push_back(Line{bytes.mid(pos, bodyEnd - pos), bytes.mid(bodyEnd, next - bodyEnd)});
        pos = next;
    }
    return lines;
}

QString TextOf(const Line& line, bool utf8, bool first)
{
    QByteArray body = line.body;
    if (utf8 && first && body.startsWith(kBom))
        body.remove(0, kBom.size());
    return Decode(body, utf8);
}

std::optional<QString> KeyNameOf(const QString& text)
{
    const QString t = Trim(text);
    if (t.startsWith(u'[') || t.startsWith(u';'))
        return std::nullopt;
    // The first = ends the name: "a=b=c" gives "a", and "=x" gives an empty name rather than
    // nullopt.
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return Trim(t.left(eq));
}

}  // namespace inifuzz
