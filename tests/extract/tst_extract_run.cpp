// `ostrevin extract` run as a program on frame-numbered clips in several containers:
// the frames, names and count of each selection, duplicates, errors, Ctrl+C.
#include "ExtractClips.h"
#include "ExtractProcess.h"

#include <signal.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The frame numbers the pictures in the folder show, in the order of their names.
QList<int> NumbersIn(const QString& folder, const QString& pattern = QStringLiteral("*"))
{
    // Name order is the order of the video only while the numbers in the names have equal width. A
    // picture that shows no number adds -1, so it breaks the comparison instead of being passed
    // over.
    QList<int> numbers;
    for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
        numbers << ExtractClips::FrameNumber(QImage(QDir(folder).filePath(name)));
    return numbers;
}

// Both ends are included: Range(212, 249) gives 38 numbers.
QList<int> Range(int first, int last)
{
    QList<int> numbers;
    for (int i = first; i <= last; ++i)
        numbers << i;
    return numbers;
}

// The summary's start for n pictures: "0 pictures written", "1 picture written", ...
QString WrittenText(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 picture written") : QStringLiteral("%1 pictures written").arg(n);
}

// A clip that cannot be made ends the whole test program through qFatal, since no row that needs
// it could say anything about extraction.
QString Clip(const QString& name)
{
    const QString path = ExtractClips::path(name);
    if (path.isEmpty())
        qFatal("clip %s cannot be made", qPrintable(name));
    return path;
}

}  // namespace

// Qt Test calls the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name without the ending, which then runs once for each row. A
// failed QVERIFY or QCOMPARE returns from the slot, so later checks may rely on earlier ones.
class TestExtractRun : public QObject {
    Q_OBJECT
private slots:
    void selections_data();
    void selections();
    void seeksGiveTheSamePictures_data();
    void seeksGiveTheSamePictures();
    void names();
    void duplicatesSkipped();
    void plainProgressAndSummary();
    void errors_data();
    void errors();
    void existingFileKeptWithoutOverwrite();
    void interruptKeepsWholePictures();
};

// Expected numbers follow from 25 frames/s: frame n is on screen from n x 40 ms until just before
// (n + 1) x 40 ms, so a time t in seconds belongs to frame floor(t x 25).
void TestExtractRun::selections_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("frames");  // the frame each picture shows, by name order

    // The whole table is repeated for each container, with the file suffix put before the row name
    // to tell which container failed.
    for (const QString& clip : ExtractClips::numbered()) {
        const QByteArray type = QFileInfo(clip).suffix().toLatin1();
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow((type + ": " + what).constData());
        };
        row("all, bmp") << clip << QStringList{"--all", "--format", "bmp"} << Range(0, 249);
        // Counting starts at frame 0, and 250 would be the sixth number, one past the last frame
        // 249, so five pictures come out.
        row("one in 50 frames") << clip << QStringList{"--every-frame", "50"} << QList<int>{0, 50, 100, 150, 200};
        // 1.0 s and 1.039 s both fall in frame 25 (1.000 to 1.040 s), and 1.04 s is the first
        // moment of frame 26. Frame 25 is written twice because it was asked for twice, and #7
        // comes first although it is given last: pictures follow the video, not the command line.
        row("at: frame edges and a number")
            << clip << QStringList{"--at", "1.0", "--at", "1.039", "--at", "1.04", "--at", "#7", "--format", "bmp"}
            << QList<int>{7, 25, 25, 26};
        // 9.96 s is the start of frame 249, the last one (249 x 0.04).
        row("at: first and last frame") << clip << QStringList{"--at", "0", "--at", "0:09.96"} << QList<int>{0, 249};
        // The steps are 1, 3 and 5 s, giving frames 25, 75 and 125; the step that falls exactly on
        // --to is still taken.
        row("every 2 s from 1 to 5") << clip << QStringList{"--every", "2", "--from", "1", "--to", "0:05"}
                                     << QList<int>{25, 75, 125};
        // Far enough in for reading to start with a seek.
        row("at: late places") << clip << QStringList{"--at", "9", "--at", "7.0", "--at", "8.999"}
                               << QList<int>{175, 224, 225};
        // Steps count from --from itself, not from whole seconds: 7.02, 8.02 and 9.02 s lie at
        // 175.5, 200.5 and 225.5 frames, so halfway through frames 175, 200 and 225.
        row("every second from 7.02") << clip << QStringList{"--every", "1", "--from", "0:07.02"}
                                      << QList<int>{175, 200, 225};
        // --to takes in the frame on screen at that time, so an end of 0 still leaves one picture.
        row("range: first frame") << clip << QStringList{"--all", "--to", "0"} << QList<int>{0};
        // 9.95 s lies inside frame 248 (9.92 to 9.96 s); a range starts with the frame on screen,
        // not with the next one to begin.
        row("range: last frames") << clip << QStringList{"--all", "--from", "9.95"} << QList<int>{248, 249};
        row("range: beyond the end") << clip << QStringList{"--all", "--from", "#248", "--to", "99"}
                                     << QList<int>{248, 249};
        // A selection that matches nothing is no error: selections() expects exit code 0 and a
        // summary of "0 pictures written" for this row too.
        row("range: from beyond the end") << clip << QStringList{"--all", "--from", "20"} << QList<int>{};
    }
}

// Checks one selection three ways: the numbers seen in the pictures, the file names and the
// summary. The numbers prove that the right frames were written, which names and count alone could
// not.
void TestExtractRun::selections()
{
    QFETCH(QString, clip);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, frames);
    QTemporaryDir out;
    const ExtractRun run = RunExtract(QStringList{Clip(clip), QStringLiteral("--out"), out.path()} + options);
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(NumbersIn(out.path()), frames);
    // Named from 1 up, four digits, in the order of the video.
    QStringList names;
    // Index 0 becomes "0001.". The extension is png unless the row asks for bmp, png being the
    // default format.
    for (qsizetype i = 0; i < frames.size(); ++i)
        names << QStringLiteral("%1.").arg(i + 1, 4, 10, QLatin1Char('0')) + (options.contains("bmp") ? "bmp" : "png");
    QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), names);
    // A frame taken twice through two --at places is not a duplicate in this count; without
    // --skip-duplicates the figure stays 0.
    QVERIFY2(run.out.startsWith(WrittenText(frames.size()) + ", 0 duplicates skipped, "), qPrintable(run.out));
}

// Selections with wide gaps between the wanted frames, or a late start, so that seeking has
// something to skip. Times turn into frames as in selections_data().
void TestExtractRun::seeksGiveTheSamePictures_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("frames");  // the frame each picture shows, by name order

    for (const QString& clip : ExtractClips::numbered()) {
        const QByteArray type = QFileInfo(clip).suffix().toLatin1();
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow((type + ": " + what).constData());
        };
        // In time order the places are 0.5, 3, 3.01, 5.5 and 9 s, at 12.5, 75, 75.25, 137.5 and
        // 225 frames: 12, 75, 75, 137 and 225. The unsorted arguments make sure that a seek does
        // not jump past an earlier place still waiting.
        row("at: sparse, out of order") << clip << QStringList{"--at", "9",    "--at", "0.5",  "--at",
                                                               "5.5",  "--at", "3.01", "--at", "3"}
                                        << QList<int>{12, 75, 75, 137, 225};
        // 12 s lies after the 10 s clip and gives no picture, yet the run still succeeds; 9.97 s
        // is inside the last frame.
        row("at: the last frame, and beyond the end")
            << clip << QStringList{"--at", "12", "--at", "2", "--at", "9.97"} << QList<int>{50, 249};
        row("all from far in") << clip << QStringList{"--all", "--from", "8.5"} << Range(212, 249);
        row("every 3 s") << clip << QStringList{"--every", "3"} << QList<int>{0, 75, 150, 225};
        // The steps are 1.3, 3.8 and 6.3 s, at 32.5, 95 and 157.5 frames; the next, 8.8 s, lies
        // past --to.
        row("every 2.5 s from 1.3 to 8") << clip << QStringList{"--every", "2.5", "--from", "1.3", "--to", "8"}
                                         << QList<int>{32, 95, 157};
        // Counting starts at the first frame of the range, 7 s x 25 = 175, so a seek to that place
        // must not upset which frames are the tenth ones.
        row("one in 10 frames from 7 s") << clip << QStringList{"--every-frame", "10", "--from", "7"}
                                         << QList<int>{175, 185, 195, 205, 215, 225, 235, 245};
    }
}

void TestExtractRun::seeksGiveTheSamePictures()
{
    // Seeks over every gap of half a second or more, against reading every frame: the
    // same frames, byte for byte. The reader's log tells whether it sought.
    QFETCH(QString, clip);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, frames);
    // Runs the row's selection with a given seek gap in seconds, or "off" for none. The logging
    // rule turns on the reader's debug lines on standard error, where the jumps are counted.
    const auto run = [&](const QString& gap, const QString& folder) {
        QProcessEnvironment environment = HeadlessEnvironment();
        environment.insert("OSTREVIN_EXTRACT_SEEK_GAP", gap);
        environment.insert("QT_LOGGING_RULES", "ostrevin.media.debug=true");
        return RunExtract(QStringList{Clip(clip), "--out", folder, "--format", "bmp"} + options, {}, 120'000,
                          environment);
    };
    QTemporaryDir sought;
    QTemporaryDir through;
    const ExtractRun seeking = run("0.5", sought.path());
    QVERIFY2(!seeking.crashed, qPrintable(seeking.err));
    QCOMPARE(seeking.exitCode, 0);
    const ExtractRun reading = run("off", through.path());
    QCOMPARE(reading.exitCode, 0);
    // Makes sure the second run really is the reference: had it jumped as well, equal files would
    // say nothing about seeking.
    QVERIFY(!reading.err.contains("reader: jump"));

    // Only the pictures of the seeking run are read for their numbers. The byte comparison below
    // carries the result over to the other run, and also catches a picture with the right number
    // but damaged content.
    QCOMPARE(NumbersIn(sought.path()), frames);
    const QStringList names = QDir(sought.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(QDir(through.path()).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        QFile a(QDir(sought.path()).filePath(name));
        QFile b(QDir(through.path()).filePath(name));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
    }
    // A place after the end is reported the same way.
    QCOMPARE(seeking.err.contains("--at 12: after the end"), reading.err.contains("--at 12: after the end"));

    // MP4 and MKV know their length at once and seek; RealMedia files without an index
    // are read through. Program streams learn their length on the way: they may or may not.
    const int jumps = static_cast<int>(seeking.err.count("reader: jump to"));
    if (clip.endsWith(".mp4") || clip.endsWith(".mkv"))
        QVERIFY2(jumps > 0, qPrintable(seeking.err));
    if (clip.endsWith(".rm"))
        QCOMPARE(jumps, 0);
}

// Frames 0, 100 and 200 are numbered 98, 99 and 100. --digits is a least width, so the third name
// grows to three digits.
void TestExtractRun::names()
{
    // Run from the folder itself (the default output folder), with the naming options.
    QTemporaryDir out;
    const ExtractRun run = RunExtract({Clip("extract-numbered.mkv"), "--every-frame", "100", "--prefix", "星际-",
                                       "--digits", "2", "--start", "98", "--format", "jpg"},
                                      out.path());
    QCOMPARE(run.exitCode, 0);
    // By name "100" sorts before "98", so the list is not in the order of the video; the pictures
    // are therefore looked up one by one below.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"星际-100.jpg", "星际-98.jpg", "星际-99.jpg"}));
    QCOMPARE(NumbersIn(out.path(), "星际-98.jpg"), QList<int>{0});
    QCOMPARE(NumbersIn(out.path(), "星际-99.jpg"), QList<int>{100});
    QCOMPARE(NumbersIn(out.path(), "星际-100.jpg"), QList<int>{200});
}

void TestExtractRun::duplicatesSkipped()
{
    // Each number is held for 5 frames: one picture per number, the held frames skipped.
    QTemporaryDir out;
    const ExtractRun run = RunExtract({Clip("extract-held.mkv"), "--all", "--skip-duplicates", "--out", out.path()});
    QCOMPARE(run.exitCode, 0);
    // 250 frames / 5 per number = 50 pictures, 0 to 49, and the other 200 are counted as skipped.
    QCOMPARE(NumbersIn(out.path()), Range(0, 49));
    QVERIFY2(run.out.startsWith("50 pictures written, 200 duplicates skipped, "), qPrintable(run.out));

    // Without the option every frame is written.
    QTemporaryDir all;
    // A step of one frame takes the same frames as --all, so the held frames all come out: 250
    // files.
    QCOMPARE(RunExtract({Clip("extract-held.mkv"), "--every-frame", "1", "--out", all.path()}).exitCode, 0);
    QCOMPARE(QDir(all.path()).entryList(QDir::Files).size(), 250);
}

void TestExtractRun::plainProgressAndSummary()
{
    // Standard error is no terminal here: plain lines by tenths, up to 100 %.
    QTemporaryDir out;
    const ExtractRun run = RunExtract({Clip("extract-numbered.mp4"), "--all", "--out", out.path()});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith("ostrevin: 100 % (250 pictures"), qPrintable(run.err));
    // Starting from 0 means a "0 %" line would fail too: the first figure must be at least 10.
    // Each later one must be higher, so no tenth is reported twice.
    int last = 0;
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(u'\r'), qPrintable(line));
        // The second word of the line, "100" in "ostrevin: 100 % (250 pictures". A word that is no
        // number turns into 0 and fails the next check, so no other message may appear on standard
        // error.
        const int percent = line.section(u' ', 1, 1).toInt();
        QVERIFY2(percent > last && percent % 10 == 0, qPrintable(run.err));
        last = percent;
    }
    // Standard output holds the one-line summary alone; progress goes to standard error, which
    // keeps the two apart for scripts.
    QCOMPARE(run.out.count(u'\n'), 1);
}

// Status 1 stands for a run that failed on its files, 2 for a command line that was refused. The
// placeholders may appear in both arguments and expected text, since the real paths are known only
// once errors() has made its folder.
void TestExtractRun::errors_data()
{
    QTest::addColumn<QStringList>("arguments");  // %out: the output folder, %garbage: a file of no media
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");  // the start of standard error

    QTest::newRow("missing file") << QStringList{"%out/none.mkv", "--all", "--out", "%out"} << 1
                                  << "ostrevin: %out/none.mkv: no such file\n";
    QTest::newRow("unplayable file") << QStringList{"%garbage", "--all", "--out", "%out"} << 1
                                     << "ostrevin: %garbage: cannot be played\n";
    // The output folder is not created on demand. The message names the first picture, so the
    // failure shows up when that file is to be written.
    QTest::newRow("folder missing")
        << QStringList{"%clip", "--all", "--out", "%out/gone"} << 1
        << "ostrevin: Cannot create file \"%out/gone/0001.png\". No such file or directory\n";
    QTest::newRow("folder is a file") << QStringList{"%clip", "--all", "--out", "%garbage"} << 1
                                      << "ostrevin: Cannot create file \"%garbage/0001.png\". Not a directory\n";
    // This row checks the hint on the second line as well; the others that end with status 2
    // compare the first line or its start.
    QTest::newRow("bad value") << QStringList{"%clip", "--every-frame", "0"} << 2
                               << "ostrevin extract: invalid value '0' for --every-frame\n"
                                  "Try 'ostrevin extract --help' for more information.\n";
    QTest::newRow("bad time") << QStringList{"%clip", "--at", "1:75"} << 2
                              << "ostrevin extract: invalid value '1:75' for --at\n";
    QTest::newRow("no selection") << QStringList{"%clip"} << 2 << "ostrevin extract: choose the pictures";
    QTest::newRow("unknown option") << QStringList{"%clip", "--all", "-x"} << 2
                                    << "ostrevin extract: unrecognised option '-x'\n";
}

void TestExtractRun::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    QTemporaryDir out;
    const QString garbage = out.filePath("garbage.mkv");
    {
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A fixed pattern instead of random bytes, so each run sees the same file: the values
        // begin 13, 151, 38 and repeat after 251 bytes. The block around it closes the file, so
        // the contents are on disk before the program opens it.
        QByteArray bytes(64 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
        file.write(bytes);
    }
    const QString clip = Clip("extract-numbered.mkv");
    // Takes its text by value because replace() changes the string in place; the expected error in
    // the row stays as it was.
    const auto fill = [&](QString text) {
        return text.replace("%out", out.path()).replace("%garbage", garbage).replace("%clip", clip);
    };
    for (QString& argument : arguments)
        argument = fill(argument);
    const ExtractRun run = RunExtract(arguments);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, status);
    QVERIFY2(run.err.startsWith(fill(error)), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // A failed run leaves nothing behind, hidden files included: only the garbage file made above
    // may be in the folder.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"garbage.mkv"});
}

void TestExtractRun::existingFileKeptWithoutOverwrite()
{
    QTemporaryDir out;
    const QString clip = Clip("extract-numbered.mkv");
    // A picture the run would write as its third: nothing is written, the file stays.
    QFile existing(out.filePath("0003.png"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    // One in 10 of 250 frames gives 25 pictures, 0001.png to 0025.png. The clash is at the third,
    // so a program that looked only when it got there would already have left 0001.png and
    // 0002.png; the listing below rules that out.
    const ExtractRun refused = RunExtract({clip, "--every-frame", "10", "--out", out.path()});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err,
             QStringLiteral("ostrevin: \"%1\" exists (use --overwrite to replace it)\n").arg(out.filePath("0003.png")));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"0003.png"});
    QFile kept(out.filePath("0003.png"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    kept.close();

    // A name the run does not use does not stop it: --start 4 writes from 0004.png.
    QCOMPARE(RunExtract({clip, "--at", "#5", "--start", "4", "--out", out.path()}).exitCode, 0);
    QCOMPARE(NumbersIn(out.path(), "0004.png"), QList<int>{5});

    // With --overwrite the picture replaces it.
    const ExtractRun replaced = RunExtract({clip, "--every-frame", "10", "--overwrite", "--out", out.path()});
    QCOMPARE(replaced.exitCode, 0);
    // The third picture of one in 10 frames is frame 20, so a readable 20 shows that the text
    // "mine" is gone.
    QCOMPARE(NumbersIn(out.path(), "0003.png"), QList<int>{20});
    // 0003.png and 0004.png from before are among the 25 names and are replaced, so the total is
    // 25, not 27.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 25);
}

void TestExtractRun::interruptKeepsWholePictures()
{
    const QString clip = Clip("extract-720p.mkv");
    QTemporaryDir out;
    QProcess process;
    // RunExtract would block until the end, so the process is started here and kept at hand for
    // the signal.
    StartExtract(process, {clip, "--all", "--format", "png", "--out", out.path()});
    QVERIFY(process.waitForStarted());
    // Interrupted once pictures are being written.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(out.path()).entryList({"*.png"}, QDir::Files).size() >= 20, 60'000);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30'000));
    // The program must catch the signal and leave by itself. If SIGINT killed it, the status would
    // be CrashExit; 130 is the shell's usual code for an interrupted command, 128 + 2.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);

    // Every picture there is whole and readable; no temporary file is left.
    const QStringList all = QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The same folder listed again, visible PNG files only. Equal lists mean that no file with
    // another extension and no hidden one remains.
    const QStringList pictures = QDir(out.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
    QCOMPARE(all, pictures);
    // The clip has 30 s x 30 = 900 frames; fewer pictures show that the run was stopped before its
    // end and did not simply finish first.
    QVERIFY(pictures.size() < 900);
    for (const QString& name : pictures) {
        // A file that cannot be decoded gives a null image of size 0 x 0, so the size check covers
        // that case too.
        const QImage picture(out.filePath(name));
        QVERIFY2(picture.size() == QSize(1280, 720), qPrintable(name));
    }
    const QString summary = QString::fromLocal8Bit(process.readAllStandardOutput());
    // The count in the summary has to match the files on disk even after an interruption.
    QVERIFY2(summary.startsWith(WrittenText(pictures.size())), qPrintable(summary));
}

// Uses a QCoreApplication, so the test itself needs no display either; reading QImage files works
// without a GUI application.
QTEST_GUILESS_MAIN(TestExtractRun)
#include "tst_extract_run.moc"
