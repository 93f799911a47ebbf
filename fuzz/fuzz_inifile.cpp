// The settings file's reader and writer (IniFile over IniDocument, TextEncoding and
// SafeFileWrite) on any bytes as the file, then up to four reads and writes of
// sections, keys and values derived from the input.
//
// Input: the file's bytes, then kControlBytes that choose the set-up (file present,
// missing, read-only, or in a folder that does not exist yet) and the operations.
// Names and values are put together from a dictionary, from the names the file
// holds (with their letter case changed) and from pieces of the file's own text.
//
// Checks, independent of the reader's internals:
// - a read finds a key exactly when the section's key list holds it (letter case
//   ignored), and returns at most 2047 characters;
// - a write succeeds exactly when the file may be written and section, key and value
//   can stand on one line; when it fails the file is untouched;
// - after a write every line but the written one keeps its bytes: either one key line
//   is replaced by "<its name>=<value>" CR LF, or one key line, or a section header
//   and a key line, are added, the line before them gaining the CR LF it lacked when
//   it ended the file. The one exception is a GBK file that GBK bytes cannot keep
//   readable (the text written has a character GBK lacks, or the file would then
//   be valid UTF-8 and read as such): it is turned into UTF-8 whole, every line
//   keeping its text and line end;
// - no other line reads differently afterwards (a write must not change the
//   encoding the file is read in under the other lines' feet);
// - reading the key back gives the value as the profile rules return it (blanks
//   trimmed, one pair of matching quotes off, cut to 2047 UTF-16 units without
//   splitting a surrogate pair), and the key list gains the key only if it was new;
// - no temporary file is left beside the settings file.

#include "IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr size_t kControlBytes = 48;
constexpr qsizetype kMaxValueLength = 2047;
const QByteArray kCrLf("\r\n");
const QByteArray kBom("\xEF\xBB\xBF");

// The file before and after the write being checked, shown when a check fails.
QByteArray g_before;
QByteArray g_after;
std::string g_detail;  // where the line comparison stopped

std::string Shown(const QString& text)
{
    return (text.size() > 120 ? text.left(120) + QStringLiteral("...") : text).toUtf8().toStdString();
}

std::string Escaped(const QByteArray& bytes)
{
    std::string out;
    for (qsizetype i = 0; i < bytes.size() && i < 400; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return bytes.size() > 400 ? out + "..." : out;
}

[[noreturn]] void Fail(const char* what, const QString& section, const QString& key, const QString& value)
{
    std::fprintf(stderr, "%s\n  section \"%s\"\n  key \"%s\"\n  value \"%s\"\n  before: %s\n  after:  %s\n%s", what,
                 Shown(section).c_str(), Shown(key).c_str(), Shown(value).c_str(), Escaped(g_before).c_str(),
                 Escaped(g_after).c_str(), g_detail.c_str());
    std::abort();
}

[[noreturn]] void SystemFail(const char* what)
{
    std::perror(what);
    std::abort();
}

// ---- files, through POSIX calls of our own -------------------------------------

struct Place {
    std::string dir;     // the folder made for this process
    std::string folder;  // the settings file's folder: dir, or dir/sub
    std::string file;
};

std::string MakeWorkDir()
{
    const char* base = std::getenv("OSTREVIN_FUZZ_TMP");
    std::string dir =
        std::string(base ? base : (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")) + "/ostrevin-fuzz-ini-XXXXXX";
    if (!mkdtemp(dir.data()))
        SystemFail("mkdtemp");
    return dir;
}

void RemoveQuietly(const std::string& path)
{
    ::chmod(path.c_str(), 0644);
    ::unlink(path.c_str());
}

const std::string& WorkDir()
{
    static const std::string dir = MakeWorkDir();
    static const bool cleanup = [] {
        std::atexit([] {
            RemoveQuietly(WorkDir() + "/sub/参数设置.INI");
            ::rmdir((WorkDir() + "/sub").c_str());
            RemoveQuietly(WorkDir() + "/参数设置.INI");
            ::rmdir(WorkDir().c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

std::optional<QByteArray> Slurp(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        SystemFail("open");
    }
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0)
            SystemFail("read");
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    ::close(fd);
    return bytes;
}

void Spill(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        SystemFail("create");
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            SystemFail("write");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// Entries of the folder other than the settings file and the sub-folder.
bool OnlySettingsFileIn(const std::string& folder)
{
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return true;
    bool clean = true;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "sub" && name != "参数设置.INI")
            clean = false;
    }
    ::closedir(d);
    return clean;
}

enum class Setup { Present, Missing, ReadOnly, MissingFolder };

Place Prepare(Setup setup, const uint8_t* data, size_t size)
{
    Place place;
    place.dir = WorkDir();
    RemoveQuietly(place.dir + "/sub/参数设置.INI");
    ::rmdir((place.dir + "/sub").c_str());
    RemoveQuietly(place.dir + "/参数设置.INI");
    place.folder = setup == Setup::MissingFolder ? place.dir + "/sub" : place.dir;
    place.file = place.folder + "/参数设置.INI";
    if (setup == Setup::Present || setup == Setup::ReadOnly)
        Spill(place.file, data, size);
    if (setup == Setup::ReadOnly && ::chmod(place.file.c_str(), 0444) != 0)
        SystemFail("chmod");
    return place;
}

// ---- text -----------------------------------------------------------------------

bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    return gbk.isValid() && !gbk.hasError();
}

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == '\v' || u == '\f';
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

// The value a profile read gives for a stored value.
QString AsRead(const QString& written)
{
    QString v = Trim(written);
    if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
        v = v.mid(1, v.size() - 2);
    if (v.size() > kMaxValueLength) {
        v.truncate(kMaxValueLength);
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

bool HasLineBreak(const QString& t)
{
    return t.contains(u'\n') || t.contains(u'\r') || t.contains(QChar(u'\0'));
}

// The writer's documented refusals: names and values that cannot stand on one line.
bool CanStandOnOneLine(const QString& section, const QString& key, const QString& value)
{
    const QString k = Trim(key);
    return !HasLineBreak(section) && !HasLineBreak(key) && !HasLineBreak(value) && !section.contains(u']') &&
           !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';');
}

// ---- lines ----------------------------------------------------------------------

struct Line {
    QByteArray body;    // the bytes before the line end
    QByteArray ending;  // "\r\n", "\n" or nothing (last line)
    QByteArray whole() const { return body + ending; }
};

std::vector<Line> SplitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
        const qsizetype bodyEnd = lf < 0 ? next : (lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf);
        lines.push_back(Line{bytes.mid(pos, bodyEnd - pos), bytes.mid(bodyEnd, next - bodyEnd)});
        pos = next;
    }
    return lines;
}

// A line's text in the file's encoding; the first line of a UTF-8 file loses its byte order mark.
QString TextOf(const Line& line, bool utf8, bool first)
{
    QByteArray body = line.body;
    if (utf8 && first && body.startsWith(kBom))
        body.remove(0, kBom.size());
    return Decode(body, utf8);
}

// The name of a key line's text ("name = value"), or nullopt when it is no key line.
std::optional<QString> KeyNameOf(const QString& text)
{
    const QString t = Trim(text);
    if (t.startsWith(u'[') || t.startsWith(u';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return Trim(t.left(eq));
}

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

struct WriteCase {
    QString section;
    QString key;
    QString value;
};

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
    g_detail = "  lines " + std::to_string(oldLines.size()) + " -> " + std::to_string(newLines.size()) + ", equal " +
               std::to_string(d.prefix) + " at the start and " + std::to_string(d.suffix) + " at the end\n";
    for (size_t i = d.prefix; i < d.prefix + oldMid && i < d.prefix + 4; ++i)
        g_detail += "  old line " + std::to_string(i) + ": " + Escaped(oldLines[i].text.toUtf8()) + "\n";
    for (size_t i = d.prefix; i < d.prefix + newMid && i < d.prefix + 4; ++i)
        g_detail += "  new line " + std::to_string(i) + ": " + Escaped(newLines[i].text.toUtf8()) + "\n";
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

// ---- names and values from the input --------------------------------------------

// Section and key names that the file holds, as its text reads.
QStringList NamesIn(const QByteArray& bytes)
{
    QStringList names;
    const bool utf8 = IsValidUtf8(bytes);
    const std::vector<Line> lines = SplitLines(bytes);
    for (size_t i = 0; i < lines.size() && names.size() < 64; ++i) {
        const QString t = Trim(TextOf(lines[i], utf8, i == 0));
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close > 0)
                names << t.mid(1, close - 1);
        } else if (const std::optional<QString> name = KeyNameOf(t)) {
            names << *name;
        }
    }
    return names;
}

const char* const kWords[] = {
    "START",
    "edFileDir",
    "edPreText",
    "spPicNum",
    "spPicTime",
    "spNumLen",
    "spStartNum",
    "tbVol",
    "",
    " ",
    "\t",
    "\v",
    "5",
    "-3",
    "$FF",
    "C:\\",
    "/home/ana/",
    "星际II-",
    "说",
    "参数",
    "ü",
    "é",
    "€",
    "😀",
    "\u3000",
    "\u00a0",
    "'",
    "\"",
    "a=b",
    "=",
    "[",
    "]",
    ";",
    "\r",
    "\n",
    "\r\n",
    "\xef\xbb\xbf",
    "\xef\xbf\xbd",
    "\u0130",
    "\u00df",
};

QString Flip(QString text, uint32_t mask)
{
    for (qsizetype i = 0; i < text.size() && mask; ++i, mask >>= 1) {
        if (mask & 1)
            text[i] = text[i].isUpper() ? text[i].toLower() : text[i].toUpper();
    }
    return text;
}

QString Piece(FuzzedDataProvider& control, const QStringList& names, const QString& fileText)
{
    switch (control.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
        case 1:
            return QString::fromUtf8(control.PickValueInArray(kWords));
        case 2:
        case 3:
        case 4:
        case 5:
            if (!names.isEmpty()) {
                // A name of the file as it stands, or with some letters in the other case.
                const QString name = names[control.ConsumeIntegralInRange<qsizetype>(0, names.size() - 1)];
                return Flip(name, control.ConsumeBool() ? control.ConsumeIntegral<uint8_t>() : 0);
            }
            return QStringLiteral("START");
        case 6: {
            // Never half of a surrogate pair: values come from text fields, which hold whole characters.
            qsizetype from = control.ConsumeIntegralInRange<qsizetype>(0, fileText.size());
            qsizetype to = std::min(fileText.size(), from + control.ConsumeIntegralInRange<qsizetype>(0, 40));
            if (from < to && fileText[from].isLowSurrogate())
                ++from;
            if (from < to && fileText[to - 1].isHighSurrogate())
                --to;
            return fileText.mid(from, to - from);
        }
        default: {
            // Around the 2047-unit cut, with a surrogate pair that may straddle it.
            QString run(kMaxValueLength - 3 + control.ConsumeIntegralInRange<qsizetype>(0, 6), u'a');
            if (control.ConsumeBool())
                run += QString::fromUtf8("😀");
            return run;
        }
    }
}

// Mostly one piece, sometimes two or three run together.
QString Compose(FuzzedDataProvider& control, const QStringList& names, const QString& fileText, bool mayBeEmpty)
{
    static constexpr int kPieces[] = {1, 1, 1, 1, 1, 2, 2, 3};
    QString text;
    const int pieces = mayBeEmpty && control.ConsumeIntegralInRange(0, 7) == 0 ? 0 : control.PickValueInArray(kPieces);
    for (int i = 0; i < pieces; ++i)
        text += Piece(control, names, fileText);
    return text;
}

// ---- operations -----------------------------------------------------------------

void CheckRead(const IniFile& ini, const QString& section, const QString& key)
{
    const QString none1 = QStringLiteral("\x01absent"), none2 = QStringLiteral("\x02absent");
    const QString a = ini.ReadString(section, key, none1);
    const QString b = ini.ReadString(section, key, none2);
    const bool found = a == b;
    if (found != ListHas(ini.ReadSection(section), Trim(key)))
        Fail("a read and the key list disagree on whether the key is there", section, key, a);
    if (found && a.size() > kMaxValueLength)
        Fail("a read returned more than 2047 characters", section, key, a);
}

void DoWrite(IniFile& ini, const Place& place, bool readOnly, const WriteCase& w)
{
    g_detail.clear();
    const std::optional<QByteArray> before = Slurp(place.file);
    const QStringList keysBefore = ini.ReadSection(w.section);
    const bool keyWasThere = ListHas(keysBefore, Trim(w.key));
    const bool expected = !readOnly && CanStandOnOneLine(w.section, w.key, w.value);
    const bool written = ini.WriteString(w.section, w.key, w.value);
    const std::optional<QByteArray> after = Slurp(place.file);
    g_before = before.value_or(QByteArray());
    g_after = after.value_or(QByteArray());
    if (!OnlySettingsFileIn(place.folder))
        Fail("a temporary file was left beside the settings file", w.section, w.key, w.value);
    if (written != expected)
        Fail(written ? "a write succeeded that must fail" : "a write failed that must succeed", w.section, w.key,
             w.value);
    if (!written) {
        if (before != after)
            Fail("a failed write changed the file", w.section, w.key, w.value);
        return;
    }
    if (!after)
        Fail("a successful write left no file", w.section, w.key, w.value);
    CheckWrite(before.value_or(QByteArray()), *after, w);

    const QString back = ini.ReadString(w.section, w.key, QStringLiteral("\x01absent"));
    if (back != AsRead(w.value))
        Fail("the value read back differs from the value written", w.section, w.key, back);
    QStringList keysAfter = ini.ReadSection(w.section);
    QStringList expectedKeys = keysBefore;
    if (!keyWasThere)
        expectedKeys << Trim(w.key);
    if (keysAfter != expectedKeys)
        Fail("the key list changed other than by the key written", w.section, w.key, w.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t controlSize = std::min(size, kControlBytes);
    const size_t fileSize = size - controlSize;
    FuzzedDataProvider control(data + fileSize, controlSize);

    // Mostly a file that exists; now and then a missing, read-only or folder-less one.
    const int pick = control.ConsumeIntegralInRange(0, 7);
    const Setup setup = pick < 5 ? Setup::Present : static_cast<Setup>(pick - 4);
    const Place place = Prepare(setup, data, fileSize);
    const QByteArray fileBytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(fileSize));
    const QStringList names = NamesIn(fileBytes);
    const QString fileText = Decode(fileBytes, IsValidUtf8(fileBytes));

    IniFile ini(QString::fromStdString(place.file));
    const int operations = control.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < operations; ++i) {
        const int kind = control.ConsumeIntegralInRange(0, 2);
        const QString section = Compose(control, names, fileText, false);
        const QString key = Compose(control, names, fileText, false);
        if (kind < 2) {
            CheckRead(ini, section, key);
            continue;
        }
        const QString value = Compose(control, names, fileText, true);
        DoWrite(ini, place, setup == Setup::ReadOnly, WriteCase{section, key, value});
    }
    return 0;
}
