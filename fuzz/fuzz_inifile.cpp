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

#include "inifile_check.h"
#include "inifile_files.h"
#include "inifile_report.h"
#include "inifile_text.h"
#include "public/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace inifuzz;

namespace {

constexpr size_t kControlBytes = 48;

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
    SetDetail({});
    const std::optional<QByteArray> before = Slurp(place.file);
    const QStringList keysBefore = ini.ReadSection(w.section);
    const bool keyWasThere = ListHas(keysBefore, Trim(w.key));
    const bool expected = !readOnly && CanStandOnOneLine(w.section, w.key, w.value);
    const bool written = ini.WriteString(w.section, w.key, w.value);
    const std::optional<QByteArray> after = Slurp(place.file);
    SetFileContext(before.value_or(QByteArray()), after.value_or(QByteArray()));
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
