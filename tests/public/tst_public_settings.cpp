// WriteSetting and ReadSettingIfPresent, the two operations the window calls.

#include "FileBytes.h"
#include "HelperProcess.h"
#include "LogRecorder.h"
#include "public/AppError.h"
#include "public/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// All tests here share one temporary folder, unlike a fixture that is rebuilt for each test. They
// stay apart by using different names below it, or by putFile, which removes the earlier file
// first.
class SettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    static void putFile(const QString& fileName, const QByteArray& bytes)
    {
        QFile::remove(fileName);
        // A null array means that no file shall exist, as in the "missing file" row. A non-null
        // empty array would go on and create an empty file.
        if (bytes.isNull())
            return;
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    static QByteArray fileBytes(const QString& fileName) { return testsupport::ReadFileBytes(fileName); }

    // Returns the error text, or an empty string when the write succeeds, so comparing with a real
    // message also fails if nothing was thrown. The setting is fixed as [START] spPicNum=3, which
    // the expected log lines quote.
    static QString writeError(const QString& fileName)
    {
        try {
            WriteSetting(fileName, QStringLiteral("START"), QStringLiteral("spPicNum"), QStringLiteral("3"));
        } catch (const AppError& error) {
            return error.message();
        }
        return QString();
    }

private slots:
    // When this check fails, QtTest skips the test functions, so none of them runs without a
    // folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readIfPresent_data()
    {
        // The default "def" appears in none of the file contents, so getting it back means that
        // the setting was not found.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("missing file") << QByteArray() << "spPicNum" << "def";
        // The key exists but under another section, which must not count.
        QTest::newRow("missing section") << QByteArray("[OTHER]\r\nspPicNum=3\r\n") << "spPicNum" << "def";
        QTest::newRow("missing key") << QByteArray("[START]\r\nspPicTime=3\r\n") << "spPicNum" << "def";
        QTest::newRow("present") << QByteArray("[START]\r\nspPicNum=3\r\n") << "spPicNum" << "3";
        // A key with nothing after the equals sign is present: the result is an empty string, not
        // the default.
        QTest::newRow("present and empty") << QByteArray("[START]\r\nspPicNum=\r\n") << "spPicNum" << "";
        QTest::newRow("present, quoted empty") << QByteArray("[START]\r\nspPicNum=''\r\n") << "spPicNum" << "";
        QTest::newRow("other letter case") << QByteArray("[start]\r\nSPPICNUM=4\r\n") << "spPicNum" << "4";
        QTest::newRow("commented out") << QByteArray("[START]\r\n;spPicNum=4\r\n") << "spPicNum" << "def";
        // Blanks around the equals sign and after the closing quote are dropped and the quotes
        // removed, but the blanks inside them stay, leaving " ab " with one blank on each side.
        QTest::newRow("blanks and quotes") << QByteArray("[START]\r\nedPreText = \" ab \" \r\n") << "edPreText"
                                           << " ab ";
        // clang-format on
    }

    void readIfPresent()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString fileName = path(QStringLiteral("read.INI"));
        putFile(fileName, file);
        QCOMPARE(ReadSettingIfPresent(fileName, QStringLiteral("START"), key, QStringLiteral("def")), expected);
    }

    void writeCreatesFolderAndFile()
    {
        // Neither "config" nor "ostrevin" exists yet, so the first write has to create two folders
        // as well as the file.
        const QString fileName = path(QStringLiteral("config/ostrevin/参数设置.INI"));
        WriteSetting(fileName, QStringLiteral("START"), QStringLiteral("spStartNum"), QStringLiteral("0"));
        QCOMPARE(fileBytes(fileName), QByteArray("[START]\r\nspStartNum=0\r\n"));
        WriteSetting(fileName, QStringLiteral("START"), QStringLiteral("edPreText"), QStringLiteral("星际II-"));
        // The second key goes after the first in the same section, and its value is stored as
        // UTF-8 with no byte order mark ahead of the section.
        QCOMPARE(fileBytes(fileName), QByteArray("[START]\r\nspStartNum=0\r\nedPreText=星际II-\r\n"));
    }

    // The write error names the file by its full path, also when it was given
    // relative to the working directory.
    void writeErrorText()
    {
        const QString readOnly = path(QStringLiteral("参数设置.INI"));
        const QByteArray before("[START]\r\nspPicNum=2\r\n");
        putFile(readOnly, before);
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            // The recorder lives in this block so that messages from the second failing write
            // below stay out of the comparison.
            testsupport::LogRecorder log;
            QCOMPARE(writeError(readOnly), QStringLiteral("Unable to write to ") + readOnly);
            // The log says which setting was not written, where, and why.
            const QStringList expected{
                QStringLiteral("ostrevin.settings: cannot write %1: the file is read-only").arg(readOnly),
                QStringLiteral("ostrevin.settings: setting [START] spPicNum=3 not written to %1").arg(readOnly)};
            // The whole list is compared, so an extra message or a different order fails too: the
            // reason comes first, then the setting that was lost.
            QCOMPARE(log.messages(), expected);
        }
        QCOMPARE(fileBytes(readOnly), before);

        // A regular file stands where the path needs a folder. No permission gets past that, so
        // the write fails even for root.
        putFile(path(QStringLiteral("plainfile")), "x");
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const QString message = writeError(QStringLiteral("plainfile/参数设置.INI"));
        // Restored before the comparison, which may return early, so that later tests keep their
        // working directory.
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(message, QStringLiteral("Unable to write to ") + path(QStringLiteral("plainfile/参数设置.INI")));
    }

    void writeErrorInFolderWithoutWriteAccess()
    {
        const QString folder = path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(helper::HandOver(folder));
        // Mode 0711 on the shared folder lets the helper pass through to "locked"; the owner keeps
        // full access, so the folder can still be cleaned up.
        QVERIFY(QFile::setPermissions(
            m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        // Nobody gets the write bit here, but others may list and enter the folder, so the missing
        // write permission is what stops the helper.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        const QString fileName = folder + QStringLiteral("/参数设置.INI");
        const helper::Result result =
            helper::Run({QStringLiteral("write"), fileName, "START", "spPicNum", "3"}, /*unprivileged=*/true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QString::fromUtf8(result.err).trimmed(), QStringLiteral("Unable to write to ") + fileName);
        QVERIFY(!QFile::exists(fileName));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_public_settings.moc"
