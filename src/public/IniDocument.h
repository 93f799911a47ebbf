#pragma once

#include "public/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The text of a profile (INI) file, parsed line by line over its original bytes.
// Lookups: section and key names compare without regard to letter case and
// without their surrounding blanks, and the first section (and first key in it)
// of a name is the one that counts.
//
// An edit gives new file bytes in which only the line it writes differs: every
// other line is copied byte for byte, whatever its encoding.
class IniDocument {
public:
    explicit IniDocument(QByteArray bytes);

    TextEncoding encoding() const { return m_encoding; }

    // The key names of a section, in file order; empty when the section is missing.
    QStringList keys(const QString& section) const;

    // A key's value as a profile read gives it: the text after the first "=",
    // without surrounding blanks and one pair of matching quotes, cut to
    // kMaxValueLength characters. nullopt when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // The file bytes after writing key=value into section. An existing key line
    // is replaced where it stands (keeping its name's spelling); a new key goes
    // after the last key line of its section (right after the header when the
    // section has none); a missing section is added at the end of the file.
    // Lines written end in CR LF, in the file's encoding (see the .cpp for a GBK
    // file and a value GBK cannot hold).
    QByteArray withValue(const QString& section, const QString& key, const QString& value) const;

    static constexpr qsizetype kMaxValueLength = 2047;

private:
    enum class LineKind { Other, Comment, Section, Key };
    struct Line {
        qsizetype begin = 0;      // first byte of the line
        qsizetype textBegin = 0;  // first byte of its text (after a UTF-8 byte order mark)
        qsizetype textEnd = 0;    // end of its text, before LF or CR LF
        qsizetype next = 0;       // first byte of the next line
        QString text;             // the decoded text
        LineKind kind = LineKind::Other;
        QString name;   // section lines: the name in brackets; key lines: the key
        QString value;  // key lines: the text after the first "="
    };
    struct LineRange {
        qsizetype first = 0;  // index of the section's header line
        qsizetype end = 0;    // one past its last line
    };
    // Bytes [from, to) of the file give way to the lines (each ended by CR LF),
    // preceded by a line end when the byte before them does not end a line.
    struct Edit {
        qsizetype from = 0;
        qsizetype to = 0;
        bool breakBefore = false;
        QStringList lines;
    };

    static Line classify(Line line);
    std::optional<LineRange> findSection(const QString& section) const;
    std::optional<qsizetype> findKey(const LineRange& range, const QString& key) const;
    Edit planWrite(const QString& section, const QString& key, const QString& value) const;
    QByteArray reencodedAsUtf8() const;

    QByteArray m_bytes;
    TextEncoding m_encoding;
    std::vector<Line> m_lines;
};

// Leading and trailing ASCII blanks (space, tab, CR, LF, VT, FF) removed; other
// white space, the ideographic space included, is kept as part of the text.
QString TrimProfileBlanks(const QString& text);
