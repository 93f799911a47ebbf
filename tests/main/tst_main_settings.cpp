// Restoring the seven settings when the window is built, and writing each one
// the moment its control changes.
#include "WindowHarness.h"

#include "public/Settings.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStringEncoder>

namespace {

// A missing key gives "<absent>", which keeps it apart from a key stored with an empty value, such
// as "spPicNum=".
QString Stored(const char* key)
{
    return ReadSettingIfPresent(SettingsFileName(), QStringLiteral("START"), QString::fromLatin1(key),
                                QStringLiteral("<absent>"));
}

// The expected default folder ends in exactly one slash. A home of "/" already has it and is left
// alone.
QString HomeFolder()
{
    const QString home = QDir::homePath();
    return home.endsWith('/') ? home : home + '/';
}

}  // namespace

// The harness takes the bytes of a settings file, or none, and building the window runs the
// restore. Errors and corrected values are therefore already in place when a test's next line
// runs. Most checks read the file back through Stored or settingsBytes, because a control can show
// one value while the file holds another.
class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    void restore_data();
    void restore();
    void firstStartWritesOnlyStartNumber();
    void otherLinesSurvive();
    void typingWrites();
    void startNumberTypingAndLeaving();
    void volumeDragWrites();
    void readOnlyFileRefused();
    void lineBreaksCut_data();
    void lineBreaksCut();
};

void TestSettingsWindow::restore_data()
{
    QTest::addColumn<QByteArray>("file");
    // Expected: folder, prefix, pictures/s, seconds, digits, start number, volume.
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QStringList>("errors");
    // Expected stored values afterwards, key=value, for the keys that must hold them.
    QTest::addColumn<QStringList>("stored");

    const QString home = HomeFolder();
    auto file = [](const QByteArray& body) { return QByteArray("[START]\r\n") + body; };

    // The start number's minimum of 1 lies above its maximum of 0, so a stored value is moved to
    // one end or the other. Here 0 is below the minimum and shows as 1, while in the next row 7 is
    // above the maximum and shows as 0. Rows on other settings carry spStartNum=0 to keep this
    // correction out of their file.
    QTest::newRow("start number 0 stays 1, not written")
        << file("spStartNum=0\r\n") << QStringList{home, "星际II-", "1", "5", "2", "1", "1000"} << QStringList{}
        << QStringList{"spStartNum=0"};
    QTest::newRow("start number 7 becomes 0")
        << file("spStartNum=7\r\n") << QStringList{home, "星际II-", "1", "5", "2", "0", "1000"} << QStringList{}
        << QStringList{"spStartNum=0"};
    // A value outside the range is corrected in the control and in the file, so the next start
    // reads 5.
    QTest::newRow("pictures 9 clamped to 5 and written back")
        << file("spPicNum=9\r\nspStartNum=0\r\n") << QStringList{home, "星际II-", "5", "5", "2", "1", "1000"}
        << QStringList{} << QStringList{"spPicNum=5"};
    QTest::newRow("volume above range") << file("tbVol=20000\r\nspStartNum=0\r\n")
                                        << QStringList{home, "星际II-", "1", "5", "2", "1", "10000"} << QStringList{}
                                        << QStringList{"tbVol=10000"};
    QTest::newRow("all restored")
        << file(
               "edFileDir=/tmp/pics\r\nedPreText=clip-\r\nspPicNum=3\r\nspPicTime=20\r\nspNumLen=4\r\n"
               "spStartNum=0\r\ntbVol=250\r\n")
        << QStringList{"/tmp/pics", "clip-", "3", "20", "4", "1", "250"} << QStringList{} << QStringList{};
    // Settings are restored in the order of the controls column, and the first bad number ends the
    // restore. Folder, prefix and pictures are taken over. Seconds keeps 5, and the digits (4) and
    // volume (5) in the file are not reached. The start number still shows 1, its value before the
    // restore gets to it. The bad text stays in the file.
    QTest::newRow("seconds abc stops the restore")
        << file("edFileDir=/x\r\nedPreText=p\r\nspPicNum=2\r\nspPicTime=abc\r\nspNumLen=4\r\ntbVol=5\r\n")
        << QStringList{"/x", "p", "2", "5", "2", "1", "1000"} << QStringList{"'abc' is not a valid integer value."}
        << QStringList{"spPicTime=abc"};
    // A number key that is present but empty is an error and does not count as absent, so the
    // default is not quietly used and the restore ends here.
    QTest::newRow("pictures empty") << file("spPicNum=\r\n") << QStringList{home, "星际II-", "1", "5", "2", "1", "1000"}
                                    << QStringList{"'' is not a valid integer value."} << QStringList{"spPicNum="};
    // For a text setting an empty value is valid and replaces the default home folder.
    QTest::newRow("folder empty, no error")
        << file("edFileDir=\r\nspStartNum=0\r\n") << QStringList{"", "星际II-", "1", "5", "2", "1", "1000"}
        << QStringList{} << QStringList{"edFileDir="};
    // The value 4 comes first but under another section. A search that ignored sections would give
    // 4 instead of 3.
    QTest::newRow("key case ignored, other section ignored")
        << QByteArray("[other]\r\nspPicNum=4\r\n[start]\r\nSPPICNUM=3\r\nspstartnum=0\r\n")
        << QStringList{home, "星际II-", "3", "5", "2", "1", "1000"} << QStringList{} << QStringList{};
    // Blanks around a value are dropped, and so is a surrounding pair of quotes, while the blank
    // inside the quotes stays.
    QTest::newRow("blanks and quotes")
        << file("edPreText=  pre  \r\nedFileDir=\"/a b\"\r\nspNumLen= 3\r\nspStartNum=0\r\n")
        << QStringList{"/a b", "pre", "1", "5", "3", "1", "1000"} << QStringList{} << QStringList{};
    // The prefixes $, 0x and x all mark hexadecimal, so 0x1E becomes 30.
    QTest::newRow("hexadecimal numbers") << file("spPicNum=$3\r\nspPicTime=0x1E\r\nspNumLen=x4\r\nspStartNum=0\r\n")
                                         << QStringList{home, "星际II-", "3", "30", "4", "1", "1000"} << QStringList{}
                                         << QStringList{};
    QStringEncoder gbk("GBK");
    QByteArray gbkPrefix = gbk.encode(QStringLiteral("星际III-"));
    QTest::newRow("file from the Windows version, in GBK")
        << file("edPreText=" + gbkPrefix + "\r\nspStartNum=0\r\n")
        << QStringList{home, "星际III-", "1", "5", "2", "1", "1000"} << QStringList{} << QStringList{};
}

void TestSettingsWindow::restore()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, stored);

    WindowHarness h(&file);
    TFrmMain& w = *h.window;
    // The order must match the controls column, since the two lists are compared entry by entry.
    const QStringList actual = {w.edFileDir->text(),
                                w.edPreText->text(),
                                w.spPicNum->text(),
                                w.spPicTime->text(),
                                w.spNumLen->text(),
                                w.spStartNum->text(),
                                QString::number(w.tbVol->Position())};
    QCOMPARE(actual, controls);
    QCOMPARE(h.errors.texts(), errors);
    QCOMPARE(w.lstFn->count(), 0);
    // The key is the part before the first '=' and the value is everything after it, so
    // "spPicNum=" expects an empty stored value. A row with an empty list checks nothing here.
    for (const QString& pair : stored) {
        const QString key = pair.section('=', 0, 0);
        QCOMPARE(Stored(key.toLatin1().constData()), pair.section('=', 1));
    }
}

void TestSettingsWindow::firstStartWritesOnlyStartNumber()
{
    WindowHarness h;
    QCOMPARE(h.window->spStartNum->text(), QStringLiteral("0"));
    // Comparing the whole file shows that the other six settings were not written. The start
    // number is, because the restore moves it from 1 to 0 and a change in a control is stored.
    QCOMPARE(h.settingsBytes(), QByteArray("[START]\r\nspStartNum=0\r\n"));
}

// The corrected 9 is replaced on its own line, and the new key is added at the end of its section.
// Comment, foreign section, blank line, the spacing in "x = 1" and the line without '=' must come
// through byte for byte.
void TestSettingsWindow::otherLinesSurvive()
{
    const QByteArray before = "; comment\r\n[Other]\r\nx = 1\r\n\r\n[START]\r\njunk line\r\nspPicNum=9\r\n";
    WindowHarness h(&before);
    QCOMPARE(h.settingsBytes(),
             QByteArray("; comment\r\n[Other]\r\nx = 1\r\n\r\n[START]\r\njunk line\r\nspPicNum=5\r\nspStartNum=0\r\n"));
}

void TestSettingsWindow::typingWrites()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());

    QLineEdit* seconds = w.spPicTime->editor();
    seconds->setFocus();
    // Selecting the old text makes the first key replace it. Otherwise typing 1 would add to the 5
    // already there.
    seconds->selectAll();
    QTest::keyClick(seconds, Qt::Key_1);
    QCOMPARE(Stored("spPicTime"), QStringLiteral("1"));
    QTest::keyClick(seconds, Qt::Key_2);
    QCOMPARE(Stored("spPicTime"), QStringLiteral("12"));

    QLineEdit* pictures = w.spPicNum->editor();
    pictures->setFocus();
    pictures->selectAll();
    QTest::keyClick(pictures, Qt::Key_Backspace);
    QCOMPARE(pictures->text(), QString());
    // The emptied editor stays empty, but 1 is stored. An empty number in the file would stop the
    // next restore with an error, as the "pictures empty" row shows.
    QCOMPARE(Stored("spPicNum"), QStringLiteral("1"));

    QTest::keyClicks(w.edPreText, QStringLiteral("x"));
    // The expected text is read from the field, so the test does not depend on where the x was
    // inserted.
    QCOMPARE(Stored("edPreText"), w.edPreText->text());
    QVERIFY(h.errors.texts().isEmpty());
}

void TestSettingsWindow::startNumberTypingAndLeaving()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());

    QLineEdit* start = w.spStartNum->editor();
    start->setFocus();
    start->selectAll();
    QTest::keyClick(start, Qt::Key_2);
    // Both 2 and 25 lie above the maximum, yet they are stored as typed: the range is not applied
    // while the user is still typing.
    QCOMPARE(Stored("spStartNum"), QStringLiteral("2"));
    QTest::keyClick(start, Qt::Key_5);
    QCOMPARE(Stored("spStartNum"), QStringLiteral("25"));
    // Leaving the field clamps 25 to 0 (minimum 1 lies above maximum 0).
    QTest::keyClick(start, Qt::Key_Tab);
    QCOMPARE(start->text(), QStringLiteral("0"));
    QCOMPARE(Stored("spStartNum"), QStringLiteral("0"));
}

void TestSettingsWindow::volumeDragWrites()
{
    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    ui::TrackBar* vol = w.tbVol;
    vol->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(vol, Qt::Key_PageUp);
    QCOMPARE(Stored("tbVol"), QString::number(vol->Position()));
    // The volume starts at 1000, so a larger position proves that the keys moved the bar and that
    // the comparison above was not between two unchanged values.
    QVERIFY(vol->Position() > 1000);
    // Setting the same position by the program writes nothing.
    QFile::remove(SettingsFileName());
    // With the file removed, any write would create it again, so its absence shows that nothing
    // was written.
    vol->setPosition(vol->Position());
    QVERIFY(!QFile::exists(SettingsFileName()));
}

void TestSettingsWindow::readOnlyFileRefused()
{
    // A stored start number of 0 causes no write during the restore, so the file still equals
    // these bytes when it is made read-only.
    const QByteArray before = "[START]\r\nspStartNum=0\r\nspPicNum=2\r\n";
    WindowHarness h(&before);
    TFrmMain& w = *h.window;
    QFile::setPermissions(SettingsFileName(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    w.spPicNum->setValue(4);
    // The failed write is reported once and does not undo the change in the control.
    QCOMPARE(w.spPicNum->text(), QStringLiteral("4"));
    QCOMPARE(h.errors.texts(), QStringList{QStringLiteral("Unable to write to %1.").arg(SettingsFileName())});
    QCOMPARE(h.settingsBytes(), before);
    // Hidden files are counted too, so a temporary file left behind by the failed write would show
    // up.
    QCOMPARE(QDir(h.dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QFile::setPermissions(SettingsFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Two fields, two ways of entering the text and four kinds of line break make 16 rows. A break at
// the very start leaves an empty text.
void TestSettingsWindow::lineBreaksCut_data()
{
    QTest::addColumn<QString>("field");  // the field's name, which is also its key
    QTest::addColumn<bool>("paste");     // pasted over the selected text, else set by the program
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    const struct {
        const char* tag;
        const char* text;
        const char* kept;
    } texts[] = {{"LF", "a\nb", "a"}, {"CR LF", "a\r\nb", "a"}, {"leading LF", "\nb", ""}, {"CR", "a\rb", "a"}};
    for (const char* field : {"edFileDir", "edPreText"}) {
        for (bool paste : {true, false}) {
            for (const auto& t : texts) {
                QTest::addRow("%s, %s, %s", field, paste ? "pasted" : "set", t.tag)
                    << QString::fromLatin1(field) << paste << QString::fromLatin1(t.text)
                    << QString::fromLatin1(t.kept);
            }
        }
    }
}

void TestSettingsWindow::lineBreaksCut()
{
    QFETCH(QString, field);
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, kept);

    WindowHarness h;
    TFrmMain& w = *h.window;
    QVERIFY(h.showActive());
    // The object name of the field is also its settings key, so one string finds the control here
    // and the stored value below.
    QLineEdit* edit = w.findChild<QLineEdit*>(field);
    QVERIFY(edit);
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        edit->setText(text);
    }
    // The field keeps the text before the first line break, and that text is what is stored.
    QCOMPARE(edit->text(), kept);
    // For a leading break the expected value is empty, which still means a stored key, because a
    // missing one would read as "<absent>".
    QCOMPARE(Stored(field.toLatin1().constData()), kept);
    QCOMPARE(h.errors.texts(), QStringList());
    // If a break reached the file, the rest of the text would end up as a line of its own ending
    // in b.
    QVERIFY(!h.settingsBytes().contains("b\r\n"));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_main_settings.moc"
