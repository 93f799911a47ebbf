// Where the settings file lives: beside the executable when that folder is
// writable or already holds the file, else in the user's configuration folder.

#include "HelperProcess.h"
#include "public/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString kName = QStringLiteral("参数设置.INI");

// Holds one variable's state and puts it back at scope exit. A failing QCOMPARE returns from the
// test at once, so a restore written as plain code at the end would be skipped and a changed HOME
// would reach the next test.
class EnvironmentVariable {
public:
    explicit EnvironmentVariable(const char* name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~EnvironmentVariable()
    {
        // Unset and empty are different states to a reader of the environment, so the flag decides
        // here. Writing m_value back unconditionally would turn an unset variable into an empty
        // one.
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; string literals do.
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

}  // namespace

class LocationTest : public QObject {
    Q_OBJECT

private slots:
    void choose_data()
    {
        // The rows are the whole truth table: the file goes beside the executable when writable or
        // holdsFile is true, and to the configuration folder when both are false.
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("holdsFile");
        QTest::addColumn<bool>("besideExe");
        QTest::newRow("writable folder") << true << false << true;
        QTest::newRow("writable folder holding the file") << true << true << true;
        QTest::newRow("read-only folder holding the file") << false << true << true;
        QTest::newRow("read-only folder") << false << false << false;
    }

    // Run as an unprivileged user: root may write to any folder.
    void choose()
    {
        QFETCH(bool, writable);
        QFETCH(bool, holdsFile);
        QFETCH(bool, besideExe);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // QTemporaryDir makes its folder with mode 0700. The added search bits let another user
        // reach "bin" below it without listing the folder.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0711) == 0);
        const QString exeDir = dir.filePath(QStringLiteral("bin"));
        const QString configHome = dir.filePath(QStringLiteral("home/.config"));
        QVERIFY(QDir().mkpath(exeDir));
        if (holdsFile) {
            QFile file(exeDir + u'/' + kName);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(helper::HandOver(exeDir));
        // This comes after the file is created, since 0555 takes the write bit from the owner too
        // and an ordinary user could then add nothing.
        QVERIFY(::chmod(QFile::encodeName(exeDir).constData(), writable ? 0755 : 0555) == 0);

        const helper::Result result = helper::Run({QStringLiteral("choose"), exeDir, configHome}, true);
        ::chmod(QFile::encodeName(exeDir).constData(), 0755);
        // The write bit is back before the first check. A failing check returns, and the temporary
        // folder could then not delete a file inside a 0555 folder.
        QCOMPARE(result.exitCode, 0);
        // The "home/.config" folder is never created here, so the last row expects a path whose
        // folders do not exist yet.
        const QString expected = besideExe ? exeDir + u'/' + kName : configHome + QStringLiteral("/ostrevin/") + kName;
        QCOMPARE(QString::fromUtf8(result.out).trimmed(), expected);
    }

    // An installed copy keeps its settings in the user's folder even when its own folder
    // is writable (as root) or already holds a settings file; a build folder does not.
    void installedCopy_data()
    {
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<bool>("installed");
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/bin/") << "/usr/bin/" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/bin") << "/bin" << true;
        QTest::newRow("/usr/games") << "/usr/games" << true;
        QTest::newRow("this build's install folder") << OSTREVIN_INSTALL_BINDIR << true;
        QTest::newRow("the test's own folder") << QCoreApplication::applicationDirPath() << false;
        QTest::newRow("/usr/lib") << "/usr/lib" << false;
    }

    void installedCopy()
    {
        QFETCH(QString, exeDir);
        QFETCH(bool, installed);
        QCOMPARE(IsInstalledProgramFolder(exeDir), installed);
        const QString chosen = ChooseSettingsFileName(exeDir, QStringLiteral("/home/ana/.config"));
        const QString inConfig = QStringLiteral("/home/ana/.config/ostrevin/") + kName;
        // The expectation depends on who runs the test. For /usr/lib, which does not count as
        // installed, an ordinary user gets the configuration folder, while root, who can write
        // there, gets the file beside the executable.
        if (installed || !QFileInfo(exeDir).isWritable())
            QCOMPARE(chosen, inConfig);
        else
            QCOMPARE(chosen, QDir::cleanPath(exeDir) + u'/' + kName);
    }

    // A folder given as "/tmp/" must give "/tmp/" plus the name, with one slash, not two.
    void trailingSlash()
    {
        QCOMPARE(ChooseSettingsFileName(QDir::tempPath() + u'/', "/c"), QDir::tempPath() + u'/' + kName);
    }

    void configHome_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QByteArray() << "/home/ana/.config";
        QTest::newRow("empty") << QByteArray("") << "/home/ana/.config";
        QTest::newRow("absolute") << QByteArray("/srv/cfg") << "/srv/cfg";
        QTest::newRow("relative is ignored") << QByteArray("cfg") << "/home/ana/.config";
    }

    void configHome()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        // Both states are saved before the first qputenv below; taken later, they would record the
        // test's own values.
        EnvironmentVariable keepXdg("XDG_CONFIG_HOME");
        EnvironmentVariable keepHome("HOME");
        qputenv("HOME", "/home/ana");
        // isNull rather than isEmpty: the "unset" row holds a null array and the "empty" row a
        // non-null array of length zero, and both cases have to reach UserConfigHome as they are.
        if (xdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        QCOMPARE(UserConfigHome(), expected);
    }

    // The test executable's folder (the build folder) is writable, so the file
    // goes beside it, whatever the working directory.
    void initFromExecutable()
    {
        const QString expected = QCoreApplication::applicationDirPath() + u'/' + kName;
        const QString saved = QDir::currentPath();
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        InitSettingsFileName();
        // The working directory goes back before the comparison, so a failure does not leave the
        // process in a folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(SettingsFileName(), expected);
        FinalizeSettingsFileName();
        QCOMPARE(SettingsFileName(), QString());
    }
};

QTEST_GUILESS_MAIN(LocationTest)
#include "tst_public_location.moc"
