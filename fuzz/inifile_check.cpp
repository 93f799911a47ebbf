#include "inifile_check.h"

#include "inifile_report.h"
#include "inifile_text.h"

#include <QStringEncoder>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace inifuzz {

namespace {

const QByteArray kCrLf("\r\n");

// Two line lists compared: the equal lines at their start and at their end.
struct Diff {
    size_t prefix = 0;  // lines equal at the start
    size_t suffix = 0;  // lines equal at the end, not overlapping the prefix
};

template <class T, class Eq>
Diff DiffOf(const std::vector<T>& a, const std::vector<T>& b, Eq eq)
{
    Diff d;
    while (d.prefix < a.size() && d.prefix < b.size() && eq(a[d.prefix], b[d.prefix]))
        ++d.prefix;
    while (d.suffix < a.size() - d.prefix && d.suffix < b.size() - d.prefix &&
           eq(a[a.size() - 1 - d.suffix], b[b.size() - 1 - d.suffix]))
        ++d.suffix;
    return d;
}

// One line of text with its line end, as the diff of two decoded files sees it.
struct TextLine {
    QString text;
    QByteArray ending;
    bool operator==(const TextLine&) const = default;
};

std::vector<TextLine> TextLines(const std::vector<Line>& lines, bool utf8)
{
    std::vector<TextLine> out;
    for (size_t i = 0; i < lines.size(); ++i)
        out.push_back(TextLine{TextOf(lines[i], utf8, i == 0), lines[i].ending});
    return out;
}

// Checks the shape of the change between the old and the new lines, given as text
// lines: one key line replaced, or key line (with a section header) inserted.
// Returns the texts written (for the GBK check), or a failure message.
struct ShapeResult {
    const char* failure = nullptr;
    QStringList written;
    std::optional<size_t> replaced;  // the old line that gave way, when one did
};

ShapeResult CheckShape(const std::vector<TextLine>& oldLines, const std::vector<TextLine>& newLines, const WriteCase& w)
{
    const Diff d = DiffOf(oldLines, newLines, [](const TextLine& a, const TextLine& b) { return a == b; });
    const size_t oldMid = oldLines.size() - d.prefix - d.suffix;
    const size_t newMid = newLines.size() - d.prefix - d.suffix;
    const QString key = Trim(w.key);
    SetDetail("  lines " + std::to_string(oldLines.size()) + " -> " + std::to_string(newLines.size()) + ", equal " +
              std::to_string(d.prefix) + " at the start and " + std::to_string(d.suffix) + " at the end\n");
    for (size_t i = d.prefix; i < d.prefix + oldMid && i < d.prefix + 4; ++i)
        AddDetail("  old line " + std::to_string(i) + ": " + Escaped(oldLines[i].text.toUtf8()) + "\n");
    for (size_t i = d.prefix; i < d.prefix + newMid && i < d.prefix + 4; ++i)
        AddDetail("  new line " + std::to_string(i) + ": " + Escaped(newLines[i].text.toUtf8()) + "\n");
    ShapeResult r;
    if (oldMid == 0 && newMid == 0)
        return r;  // the line already read exactly so
    if (oldMid == 1 && newMid == 1) {
        // Replaced in place: the old line was this key's line; its name keeps its spelling.
        const TextLine& was = oldLines[d.prefix];
        const TextLine& now = newLines[d.prefix];
        const std::optional<QString> name = KeyNameOf(was.text);
        if (!name || !SameName(*name, key))
            r.failure = "a line that is not the key's line was changed";
        else if (now.text != *name + u'=' + w.value || now.ending != kCrLf)
            r.failure = "the replaced key line does not read <name>=<value> CR LF";
        r.written << now.text;
        r.replaced = d.prefix;
        return r;
    }
    // Inserted: one key line, or a section header and a key line. When the line before
    // them ended the file without a line end, it now has CR LF and counts as changed.
    size_t first = d.prefix;
    if (oldMid == 1) {
        const TextLine& was = oldLines[d.prefix];
        const TextLine& now = newLines[d.prefix];
        if (d.prefix + 1 != oldLines.size() || !was.ending.isEmpty() || now.text != was.text || now.ending != kCrLf) {
            r.failure = "lines other than the key's line changed";
            return r;
        }
        ++first;
    } else if (oldMid != 0) {
        r.failure = "more than one old line changed";
        return r;
    } else if (first > 0 && oldLines[first - 1].ending.isEmpty()) {
        r.failure = "a line was added after a line without line end";
        return r;
    }
    const size_t added = newLines.size() - d.suffix - first;
    const QString keyLine = key + u'=' + w.value;
    const bool keyOnly = added == 1 && newLines[first].text == keyLine;
    const bool withSection = added == 2 && newLines[first].text == u'[' + Trim(w.section) + u']' &&
                             newLines[first + 1].text == keyLine && d.suffix == 0;
    if (!keyOnly && !withSection) {
        r.failure = "the lines added are not <key>=<value> (after [<section>] at the end)";
        return r;
    }
    for (size_t i = first; i < first + added; ++i) {
        if (newLines[i].ending != kCrLf)
            r.failure = "a line added does not end in CR LF";
        r.written << newLines[i].text;
    }
    return r;
}

// Whether writing into a GBK file in GBK would have given valid UTF-8: every old line
// kept and every line written in GBK valid UTF-8. The file would then be read as
// UTF-8, so the writer must turn it into UTF-8 as a whole instead.
bool WouldReadAsUtf8(const std::vector<Line>& oldLines, const ShapeResult& shape)
{
    for (size_t i = 0; i < oldLines.size(); ++i) {
        if (i != shape.replaced && !IsValidUtf8(oldLines[i].whole()))
            return false;
    }
    for (const QString& t : shape.written) {
        QStringEncoder gbk("GBK", QStringEncoder::Flag::Stateless);
        const QByteArray bytes = gbk.encode(t);
        if (!IsValidUtf8(bytes))
            return false;
    }
    return true;
}

}  // namespace

void CheckWrite(const QByteArray& oldBytes, const QByteArray& newBytes, const WriteCase& w)
{
    const std::vector<Line> oldLines = SplitLines(oldBytes);
    const std::vector<Line> newLines = SplitLines(newBytes);
    const bool oldUtf8 = IsValidUtf8(oldBytes);
    const bool newUtf8 = IsValidUtf8(newBytes);

    // Byte for byte: the unchanged lines are the common prefix and suffix of lines.
    const Diff bytes = DiffOf(oldLines, newLines, [](const Line& a, const Line& b) { return a.whole() == b.whole(); });
    const size_t oldMid = oldLines.size() - bytes.prefix - bytes.suffix;
    const size_t newMid = newLines.size() - bytes.prefix - bytes.suffix;
    const bool bytesKept = oldMid <= 1 && newMid <= oldMid + 2;

    if (bytesKept) {
        if (oldUtf8 && !newUtf8)
            Fail("a UTF-8 file was given bytes that are not UTF-8", w.section, w.key, w.value);
        // The lines that kept their bytes must also keep their text.
        for (size_t i = 0; i < oldLines.size() && oldUtf8 != newUtf8; ++i) {
            const bool kept = i < bytes.prefix || i >= oldLines.size() - bytes.suffix;
            if (kept && TextOf(oldLines[i], oldUtf8, i == 0) != TextOf(oldLines[i], newUtf8, i == 0))
                Fail("the write changed the encoding the file is read in, and with it other lines' text", w.section,
                     w.key, w.value);
        }
    } else if (oldUtf8 || !newUtf8) {
        // Only a GBK file turned into UTF-8 as a whole may change the bytes of other lines.
        Fail("lines other than the written one changed their bytes", w.section, w.key, w.value);
    }

    const ShapeResult shape = CheckShape(TextLines(oldLines, oldUtf8), TextLines(newLines, newUtf8), w);
    if (shape.failure)
        Fail(shape.failure, w.section, w.key, w.value);
    bool gbkHoldsAll = true;
    for (const QString& t : shape.written)
        gbkHoldsAll = gbkHoldsAll && GbkCanHold(t);
    if (!newUtf8 && !gbkHoldsAll)
        Fail("text GBK cannot hold was written into a GBK file", w.section, w.key, w.value);
    if (!bytesKept && gbkHoldsAll && !WouldReadAsUtf8(oldLines, shape))
        Fail("a GBK file was re-encoded although GBK holds the text written", w.section, w.key, w.value);
}

}  // namespace inifuzz
