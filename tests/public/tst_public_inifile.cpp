// Profile semantics of IniFile: each row is the file's bytes before, one
// operation, and the result or the file's bytes after.

#include "FileBytes.h"
#include "public/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The file's bytes (nullptr: no file), the key read in section START, the
// result (kDef: the default came back).
struct ReadCase {
    // Shown as the row's name in the test output, and usable on the command line to run that row
    // alone.
    const char* name;
    // Ends at the first NUL, like the other text here, so a row can't hold a NUL byte. nullptr and
    // "" differ: no file against a file of 0 bytes.
    const char* file;
    const char* key;
    const char* expected;
};

// The default exists twice, as char text for the constant table and as a QString for the calls.
// Both come from this literal, so a row's expected text matches what ReadString hands back for a
// missing key.
const char* const kDefText = "<default>";
const QString kDef = QString::fromUtf8(kDefText);

// Names match without regard to case and the first match wins, for sections too: in "first of two
// sections" the key stands only in the second [START], so the default returns. Values lose outer
// blanks, then one pair of matching quotes: a= "  x "  gives two blanks, x, one blank, and ""x""
// gives "x". A lone quote stays, since one character is no pair. U+3000 is kept, although
// QString::trimmed() would strip it.
const ReadCase kReadCases[] = {
    {"missing file", nullptr, "a", kDefText},
    {"empty file", "", "a", kDefText},
    {"plain", "[START]\r\na=1\r\n", "a", "1"},
    {"key in other case", "[START]\r\nSPPICNUM=9\r\n", "spPicNum", "9"},
    {"section in other case", "[start]\r\na=1\r\n", "a", "1"},
    {"only in other section", "[OTHER]\r\na=1\r\n[START]\r\nb=2\r\n", "a", kDefText},
    {"before any section", "a=1\r\n[START]\r\n", "a", kDefText},
    {"first of two keys", "[START]\r\na=1\r\nA=2\r\n", "a", "1"},
    {"first of two sections", "[START]\r\nb=1\r\n[START]\r\na=2\r\n", "a", kDefText},
    {"blanks around", "[START]\r\n  a \t=   x y \t\r\n", "a", "x y"},
    {"first equals sign", "[START]\r\na=b=c\r\n", "a", "b=c"},
    {"double quotes", "[START]\r\na= \"  x \" \r\n", "a", "  x "},
    {"single quotes", "[START]\r\na='x'\r\n", "a", "x"},
    {"one pair only", "[START]\r\na=\"\"x\"\"\r\n", "a", "\"x\""},
    {"quotes not matching", "[START]\r\na=\"x'\r\n", "a", "\"x'"},
    {"lone quote", "[START]\r\na=\"\r\n", "a", "\""},
    {"quote at one end", "[START]\r\na=\"x\r\n", "a", "\"x"},
    {"empty quotes", "[START]\r\na=\"\"\r\n", "a", ""},
    {"empty value", "[START]\r\na=\r\n", "a", ""},
    {"LF line ends", "[START]\na=1\nb=2\n", "b", "2"},
    {"no final line end", "[START]\r\na=1", "a", "1"},
    {"header with blanks and tail", "  [ START ] tail\r\na=1\r\n", "a", "1"},
    {"broken header does not end the section", "[START]\r\n[broken\r\na=1\r\n", "a", "1"},
    {"comment is no key", "[START]\r\n;a=1\r\n", ";a", kDefText},
    {"ideographic space kept", "[START]\r\na=\u3000x\u3000\r\n", "a", "\u3000x\u3000"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[START]\r\na=1\r\n", "a", "1"},
    {"UTF-8 text", "[START]\r\nedPreText=星际II-\r\n", "edPreText", "星际II-"},
    {"Chinese key name", "[START]\r\n前缀=x\r\n", "前缀", "x"},
    {"undecodable bytes on another line", "[START]\r\nedPreText=\x81\x20\xff\r\nspPicNum=3\r\n", "spPicNum", "3"},
};

// The file's bytes before (nullptr: no file), the key and value written into
// section START, the file's bytes after.
struct WriteCase {
    const char* name;
    const char* before;
    // Matched against the file without regard to case; when the key is already there, the file's
    // spelling is the one that stays.
    const char* key;
    const char* value;
    // The complete file, so a row also fails when a line the write should not touch has changed.
    const char* after;
};

// A replaced line is rebuilt as key=value with CR LF, even in a LF file: "a=1\n" becomes "a=3\r\n"
// while its neighbours keep LF. A new key goes after the last key line of the section, or right
// after the header if there is none, so comments above the next header stay there. A last line
// without a line end is ended first. The value is stored as given, quotes and blanks included,
// although a read would strip them.
const WriteCase kWriteCases[] = {
    {"missing file", nullptr, "spStartNum", "0", "[START]\r\nspStartNum=0\r\n"},
    {"empty file", "", "spStartNum", "0", "[START]\r\nspStartNum=0\r\n"},
    {"replace in place, neighbours kept", "; top\r\n[START]\r\na=1\r\nb=2\r\n\r\n[X]\r\nb=9\r\n", "b", "7",
     "; top\r\n[START]\r\na=1\r\nb=7\r\n\r\n[X]\r\nb=9\r\n"},
    {"replace keeps the key's spelling, drops blanks", "[START]\r\n  SPPICNUM = 9 \r\n", "spPicNum", "5",
     "[START]\r\nSPPICNUM=5\r\n"},
    {"replace in a LF file", "[START]\nx=1\na=1\nb=2\n", "a", "3", "[START]\nx=1\na=3\r\nb=2\n"},
    {"replace last line without line end", "[START]\r\na=1", "a", "2", "[START]\r\na=2\r\n"},
    {"replace the first of two", "[START]\r\na=1\r\na=2\r\n", "A", "3", "[START]\r\na=3\r\na=2\r\n"},
    {"replace with empty", "[START]\r\na=1\r\n", "a", "", "[START]\r\na=\r\n"},
    {"new key after the last key line", "[START]\r\na=1\r\n\r\n; about X\r\n[X]\r\nb=2\r\n", "c", "3",
     "[START]\r\na=1\r\nc=3\r\n\r\n; about X\r\n[X]\r\nb=2\r\n"},
    {"new key in a section without keys", "[START]\r\n\r\n[X]\r\n", "c", "3", "[START]\r\nc=3\r\n\r\n[X]\r\n"},
    {"new key after a last line without line end", "[START]\r\na=1", "c", "3", "[START]\r\na=1\r\nc=3\r\n"},
    {"new key after a header without line end", "[START]", "c", "3", "[START]\r\nc=3\r\n"},
    {"new key, broken header stays", "[START]\r\na=1\r\n[broken\r\n", "c", "3", "[START]\r\na=1\r\nc=3\r\n[broken\r\n"},
    {"section in other case keeps its spelling", "[start]\r\n", "c", "3", "[start]\r\nc=3\r\n"},
    {"missing section appended", "[X]\r\nc=1\r\n", "c", "3", "[X]\r\nc=1\r\n[START]\r\nc=3\r\n"},
    {"missing section after a last line without line end", "[X]\r\nc=1", "c", "3", "[X]\r\nc=1\r\n[START]\r\nc=3\r\n"},
    {"key before any section is not the section's", "c=1\r\n[START]\r\n", "c", "3", "c=1\r\n[START]\r\nc=3\r\n"},
    {"value as given", "[START]\r\n", "c", " \"q\" ", "[START]\r\nc= \"q\" \r\n"},
    {"UTF-8 value", "[START]\r\n", "edPreText", "星际II-", "[START]\r\nedPreText=星际II-\r\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[START]\r\na=1\r\n", "a", "2", "\xEF\xBB\xBF[START]\r\na=2\r\n"},
    {"undecodable line kept byte for byte", "[START]\r\n\xff\xfe\x81 junk\r\na=1\r\n", "a", "2",
     "[START]\r\n\xff\xfe\x81 junk\r\na=2\r\n"},
};

// A null QByteArray stands for "no file".
QByteArray NoFile()
{
    return QByteArray();
}

// Keeps the tables' two cases apart: nullptr becomes the null array that putFile takes for "no
// file", "" becomes an empty array that is not null.
QByteArray Bytes(const char* text)
{
    return text ? QByteArray(text) : NoFile();
}

// Gives a null array when the text can't be converted. To putFile that means "no file", so callers
// that rely on the bytes check them first.
QByteArray Gbk(const QString& text)
{
    QStringEncoder gbk("GBK");
    // The conversion happens in this assignment, because encode() only returns a lazy object;
    // hasError() is meaningful after it, not before.
    QByteArray bytes = gbk.encode(text);
    return gbk.hasError() ? QByteArray() : bytes;
}

// gbkRead uses this to show that its input can't be taken for UTF-8.
bool ValidUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Needed for its effect on the decoder: without the assignment to a QString nothing is decoded
    // and no error is seen.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

}  // namespace

class IniFileTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Empty until initTestCase sets it, and then shared by the tests, so what one test leaves on
    // disk is there when the next one starts.
    QString m_path;

    // Removing comes first so that a null array ends with no file. The checks return from this
    // helper only, so after a failure the calling test still continues.
    void putFile(const QByteArray& bytes)
    {
        QFile::remove(m_path);
        if (bytes.isNull())
            return;
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Also catches a short write, which would otherwise show up later as a puzzling parse
        // result.
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray fileBytes() const { return testsupport::ReadFileBytes(m_path); }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which would have no usable path.
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("参数设置.INI"));
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Key and expected text go through fromUtf8 because some rows are Chinese; the file column
        // stays raw bytes because some rows are not valid UTF-8.
        for (const ReadCase& c : kReadCases)
            QTest::newRow(c.name) << Bytes(c.file) << QString::fromUtf8(c.key) << QString::fromUtf8(c.expected);
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        putFile(file);
        // The section is fixed to START, so the rows vary the header in the file instead, such as
        // [start].
        QCOMPARE(IniFile(m_path).ReadString(QStringLiteral("START"), key, kDef), expected);
    }

    void longValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString x2047(2047, u'x');
        QTest::newRow("2047 kept") << x2047 << x2047;
        // 2048 units are stored and the last one, y, is dropped; a different final letter shows
        // that the cut is at the end.
        QTest::newRow("2048 cut") << x2047 + u'y' << x2047;
        // With its quotes the text is 2049 units long, without them 2047. Cutting before stripping
        // would leave an opening quote without a partner.
        QTest::newRow("quotes off before the cut") << u'"' + x2047 + u'"' << x2047;
        // 2051 units are stored, 2049 remain without the quotes, and the cut then removes both y.
        QTest::newRow("long quoted cut") << u'"' + x2047 + QStringLiteral("yy\"") << x2047;
        const QString pair = QString::fromUtf8("😀");
        // 2046 letters and a surrogate pair make 2048 units; stopping at 2047 would return half an
        // emoji, so the whole pair goes.
        QTest::newRow("pair not split") << QString(2046, u'x') + pair << QString(2046, u'x');
    }

    void longValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        putFile("[START]\r\na=" + stored.toUtf8() + "\r\n");
        QCOMPARE(IniFile(m_path).ReadString(QStringLiteral("START"), QStringLiteral("a"), kDef), expected);
    }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("expected");
        // Only b, A and b belong to START: a=0 comes before the header, "; c=2" is a comment, "not
        // a key" has no equals sign, and d is in [X].
        const QByteArray mixed("a=0\r\n[START]\r\nb=1\r\n; c=2\r\n\r\nnot a key\r\n  A = 3\r\nb=4\r\n[X]\r\nd=5\r\n");
        QTest::newRow("missing file") << NoFile() << "START" << QStringList{};
        // A missing section and an empty one both give an empty list, so a caller can't tell them
        // apart by ReadSection.
        QTest::newRow("missing section") << mixed << "Y" << QStringList{};
        QTest::newRow("file order, duplicates, no comments or odd lines")
            << mixed << "START" << QStringList{"b", "A", "b"};
        QTest::newRow("section in other case") << mixed << "x" << QStringList{"d"};
        QTest::newRow("empty section") << QByteArray("[START]\r\n[X]\r\nd=5\r\n") << "START" << QStringList{};
    }

    void keys()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QStringList, expected);
        putFile(file);
        QCOMPARE(IniFile(m_path).ReadSection(section), expected);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        for (const WriteCase& c : kWriteCases)
            QTest::newRow(c.name) << Bytes(c.before) << QString::fromUtf8(c.key) << QString::fromUtf8(c.value)
                                  << Bytes(c.after);
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        putFile(before);
        // WriteString must report success before the bytes are compared, so a refused write fails
        // here and not as a difference in content.
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), key, value));
        QCOMPARE(fileBytes(), after);
    }

    void writeRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("LF in value") << "START" << "a" << "x\ny";
        // A lone CR is refused like LF, not just the CR LF pair.
        QTest::newRow("CR in value") << "START" << "a" << "x\ry";
        QTest::newRow("NUL in value") << "START" << "a" << QString(QChar(u'\0'));
        QTest::newRow("equals sign in key") << "START" << "a=b" << "x";
        // The key is one blank, not an empty string: it counts as empty because blanks around a
        // key carry no meaning.
        QTest::newRow("empty key") << "START" << " " << "x";
        // The line "[a=x" would begin like a section header.
        QTest::newRow("key like a header") << "START" << "[a" << "x";
        // The line ";a=x" would be a comment, and read_data shows that such a key is never found.
        QTest::newRow("key like a comment") << "START" << ";a" << "x";
        QTest::newRow("bracket in section") << "ST]ART" << "a" << "x";
        // clang-format on
    }

    void writeRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[START]\r\na=1\r\n");
        putFile(before);
        QVERIFY(!IniFile(m_path).WriteString(section, key, value));
        QCOMPARE(fileBytes(), before);
        putFile(NoFile());
        QVERIFY(!IniFile(m_path).WriteString(section, key, value));
        // Checked by existence, because an empty file left behind would also be a fault and its
        // bytes could look the same as no file.
        QVERIFY(!QFile::exists(m_path));
    }

    // A file from the Windows version, in GBK.
    void gbkRead()
    {
        const QByteArray gbk = Gbk(QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=星际II-\r\n"));
        // Without this check a failed conversion would reach putFile as "no file".
        QVERIFY(!gbk.isEmpty());
        QVERIFY(!ValidUtf8(gbk));
        putFile(gbk);
        const IniFile ini(m_path);
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("edFileDir"), kDef),
                 QStringLiteral("D:\\图片\\"));
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("edPreText"), kDef), QStringLiteral("星际II-"));
    }

    // GBK bytes can hold "]" as the second byte of a character: the header is
    // found on the decoded text, not on the bytes.
    void gbkTrailByteIsNoBracket()
    {
        const QByteArray gbk = Gbk(QStringLiteral("[START]\r\nedPreText=乚x\r\n[乚]\r\na=1\r\n"));
        // The second byte, 5D, is the ASCII code of "]". In the bytes of [乚], 5B 81 5D 5D, a byte
        // search would stop at the third and take the lone 81 as the name.
        QVERIFY(gbk.contains("\x81\x5d"));
        putFile(gbk);
        const IniFile ini(m_path);
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("edPreText"), kDef), QStringLiteral("乚x"));
        QCOMPARE(ini.ReadSection(QStringLiteral("乚")), QStringList{QStringLiteral("a")});
    }

    // Writing into a GBK file writes GBK, so every other line keeps its bytes and
    // the file stays one encoding.
    void gbkWriteKeepsOtherLines()
    {
        // Head and tail are built once and encoded again for each expected result, so the
        // comparison covers the GBK bytes of the lines around the edited one.
        const QString head = QStringLiteral("; 注释\r\n[START]\r\nedFileDir=D:\\图片\\\r\n");
        const QString tail = QStringLiteral("\r\n[其他]\r\nedPreText=旧\r\n");
        putFile(Gbk(head + QStringLiteral("edPreText=星际II-") + tail));
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("edPreText"),
                                            QStringLiteral("新前缀")));
        QCOMPARE(fileBytes(), Gbk(head + QStringLiteral("edPreText=新前缀") + tail));
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("spPicNum"), QStringLiteral("3")));
        // The line added by this second write follows edPreText, and the edPreText of the other
        // section is still unchanged in the tail.
        QCOMPARE(fileBytes(), Gbk(head + QStringLiteral("edPreText=新前缀\r\nspPicNum=3") + tail));
    }

    // A value GBK has no code for turns the file into UTF-8, keeping every text.
    void gbkWriteBeyondGbk()
    {
        const QString text = QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=星际II-\r\n");
        putFile(Gbk(text));
        const QString smile = QString::fromUtf8("😀");
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("edPreText"), smile));
        // The directory line, GBK before, is expected as UTF-8 too; leaving its old bytes beside a
        // UTF-8 value would make it unreadable.
        QCOMPARE(fileBytes(),
                 QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=%1\r\n").arg(smile).toUtf8());
    }

    // Faults the settings-file fuzzer found: each write below once changed how
    // another line of the file reads.
    void writesKeepOtherLinesReadable()
    {
        const QString start = QStringLiteral("START");
        // The only GBK bytes stand on the line being replaced: the other GBK line
        // must still read as GBK afterwards.
        putFile("[START]\r\nedPreText=\xCB\xB5\r\nedFileDir=\xB0\xA1\r\n");
        // B0 A1 is not valid UTF-8, but it goes with this write. What is left, CB B5, is also a
        // valid UTF-8 sequence for U+02F5, so a reader that judged the encoding afresh could
        // return that character instead of 说.
        QVERIFY(IniFile(m_path).WriteString(start, QStringLiteral("edFileDir"), QStringLiteral("/x")));
        QCOMPARE(IniFile(m_path).ReadString(start, QStringLiteral("edPreText"), kDef), QStringLiteral("说"));

        // A key that begins with a byte order mark is read back.
        putFile("[START]\r\n");
        const QString bomKey = QChar(0xFEFF) + QStringLiteral("k");
        // The key stands on the second line, where U+FEFF is part of the name. Qt's decoder drops
        // a leading one by default, so decoding that line on its own would turn the key into a
        // plain k.
        QVERIFY(IniFile(m_path).WriteString(start, bomKey, QStringLiteral("1")));
        QCOMPARE(IniFile(m_path).ReadString(start, bomKey, kDef), QStringLiteral("1"));

        // A GBK lead byte ending a line survives the file's change to UTF-8.
        putFile("[START]\r\na=\xB0\r\n");
        // The emoji has no GBK code and forces the change to UTF-8. B0 is followed by CR, which
        // can't complete a GBK character, and the line end must not be swallowed with it.
        QVERIFY(IniFile(m_path).WriteString(start, QStringLiteral("b"), QString::fromUtf8("😀")));
        // The byte can't be decoded, so one replacement character is expected; the key a itself
        // must still be found.
        QCOMPARE(IniFile(m_path).ReadString(start, QStringLiteral("a"), kDef), QString(QChar(0xFFFD)));
    }

    void nothingCached()
    {
        // Built before the file is put in place and kept to the end, so each later result shows
        // whether the object looks at the disk again.
        IniFile ini(m_path);
        putFile("[START]\r\na=1\r\n");
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("a"), kDef), QStringLiteral("1"));
        putFile("[START]\r\na=2\r\n");
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("a"), kDef), QStringLiteral("2"));
        QVERIFY(ini.WriteString(QStringLiteral("START"), QStringLiteral("b"), QStringLiteral("3")));
        // Deletes the file behind the object; the next read must see an empty section, not the
        // keys from before.
        putFile(NoFile());
        QCOMPARE(ini.ReadSection(QStringLiteral("START")), QStringList{});
        QVERIFY(ini.WriteString(QStringLiteral("START"), QStringLiteral("c"), QStringLiteral("4")));
        // Only the last write is present, so a and b were not restored from memory.
        QCOMPARE(fileBytes(), QByteArray("[START]\r\nc=4\r\n"));
    }
};

// Runs the slots with a QCoreApplication and no GUI; the generated moc code must follow the class,
// which is defined in this .cpp file.
QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_public_inifile.moc"
