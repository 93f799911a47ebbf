// Profile semantics of IniFile: each row is the file's bytes before, one
// operation, and the result or the file's bytes after.

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Exercises IniFile on a real file in a temporary directory: a test puts exact bytes at one shared
// path, runs ReadString, ReadSection or WriteString, and compares the returned text or the bytes
// left on disk. Slots ending in _data build the Qt Test tables whose rows the slot of the matching
// name then fetches, one row per run; the GBK and caching tests carry their own input. Because the
// path is shared, a test has to put its own bytes there before it uses the file. The path itself
// is set in initTestCase, which Qt Test runs ahead of the other slots.
const QString kDef = QStringLiteral("<default>");

// A null QByteArray stands for "no file".
QByteArray NoFile() { return QByteArray(); }

// A failed conversion gives a null array, and putFile takes that for "no file". A test that needs
// GBK input should therefore check the result, as gbkRead does.
QByteArray Gbk(const QString& text)
{
    QStringEncoder gbk("GBK");
    // encode() returns a lazy object; the conversion runs when it is turned into a QByteArray.
    // Declaring this as auto would leave hasError() below with nothing to report.
    QByteArray bytes = gbk.encode(text);
    return gbk.hasError() ? QByteArray() : bytes;
}

bool ValidUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The text is not used, but assigning it makes the decoder run and sets the error state read
    // on the next line.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

class IniFileTest : public QObject {
    Q_OBJECT

private:
    // Deletes the directory and what is in it when the test object is destroyed, so no test has to
    // clean up.
    QTemporaryDir m_dir;
    QString m_path;

    // A null array leaves no file at all, while QByteArray("") goes on to create a file of 0
    // bytes. A failed check in here returns from this helper only: Qt Test records the failure,
    // but the calling test runs on.
    void putFile(const QByteArray& bytes)
    {
        // The result is ignored because there may be nothing to remove, as on the first call.
        QFile::remove(m_path);
        if (bytes.isNull())
            return;
        // The local QFile closes at the end of the function, so the bytes are on disk before the
        // caller lets IniFile open the path.
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // A file that can't be opened gives a null array, which compares equal to an empty one.
    // Absence must be checked with QFile::exists, as writeRefused does.
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The Chinese name makes each test also depend on IniFile opening a path outside ASCII.
        m_path = m_dir.filePath(QStringLiteral("参数设置.INI"));
    }

    void read_data()
    {
        // Qt Test streams a plain literal into a row as a QString. Cells of this column must
        // therefore be spelled QByteArray(...), or the type would not match the column.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // kDef as the expected result means that the key was not found; "empty value" below
        // expects "", which is a key found with nothing after the equals sign.
        QTest::newRow("missing file") << NoFile() << "a" << kDef;
        QTest::newRow("empty file") << QByteArray("") << "a" << kDef;
        QTest::newRow("plain") << QByteArray("[START]\r\na=1\r\n") << "a" << "1";
        QTest::newRow("key in other case") << QByteArray("[START]\r\nSPPICNUM=9\r\n") << "spPicNum" << "9";
        QTest::newRow("section in other case") << QByteArray("[start]\r\na=1\r\n") << "a" << "1";
        QTest::newRow("only in other section") << QByteArray("[OTHER]\r\na=1\r\n[START]\r\nb=2\r\n") << "a" << kDef;
        QTest::newRow("before any section") << QByteArray("a=1\r\n[START]\r\n") << "a" << kDef;
        QTest::newRow("first of two keys") << QByteArray("[START]\r\na=1\r\nA=2\r\n") << "a" << "1";
        // Only the first [START] is searched. The key a stands in the second one, so the default
        // comes back although the file holds a=2.
        QTest::newRow("first of two sections") << QByteArray("[START]\r\nb=1\r\n[START]\r\na=2\r\n") << "a" << kDef;
        QTest::newRow("blanks around") << QByteArray("[START]\r\n  a \t=   x y \t\r\n") << "a" << "x y";
        QTest::newRow("first equals sign") << QByteArray("[START]\r\na=b=c\r\n") << "a" << "b=c";
        // Blanks outside the quotes go first, then one pair of quotes, and what was inside stays:
        // = "  x " gives two blanks, x, one blank.
        QTest::newRow("double quotes") << QByteArray("[START]\r\na= \"  x \" \r\n") << "a" << "  x ";
        QTest::newRow("single quotes") << QByteArray("[START]\r\na='x'\r\n") << "a" << "x";
        QTest::newRow("one pair only") << QByteArray("[START]\r\na=\"\"x\"\"\r\n") << "a" << "\"x\"";
        QTest::newRow("quotes not matching") << QByteArray("[START]\r\na=\"x'\r\n") << "a" << "\"x'";
        // One character can't be both the opening and the closing quote, so stripping needs a
        // length of at least 2.
        QTest::newRow("lone quote") << QByteArray("[START]\r\na=\"\r\n") << "a" << "\"";
        QTest::newRow("quote at one end") << QByteArray("[START]\r\na=\"x\r\n") << "a" << "\"x";
        QTest::newRow("empty quotes") << QByteArray("[START]\r\na=\"\"\r\n") << "a" << "";
        QTest::newRow("empty value") << QByteArray("[START]\r\na=\r\n") << "a" << "";
        QTest::newRow("LF line ends") << QByteArray("[START]\na=1\nb=2\n") << "b" << "2";
        QTest::newRow("no final line end") << QByteArray("[START]\r\na=1") << "a" << "1";
        // The section name is the trimmed text between the brackets, and what follows the closing
        // bracket is ignored.
        QTest::newRow("header with blanks and tail")
            << QByteArray("  [ START ] tail\r\na=1\r\n") << "a" << "1";
        QTest::newRow("broken header does not end the section")
            << QByteArray("[START]\r\n[broken\r\na=1\r\n") << "a" << "1";
        QTest::newRow("comment is no key") << QByteArray("[START]\r\n;a=1\r\n") << ";a" << kDef;
        // Only blanks and tabs are stripped from a value. QString::trimmed() would also remove
        // U+3000 and fail this row.
        QTest::newRow("ideographic space kept")
            << QString::fromUtf8("[START]\r\na=\u3000x\u3000\r\n").toUtf8() << "a" << QString::fromUtf8("\u3000x\u3000");
        // If the mark were left on the first line, that line would not begin with "[" and the
        // section would be missed.
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF[START]\r\na=1\r\n") << "a" << "1";
        QTest::newRow("UTF-8 text") << QByteArray("[START]\r\nedPreText=星际II-\r\n") << "edPreText" << "星际II-";
        QTest::newRow("Chinese key name") << QByteArray("[START]\r\n前缀=x\r\n") << "前缀" << "x";
        // Bytes that are not valid UTF-8 on one line must not stop a later key from being read.
        QTest::newRow("undecodable bytes on another line")
            << QByteArray("[START]\r\nedPreText=\x81\x20\xff\r\nspPicNum=3\r\n") << "spPicNum" << "3";
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        putFile(file);
        QCOMPARE(IniFile(m_path).ReadString(QStringLiteral("START"), key, kDef), expected);
    }

    void longValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString x2047(2047, u'x');
        // The limit is 2047 UTF-16 units, and a value of just that length is returned whole.
        QTest::newRow("2047 kept") << x2047 << x2047;
        QTest::newRow("2048 cut") << x2047 + u'y' << x2047;
        // The stored text has 2049 units. Stripping first leaves exactly 2047; cutting first would
        // lose the closing quote and leave the opening one in the result.
        QTest::newRow("quotes off before the cut") << u'"' + x2047 + u'"' << x2047;
        QTest::newRow("long quoted cut") << u'"' + x2047 + QStringLiteral("yy\"") << x2047;
        const QString pair = QString::fromUtf8("😀");
        // The emoji takes two UTF-16 units, so the value has 2048. A cut at 2047 would keep half
        // of the pair, so the result ends at 2046.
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
        // Packs the cases ReadSection must tell apart into one file: a key before the first
        // header, a comment, a blank line, a line without "=", a key with blanks around it, a
        // repeated key and a following section.
        const QByteArray mixed("a=0\r\n[START]\r\nb=1\r\n; c=2\r\n\r\nnot a key\r\n  A = 3\r\nb=4\r\n[X]\r\nd=5\r\n");
        QTest::newRow("missing file") << NoFile() << "START" << QStringList{};
        QTest::newRow("missing section") << mixed << "Y" << QStringList{};
        // "  A = 3" is listed as A, trimmed but in its own case, and b appears twice because
        // duplicates are not merged.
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

        QTest::newRow("missing file") << NoFile() << "spStartNum" << "0" << QByteArray("[START]\r\nspStartNum=0\r\n");
        QTest::newRow("empty file") << QByteArray("") << "spStartNum" << "0" << QByteArray("[START]\r\nspStartNum=0\r\n");
        QTest::newRow("replace in place, neighbours kept")
            << QByteArray("; top\r\n[START]\r\na=1\r\nb=2\r\n\r\n[X]\r\nb=9\r\n") << "b" << "7"
            << QByteArray("; top\r\n[START]\r\na=1\r\nb=7\r\n\r\n[X]\r\nb=9\r\n");
        // The line is rebuilt from the key as the file spells it and the new value, so "  SPPICNUM
        // = 9 " becomes "SPPICNUM=5" even though the caller asked for spPicNum.
        QTest::newRow("replace keeps the key's spelling, drops blanks")
            << QByteArray("[START]\r\n  SPPICNUM = 9 \r\n") << "spPicNum" << "5" << QByteArray("[START]\r\nSPPICNUM=5\r\n");
        // Only the rewritten line gets CR LF; the others keep their LF, which leaves the file with
        // mixed line ends.
        QTest::newRow("replace in a LF file") << QByteArray("[START]\nx=1\na=1\nb=2\n") << "a" << "3"
                                              << QByteArray("[START]\nx=1\na=3\r\nb=2\n");
        QTest::newRow("replace last line without line end")
            << QByteArray("[START]\r\na=1") << "a" << "2" << QByteArray("[START]\r\na=2\r\n");
        QTest::newRow("replace the first of two")
            << QByteArray("[START]\r\na=1\r\na=2\r\n") << "A" << "3" << QByteArray("[START]\r\na=3\r\na=2\r\n");
        QTest::newRow("replace with empty") << QByteArray("[START]\r\na=1\r\n") << "a" << ""
                                            << QByteArray("[START]\r\na=\r\n");
        // The insertion point is after the last key line, not at the end of the section, so the
        // blank line and the comment above [X] stay next to [X].
        QTest::newRow("new key after the last key line")
            << QByteArray("[START]\r\na=1\r\n\r\n; about X\r\n[X]\r\nb=2\r\n") << "c" << "3"
            << QByteArray("[START]\r\na=1\r\nc=3\r\n\r\n; about X\r\n[X]\r\nb=2\r\n");
        QTest::newRow("new key in a section without keys")
            << QByteArray("[START]\r\n\r\n[X]\r\n") << "c" << "3" << QByteArray("[START]\r\nc=3\r\n\r\n[X]\r\n");
        QTest::newRow("new key after a last line without line end")
            << QByteArray("[START]\r\na=1") << "c" << "3" << QByteArray("[START]\r\na=1\r\nc=3\r\n");
        QTest::newRow("new key after a header without line end")
            << QByteArray("[START]") << "c" << "3" << QByteArray("[START]\r\nc=3\r\n");
        // The broken header is neither a section end nor a key line, so c=3 goes in after a=1 and
        // before it.
        QTest::newRow("new key, broken header stays")
            << QByteArray("[START]\r\na=1\r\n[broken\r\n") << "c" << "3"
            << QByteArray("[START]\r\na=1\r\nc=3\r\n[broken\r\n");
        QTest::newRow("section in other case keeps its spelling")
            << QByteArray("[start]\r\n") << "c" << "3" << QByteArray("[start]\r\nc=3\r\n");
        QTest::newRow("missing section appended")
            << QByteArray("[X]\r\nc=1\r\n") << "c" << "3" << QByteArray("[X]\r\nc=1\r\n[START]\r\nc=3\r\n");
        // The unfinished last line must be ended first, or the new header would be glued on as
        // "c=1[START]".
        QTest::newRow("missing section after a last line without line end")
            << QByteArray("[X]\r\nc=1") << "c" << "3" << QByteArray("[X]\r\nc=1\r\n[START]\r\nc=3\r\n");
        QTest::newRow("key before any section is not the section's")
            << QByteArray("c=1\r\n[START]\r\n") << "c" << "3" << QByteArray("c=1\r\n[START]\r\nc=3\r\n");
        // Writing adds and strips nothing, so the value need not read back the same: by the
        // quoting rows of read_data, this one would read as q.
        QTest::newRow("value as given") << QByteArray("[START]\r\n") << "c" << " \"q\" "
                                        << QByteArray("[START]\r\nc= \"q\" \r\n");
        QTest::newRow("UTF-8 value") << QByteArray("[START]\r\n") << "edPreText" << "星际II-"
                                     << QByteArray("[START]\r\nedPreText=星际II-\r\n");
        QTest::newRow("byte order mark kept")
            << QByteArray("\xEF\xBB\xBF[START]\r\na=1\r\n") << "a" << "2" << QByteArray("\xEF\xBB\xBF[START]\r\na=2\r\n");
        // Decoding and re-encoding the whole file would turn these bytes into replacement
        // characters; comparing the full file catches that.
        QTest::newRow("undecodable line kept byte for byte")
            << QByteArray("[START]\r\n\xff\xfe\x81 junk\r\na=1\r\n") << "a" << "2"
            << QByteArray("[START]\r\n\xff\xfe\x81 junk\r\na=2\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        putFile(before);
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), key, value));
        QCOMPARE(fileBytes(), after);
    }

    void writeRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written out, this value would break the line in two and leave "y" as a line of its own.
        QTest::newRow("LF in value") << "START" << "a" << "x\ny";
        QTest::newRow("CR in value") << "START" << "a" << "x\ry";
        // Built from a QChar because a literal would end at the NUL and arrive as an empty value,
        // which is allowed.
        QTest::newRow("NUL in value") << "START" << "a" << QString(QChar(u'\0'));
        // The line would be a=b=x, which reads back as key a with the value b=x.
        QTest::newRow("equals sign in key") << "START" << "a=b" << "x";
        QTest::newRow("empty key") << "START" << " " << "x";
        QTest::newRow("key like a header") << "START" << "[a" << "x";
        QTest::newRow("key like a comment") << "START" << ";a" << "x";
        // The header would be [ST]ART], which reads as section ST with a tail.
        QTest::newRow("bracket in section") << "ST]ART" << "a" << "x";
    }

    // Each refusal is tried twice: an existing file must keep its bytes, and a missing file must
    // not be created.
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
        QVERIFY(!QFile::exists(m_path));
    }

    // A file from the Windows version, in GBK.
    void gbkRead()
    {
        const QByteArray gbk = Gbk(QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=星际II-\r\n"));
        // Stops the test when the conversion failed; putFile would otherwise write no file and the
        // reads below would fail with a misleading default.
        QVERIFY(!gbk.isEmpty());
        // Makes sure the input can't pass as UTF-8, so the right text below can only come from
        // decoding it as GBK.
        QVERIFY(!ValidUtf8(gbk));
        putFile(gbk);
        const IniFile ini(m_path);
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("edFileDir"), kDef), QStringLiteral("D:\\图片\\"));
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("edPreText"), kDef), QStringLiteral("星际II-"));
    }

    // GBK bytes can hold "]" as the second byte of a character: the header is
    // found on the decoded text, not on the bytes.
    void gbkTrailByteIsNoBracket()
    {
        const QByteArray gbk = Gbk(QStringLiteral("[START]\r\nedPreText=乚x\r\n[乚]\r\na=1\r\n"));
        // Confirms the premise: the character is 81 5D, and 5D is "]" in ASCII. A search on the
        // bytes would end the header [乚] after 81, one byte early.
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
        const QString head = QStringLiteral("; 注释\r\n[START]\r\nedFileDir=D:\\图片\\\r\n");
        // Starts with the line end of the edited line, and holds a second edPreText in another
        // section that must keep its value.
        const QString tail = QStringLiteral("\r\n[其他]\r\nedPreText=旧\r\n");
        putFile(Gbk(head + QStringLiteral("edPreText=星际II-") + tail));
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("edPreText"), QStringLiteral("新前缀")));
        QCOMPARE(fileBytes(), Gbk(head + QStringLiteral("edPreText=新前缀") + tail));
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("spPicNum"), QStringLiteral("3")));
        // The expected text includes the first write too; the new key lands after edPreText, the
        // last key line of [START].
        QCOMPARE(fileBytes(), Gbk(head + QStringLiteral("edPreText=新前缀\r\nspPicNum=3") + tail));
    }

    // A value GBK has no code for turns the file into UTF-8, keeping every text.
    void gbkWriteBeyondGbk()
    {
        const QString text = QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=星际II-\r\n");
        putFile(Gbk(text));
        const QString smile = QString::fromUtf8("😀");
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("edPreText"), smile));
        // The untouched path must now be UTF-8 as well, since one file can't mix encodings. No
        // byte order mark is expected in front.
        QCOMPARE(fileBytes(), QStringLiteral("[START]\r\nedFileDir=D:\\图片\\\r\nedPreText=%1\r\n").arg(smile).toUtf8());
    }

    void nothingCached()
    {
        // One object is kept through the whole test while the file changes behind it, unlike the
        // other write tests, which build a new one per call.
        IniFile ini(m_path);
        putFile("[START]\r\na=1\r\n");
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("a"), kDef), QStringLiteral("1"));
        putFile("[START]\r\na=2\r\n");
        QCOMPARE(ini.ReadString(QStringLiteral("START"), QStringLiteral("a"), kDef), QStringLiteral("2"));
        QVERIFY(ini.WriteString(QStringLiteral("START"), QStringLiteral("b"), QStringLiteral("3")));
        putFile(NoFile());
        QCOMPARE(ini.ReadSection(QStringLiteral("START")), QStringList{});
        QVERIFY(ini.WriteString(QStringLiteral("START"), QStringLiteral("c"), QStringLiteral("4")));
        // Neither a=2 nor b=3 comes back: the write started from the missing file, not from
        // remembered contents.
        QCOMPARE(fileBytes(), QByteArray("[START]\r\nc=4\r\n"));
    }
};

// Needs no display, since it creates a QCoreApplication. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_inifile.moc"
