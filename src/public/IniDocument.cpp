#include "public/IniDocument.h"

#include <QByteArrayView>

// Encoding of a settings file. The file is one text in one encoding: UTF-8 when
// it is valid UTF-8 as a whole, GBK otherwise (a file from the Windows version).
// A line this program writes is encoded like the file it goes into, so a GBK file
// stays GBK, its other lines keep their bytes and the Windows version can still
// read it. Only when the new value holds a character GBK has no code for, or when
// the written file would be valid UTF-8 (and so be read as UTF-8), is a GBK file
// turned into UTF-8 as a whole, each line re-encoded from its decoded text: the one
// way to keep that value and the other lines' text, at the price of the bytes of
// the other lines (their text is kept; bytes that GBK itself could not decode
// become U+FFFD).

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kLineEnd("\r\n");

bool IsProfileBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One pair of matching quotes comes off, then the text is cut to its first
// kMaxValueLength UTF-16 units, never leaving half of a surrogate pair.
QString ProfileReadValue(QString stored)
{
    if (stored.size() >= 2 && (stored.front() == u'"' || stored.front() == u'\'') && stored.back() == stored.front())
        stored = stored.mid(1, stored.size() - 2);
    if (stored.size() > IniDocument::kMaxValueLength) {
        stored.truncate(IniDocument::kMaxValueLength);
        if (stored.back().isHighSurrogate())
            stored.chop(1);
    }
    return stored;
}

}  // namespace

QString TrimProfileBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsProfileBlank(text[begin]))
        ++begin;
    while (end > begin && IsProfileBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

IniDocument::IniDocument(QByteArray bytes) : m_bytes(std::move(bytes)), m_encoding(DetectEncoding(m_bytes))
{
    const QByteArrayView all(m_bytes);
    qsizetype pos = 0;
    while (pos < m_bytes.size()) {
        Line line;
        line.begin = pos;
        line.textBegin = (pos == 0 && m_encoding == TextEncoding::Utf8 && m_bytes.startsWith(kUtf8Bom)) ? 3 : pos;
        const qsizetype lineFeed = m_bytes.indexOf('\n', line.textBegin);
        if (lineFeed < 0) {
            line.textEnd = line.next = m_bytes.size();
        } else {
            line.next = lineFeed + 1;
            line.textEnd = (lineFeed > line.textBegin && m_bytes[lineFeed - 1] == '\r') ? lineFeed - 1 : lineFeed;
        }
        line.text = DecodeText(all.sliced(line.textBegin, line.textEnd - line.textBegin), m_encoding);
        m_lines.push_back(classify(std::move(line)));
        pos = m_lines.back().next;
    }
}

// "[name]" (anything after the "]" ignored) opens a section; a line starting
// with ";" is a comment; a line with an "=" is a key line; any other line is
// kept but means nothing. Names and values lose their surrounding blanks.
IniDocument::Line IniDocument::classify(Line line)
{
    const QString trimmed = TrimProfileBlanks(line.text);
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = TrimProfileBlanks(trimmed.mid(1, close - 1));
        }
    } else if (trimmed.startsWith(u';')) {
        line.kind = LineKind::Comment;
    } else if (const qsizetype equals = trimmed.indexOf(u'='); equals >= 0) {
        line.kind = LineKind::Key;
        line.name = TrimProfileBlanks(trimmed.left(equals));
        line.value = TrimProfileBlanks(trimmed.mid(equals + 1));
    }
    return line;
}

std::optional<IniDocument::LineRange> IniDocument::findSection(const QString& section) const
{
    const QString name = TrimProfileBlanks(section);
    const auto count = static_cast<qsizetype>(m_lines.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (m_lines[i].kind != LineKind::Section || !SameName(m_lines[i].name, name))
            continue;
        qsizetype end = i + 1;
        while (end < count && m_lines[end].kind != LineKind::Section)
            ++end;
        return LineRange{i, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> IniDocument::findKey(const LineRange& range, const QString& key) const
{
    const QString name = TrimProfileBlanks(key);
    for (qsizetype i = range.first + 1; i < range.end; ++i) {
        if (m_lines[i].kind == LineKind::Key && SameName(m_lines[i].name, name))
            return i;
    }
    return std::nullopt;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList names;
    if (const auto range = findSection(section)) {
        for (qsizetype i = range->first + 1; i < range->end; ++i) {
            if (m_lines[i].kind == LineKind::Key)
                names << m_lines[i].name;
        }
    }
    return names;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const auto range = findSection(section);
    if (!range)
        return std::nullopt;
    const auto index = findKey(*range, key);
    if (!index)
        return std::nullopt;
    return ProfileReadValue(m_lines[*index].value);
}

IniDocument::Edit IniDocument::planWrite(const QString& section, const QString& key, const QString& value) const
{
    const QString keyName = TrimProfileBlanks(key);
    const auto range = findSection(section);
    if (!range) {
        const qsizetype end = m_bytes.size();
        return Edit{end,
                    end,
                    end > 0 && !m_bytes.endsWith('\n'),
                    {u'[' + TrimProfileBlanks(section) + u']', keyName + u'=' + value}};
    }
    if (const auto index = findKey(*range, keyName)) {
        const Line& line = m_lines[*index];
        return Edit{line.textBegin, line.next, false, {line.name + u'=' + value}};
    }
    qsizetype after = range->first;
    for (qsizetype i = range->first + 1; i < range->end; ++i) {
        if (m_lines[i].kind == LineKind::Key)
            after = i;
    }
    const qsizetype at = m_lines[after].next;
    return Edit{at, at, m_bytes[at - 1] != '\n', {keyName + u'=' + value}};
}

QByteArray IniDocument::withValue(const QString& section, const QString& key, const QString& value) const
{
    const Edit edit = planWrite(section, key, value);
    QByteArray written;
    for (const QString& line : edit.lines) {
        const std::optional<QByteArray> encoded = EncodeText(line, m_encoding);
        if (!encoded)
            return IniDocument(reencodedAsUtf8()).withValue(section, key, value);
        written += *encoded + kLineEnd;
    }
    QByteArray result = m_bytes.left(edit.from);
    if (edit.breakBefore)
        result += kLineEnd;
    result += written;
    result += m_bytes.mid(edit.to);
    // A GBK file that the write leaves valid UTF-8 would be read as UTF-8 from now on,
    // and its other lines' GBK bytes as other text: it becomes UTF-8 as a whole instead.
    if (m_encoding == TextEncoding::Gbk && DetectEncoding(result) == TextEncoding::Utf8)
        return IniDocument(reencodedAsUtf8()).withValue(section, key, value);
    return result;
}

// Each line's text in UTF-8, its line end as it was.
QByteArray IniDocument::reencodedAsUtf8() const
{
    QByteArray result;
    for (const Line& line : m_lines)
        result += line.text.toUtf8() + m_bytes.mid(line.textEnd, line.next - line.textEnd);
    return result;
}
