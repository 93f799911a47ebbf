#pragma once
// The settings file's text as the profile rules describe it, written here from those
// rules: encodings, blanks, the value a read returns, the names a write refuses, and
// the file cut into lines.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace inifuzz {

inline constexpr qsizetype kMaxValueLength = 2047;
inline const QByteArray kBom("\xEF\xBB\xBF");

bool IsValidUtf8(QByteArrayView bytes);
// UTF-8 (U+FEFF kept as text) or GBK (every undecodable byte U+FFFD).
QString Decode(QByteArrayView bytes, bool utf8);
bool GbkCanHold(const QString& text);

// Without leading and trailing ASCII blanks (space, tab, CR, LF, VT, FF).
QString Trim(const QString& text);
// The value a profile read gives for a stored value.
QString AsRead(const QString& written);
bool SameName(const QString& a, const QString& b);
bool ListHas(const QStringList& names, const QString& name);
// The writer's documented refusals: names and values that cannot stand on one line.
bool CanStandOnOneLine(const QString& section, const QString& key, const QString& value);

struct Line {
    QByteArray body;    // the bytes before the line end
    QByteArray ending;  // "\r\n", "\n" or nothing (last line)
    QByteArray whole() const { return body + ending; }
};

std::vector<Line> SplitLines(const QByteArray& bytes);
// A line's text in the file's encoding; the first line of a UTF-8 file loses its byte order mark.
QString TextOf(const Line& line, bool utf8, bool first);
// The name of a key line's text ("name = value"), or nullopt when it is no key line.
std::optional<QString> KeyNameOf(const QString& text);

}  // namespace inifuzz
