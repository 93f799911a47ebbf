// The settings file is replaced, never rewritten in place where that can be
// avoided: permissions survive, a read-only file is refused, and a failed write
// leaves the old file and no temporary file.

#include "FileBytes.h"
#include "HelperProcess.h"
#include "public/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString kName = QStringLiteral("参数设置.INI");

// The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
// also gives 0, the same as mode 0000, so a caller that expects 0000 needs another check that the
// file exists; readOnlyRefused gets it from the SetMode that follows.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Tells replacing from rewriting: a rename puts another inode under the name, while writing into
// the open file keeps the inode.
ino_t InodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Hidden and system entries are included so that a leftover temporary file with a leading dot, or
// a broken link, shows up when the tests compare the whole list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

class SafeWriteTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_path;

    // The mode is set after the bytes are written and the file is closed, so that 0444 or 0000
    // does not stop the test's own write. chmod also ignores the umask, which would otherwise turn
    // 0664 into 0644. A failed check in here returns from this helper, not from the test that
    // called it.
    void putFile(const QByteArray& bytes, mode_t mode)
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QVERIFY(SetMode(m_path, mode));
    }

    QByteArray fileBytes() const { return testsupport::ReadFileBytes(m_path); }

private slots:
    // A fresh folder for each test, traversable by the unprivileged helper.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(SetMode(m_dir->path(), 0711));
        m_folder = m_dir->filePath(QStringLiteral("exe"));
        QVERIFY(QDir().mkdir(m_folder));
        m_path = m_folder + u'/' + kName;
    }

    void cleanup()
    {
        // Some tests leave the folder at 0555, where an ordinary user cannot delete entries.
        // QtTest calls cleanup after a failed test as well, so the folder can still be removed
        // then.
        SetMode(m_folder, 0755);
        m_dir.reset();
    }

    void permissionsKept_data()
    {
        // A file created with 0666 under a umask of 022 ends up as 0644, and one made by mkstemp
        // as 0600. The other three modes therefore show that the old file's mode was carried over.
        QTest::addColumn<uint>("mode");
        QTest::newRow("0600") << 0600u;
        QTest::newRow("0640") << 0640u;
        QTest::newRow("0664") << 0664u;
        QTest::newRow("0606") << 0606u;
    }

    void permissionsKept()
    {
        QFETCH(uint, mode);
        putFile("[START]\r\na=1\r\n", mode);
        const ino_t before = InodeOf(m_path);
        QVERIFY(IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("a"), QStringLiteral("2")));
        QCOMPARE(fileBytes(), QByteArray("[START]\r\na=2\r\n"));
        QCOMPARE(uint(ModeOf(m_path)), mode);
        // The old file still exists while its replacement is being written, so the two cannot
        // share an inode number and a replacement is sure to show here.
        QVERIFY2(InodeOf(m_path) != before, "the file was rewritten in place, not replaced");
        QCOMPARE(Entries(m_folder), QStringList{kName});
    }

    // Refused even by root, whom the mode bits do not stop.
    void readOnlyRefused_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::newRow("0444") << 0444u;
        QTest::newRow("0400") << 0400u;
        QTest::newRow("0000") << 0000u;
    }

    void readOnlyRefused()
    {
        QFETCH(uint, mode);
        const QByteArray before("; kept\r\n[START]\r\na=1\r\n");
        putFile(before, mode);
        QVERIFY(!IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("a"), QStringLiteral("2")));
        // The first write changes a key that exists, this one adds a new key; both have to be
        // refused.
        QVERIFY(!IniFile(m_path).WriteString(QStringLiteral("START"), QStringLiteral("b"), QStringLiteral("2")));
        QCOMPARE(uint(ModeOf(m_path)), mode);
        // Made readable before the bytes are compared, because an ordinary user could not read a
        // file with mode 0400 less its read bit, as in the 0000 row.
        QVERIFY(SetMode(m_path, 0600));
        QCOMPARE(fileBytes(), before);
        QCOMPARE(Entries(m_folder), QStringList{kName});
    }

    // A write that fails half way (here: the file-size limit, as a full disk)
    // leaves the old file whole and no temporary file.
    void failedWriteLeavesOldFile()
    {
        const QByteArray before("[START]\r\na=1\r\n[X]\r\nb=2\r\n");
        putFile(before, 0644);
        // 65536 characters against a limit of 4096 bytes: the new content cannot fit, so the write
        // must fail after it has begun.
        const QString big(64 * 1024, u'v');
        const helper::Result result = helper::Run(
            {QStringLiteral("--fsize"), QStringLiteral("4096"), QStringLiteral("write"), m_path, "START", "a", big});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QString::fromUtf8(result.err).trimmed(), QStringLiteral("Unable to write to ") + m_path);
        QCOMPARE(fileBytes(), before);
        QCOMPARE(Entries(m_folder), QStringList{kName});
    }

    // Where no temporary file can be made beside it, a writable file is
    // rewritten in place.
    void inPlaceInFolderWithoutWriteAccess()
    {
        putFile("[START]\r\na=1\r\n", 0666);
        QVERIFY(helper::HandOver(m_folder));
        QVERIFY(helper::HandOver(m_path));
        // Without write permission on the folder no entry can be added or renamed, yet the file
        // itself, at 0666, can still be opened for writing.
        QVERIFY(SetMode(m_folder, 0555));
        const ino_t before = InodeOf(m_path);
        const helper::Result result = helper::Run({QStringLiteral("write"), m_path, "START", "a", "2"}, true);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(fileBytes(), QByteArray("[START]\r\na=2\r\n"));
        // The opposite of permissionsKept: the same inode shows that the content was written into
        // the existing file.
        QCOMPARE(InodeOf(m_path), before);
        QCOMPARE(uint(ModeOf(m_path)), 0666u);
        QCOMPARE(Entries(m_folder), QStringList{kName});
    }

    void noFileInFolderWithoutWriteAccess()
    {
        // With no file to rewrite and no right to create one, both ways of writing are closed, so
        // the helper reports failure and the folder stays empty.
        QVERIFY(helper::HandOver(m_folder));
        QVERIFY(SetMode(m_folder, 0555));
        const helper::Result result = helper::Run({QStringLiteral("write"), m_path, "START", "a", "2"}, true);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(Entries(m_folder), QStringList{});
    }
};

QTEST_GUILESS_MAIN(SafeWriteTest)
#include "tst_public_safe_write.moc"
