// The command line: the parser's answer for each kind of argument list, and the real
// executable's streams and exit status for them.
#include "app/CommandLine.h"

#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Action = CommandLine::Action;

// QtTest keeps table cells by meta-type, so this declaration is what lets parse_data() store an
// Action in a column and parse() fetch it again.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// The parser takes the working folder as a parameter, so the expected paths do not depend on where
// the test runs. Its non-ASCII name puts Chinese text into each path resolved against it.
const QString kWork = QStringLiteral("/home/ana/视频");

// Runs a copy of the executable in its own folder (so no settings file lands in the
// build folder), offscreen, with HOME in that folder too.
class Program {
public:
    // A constructor cannot end a test with QVERIFY, so the result of the copy is left unread here.
    // Each test asks valid() first, which is false when the copy is missing or not executable.
    Program()
    {
        m_exe = m_dir.filePath(QStringLiteral("ostrevin"));
        QFile::copy(QStringLiteral(OSTREVIN_EXECUTABLE), m_exe);
    }
    bool valid() const { return m_dir.isValid() && QFileInfo(m_exe).isExecutable(); }
    QString dir() const { return m_dir.path(); }

    // The child gets the test's own environment with a few changes, and its own working folder.
    // Neither touches the test process, so runs do not influence each other.
    void start(const QStringList& arguments, const QString& workingDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        // XDG_CONFIG_HOME would take precedence over HOME for settings, and they would then land
        // outside the temporary folder.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir);
        process.start(m_exe, arguments);
    }
    // Runs to the end (generous bound for a hang); false when it did not end.
    bool run(const QStringList& arguments, const QString& workingDir)
    {
        start(arguments, workingDir);
        // False also when the program cannot be started or crashes. A nonzero exit status still
        // counts as a normal end, so callers check exitCode() themselves.
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    }
    // Reading drains the buffer: a second call returns only what has arrived since. Tests that
    // need the text twice keep it in a variable.
    QString out() { return QString::fromUtf8(process.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(process.readAllStandardError()); }

    QProcess process;

private:
    // Removed with everything in it when the Program goes, including the fixtures that tests copy
    // there.
    QTemporaryDir m_dir;
    QString m_exe;
};

// The lines of a stream that come from the program itself (Qt and the sound library
// may add their own warnings, which start otherwise).
QStringList OwnLines(const QString& text)
{
    QStringList own;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("ostrevin:")))
            own.append(line);
    return own;
}

}  // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. Only parse() calls the parser directly; the others start the executable.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpAndVersion_data();
    void helpAndVersion();
    void unknownOptionPrintsUsageAndExits2();
    void firstFrameOfAFile_data();
    void firstFrameOfAFile();
    void unplayableFileIsNamedOnStandardError_data();
    void unplayableFileIsNamedOnStandardError();
    void missingFileLeavesTheWindowRunning();
};

// An empty file cell means that no file is expected, and an empty error cell that there must be no
// error text at all. A non-empty error cell need only occur somewhere in the message.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("file");  // empty: none
    QTest::addColumn<bool>("firstFrame");
    QTest::addColumn<QString>("error");  // a part of the error text

    // The defaults describe a run with no file and no error, so a row names only what differs. The
    // values must be streamed in the order in which the columns were added.
    const auto row = [](const char* name, QStringList arguments, Action action, QString file = {},
                        bool firstFrame = false, QString error = {}) {
        QTest::newRow(name) << arguments << action << file << firstFrame << error;
    };
    row("no argument", {}, Action::Run);
    row("a file", {"/srv/clip.mkv"}, Action::Run, "/srv/clip.mkv");
    row("a Chinese file name", {"/srv/星际 争霸.MPG"}, Action::Run, "/srv/星际 争霸.MPG");
    row("a relative path", {"clip.avi"}, Action::Run, kWork + "/clip.avi");
    // The expected path is joined and then cleaned: ".." removes the last folder of the working
    // folder, and "." disappears.
    row("a relative path upwards", {"../片/./clip.avi"}, Action::Run, "/home/ana/片/clip.avi");
    // The parser does not judge whether a file exists; the started program reports that, as the
    // tests with a missing file check.
    row("a missing file is still handed on", {"/nowhere/gone.mkv"}, Action::Run, "/nowhere/gone.mkv");
    // The escapes are UTF-8 bytes: %E6%98%9F is the one character 星, and %20 is a space.
    row("a file: URL", {"file:///srv/%E6%98%9F%20a.mkv"}, Action::Run, "/srv/星 a.mkv");
    row("a name that starts with a dash, after --", {"--", "-x.mkv"}, Action::Run, kWork + "/-x.mkv");
    row("--help", {"--help"}, Action::Help);
    row("-h", {"-h"}, Action::Help);
    row("--help wins over a file", {"/srv/a.mkv", "--help"}, Action::Help);
    row("--version", {"--version"}, Action::Version);
    row("--first-frame with a file", {"--first-frame", "a.mkv"}, Action::Run, kWork + "/a.mkv", true);
    // "offscreen" must be consumed as the value of -platform. Taken for a file, it would stand
    // beside a.mkv and give the "one FILE" error. -style=Fusion carries its value within the same
    // argument.
    row("Qt's own options pass", {"-platform", "offscreen", "-style=Fusion", "--reverse", "a.mkv"}, Action::Run,
        kWork + "/a.mkv");
    row("GStreamer's own options pass", {"--gst-debug-level=2", "a.mkv"}, Action::Run, kWork + "/a.mkv");
    row("an unknown option", {"--frobnicate"}, Action::UsageError, {}, false, "'--frobnicate'");
    row("an unknown short option", {"-x", "a.mkv"}, Action::UsageError, {}, false, "'-x'");
    row("a Qt option without its value", {"a.mkv", "-platform"}, Action::UsageError, {}, false, "'-platform'");
    row("two files", {"a.mkv", "b.mkv"}, Action::UsageError, {}, false, "one FILE");
    row("--first-frame without a file", {"--first-frame"}, Action::UsageError, {}, false, "--first-frame");
    row("an empty file name", {""}, Action::UsageError, {}, false, "empty");
    row("extract", {"extract", "a.mkv", "--all"}, Action::Extract);
    row("a video named extract, after --", {"--", "extract"}, Action::Run, kWork + "/extract");
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, file);
    QFETCH(bool, firstFrame);
    QFETCH(QString, error);
    const CommandLine line = ParseCommandLine(arguments, kWork);
    QCOMPARE(line.action, action);
    QCOMPARE(line.file.value_or(QString()), file);
    // value_or() gives the same empty string for no file and for a file with an empty name; this
    // check tells them apart.
    QCOMPARE(line.file.has_value(), !file.isEmpty());
    QCOMPARE(line.firstFrame, firstFrame);
    // contains() is true for an empty fragment, so on rows without an expected error this passes
    // whatever the text. The comparison after it then demands that the text be empty.
    QVERIFY2(line.error.contains(error), qPrintable(line.error));
    QCOMPARE(line.error.isEmpty(), error.isEmpty());
    // The sub-command's own arguments go to it untouched.
    QCOMPARE(line.extractArguments, action == Action::Extract ? arguments.mid(1) : QStringList());
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << "--help"
                            << "Usage: ostrevin [OPTION]... [FILE]\n";
    // Adjacent literals join at compile time, so the version expected is the one this test was
    // built with.
    QTest::newRow("--version") << "--version"
                               << "ostrevin " OSTREVIN_VERSION "\n";
}

// Answered on standard output with status 0, without a display (DISPLAY is unset and
// the platform named is one that does not exist).
void TestCommandLine::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, start);
    Program program;
    QVERIFY(program.valid());
    // Creating the GUI application with an unknown platform would abort the process. A normal end
    // with status 0 therefore shows that the option was answered before that point.
    QVERIFY(program.run({"-platform", "nosuchplatform", option}, program.dir()));
    QCOMPARE(program.process.exitCode(), 0);
    const QString out = program.out();
    QVERIFY2(out.startsWith(start), qPrintable(out));
    QCOMPARE(program.err(), QString());
}

void TestCommandLine::unknownOptionPrintsUsageAndExits2()
{
    Program program;
    QVERIFY(program.valid());
    QVERIFY(program.run({"--frobnicate"}, program.dir()));
    QCOMPARE(program.process.exitCode(), 2);
    QCOMPARE(program.out(), QString());
    const QString err = program.err();
    QVERIFY2(err.startsWith(QLatin1String("ostrevin: unrecognised option '--frobnicate'\n")), qPrintable(err));
    // Compared with the text from UsageText() itself, so rewording the usage needs no change here.
    QVERIFY(err.contains(UsageText()));
}

void TestCommandLine::firstFrameOfAFile_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");  // the copy's name, relative to the working folder
    QTest::newRow("relative path") << "clip.mkv"
                                   << "clip.mkv";
    // The only row whose name has a folder part; it also has a space and an upper-case ending.
    QTest::newRow("Chinese name in a Chinese folder") << "clip.avi"
                                                      << "视频/星际 争霸 II.AVI";
    QTest::newRow("RealMedia") << "clip.rmvb"
                               << "片.rmvb";
}

// The file given opens as from the dialog: the first frame reaches the picture area.
void TestCommandLine::firstFrameOfAFile()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    const QString source = Fixtures::path(fixture);
    QVERIFY(!source.isEmpty());
    Program program;
    QVERIFY(program.valid());
    const QString copy = program.dir() + u'/' + name;
    // QFile::copy() creates no folders. mkpath() also succeeds when the folder exists, so rows
    // with a bare file name pass through here too.
    QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
    QVERIFY(QFile::copy(source, copy));

    QVERIFY(program.run({"--first-frame", name}, program.dir()));
    const QString err = program.err();
    // QVERIFY2 instead of QCOMPARE, so that a failure prints what the program wrote to standard
    // error.
    QVERIFY2(program.process.exitCode() == 0, qPrintable(err));
    const Fixtures::Info info = Fixtures::info(fixture);
    // The whole output must be this one line: a fixture of 160 by 120 would give "160x120" and a
    // line feed.
    QCOMPARE(program.out(), QStringLiteral("%1x%2\n").arg(info.width).arg(info.height));
    QCOMPARE(OwnLines(err), QStringList());
}

void TestCommandLine::unplayableFileIsNamedOnStandardError_data()
{
    QTest::addColumn<QString>("fixture");  // empty: the file does not exist
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << QString() << "no such file";
    QTest::newRow("garbage") << "garbage.avi"
                             << "cannot be played";
    QTest::newRow("empty") << "empty.avi"
                           << "cannot be played";
    QTest::newRow("sound only") << "audio-only.mkv"
                                << "has no video";
}

void TestCommandLine::unplayableFileIsNamedOnStandardError()
{
    QFETCH(QString, fixture);
    QFETCH(QString, why);
    Program program;
    QVERIFY(program.valid());
    // Every row uses this name, whatever the fixture, so the message must carry the space and the
    // Chinese characters unchanged.
    const QString name = QStringLiteral("坏 文件.avi");
    if (!fixture.isEmpty())
        QVERIFY(QFile::copy(Fixtures::path(fixture), program.dir() + u'/' + name));
    QVERIFY(program.run({"--first-frame", name}, program.dir()));
    QCOMPARE(program.process.exitCode(), 1);
    QCOMPARE(program.out(), QString());
    // The name was passed relative to the working folder, but the message must show the full path.
    // Comparing whole lists also rules out a second line from the program.
    QCOMPARE(OwnLines(program.err()), QStringList{QStringLiteral("ostrevin: %1/%2: %3").arg(program.dir(), name, why)});
}

// Without --first-frame the window stays up and silent; only standard error names the file.
void TestCommandLine::missingFileLeavesTheWindowRunning()
{
    Program program;
    QVERIFY(program.valid());
    program.start({"gone.mkv"}, program.dir());
    QVERIFY(program.process.waitForStarted());
    QString err;
    // Each poll appends, because err() returns only new output; the comma expression then yields
    // the check. The outer parentheses keep its comma from separating macro arguments.
    QTRY_VERIFY_WITH_TIMEOUT((err += program.err(), !OwnLines(err).isEmpty()), 60000);
    QCOMPARE(OwnLines(err), QStringList{QStringLiteral("ostrevin: %1/gone.mkv: no such file").arg(program.dir())});
    // Here false is the good result: a second passes without an end. waitForFinished() is also
    // false for a process that is no longer running, so the state is checked as well.
    QVERIFY(!program.process.waitForFinished(1000));
    QCOMPARE(program.process.state(), QProcess::Running);
    program.process.terminate();
    // Waits for the end, so that the QProcess is not destroyed while its program still runs.
    QVERIFY(program.process.waitForFinished(60000));
}

// The test needs only an event loop and no display of its own; windows exist solely in the child
// processes.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_app_command_line.moc"
