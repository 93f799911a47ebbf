// A writer killed at random moments in mid-write never leaves a broken file:
// after each kill the file holds, byte for byte, either the last value the
// writer reported written or the one it was writing.

#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The file around the counter: a comment, other keys, a blank line and another
// section, all of which must come through every write unchanged.
QByteArray FileWith(qint64 counter)
{
    return "; settings\r\n[START]\r\nedPreText=星际II-\r\ncounter=" + QByteArray::number(counter) +
           "\r\nspPicNum=3\r\n\r\n[OTHER]\r\ncounter=-1\r\n";
}

// The last complete line the writer printed, or `previous` when it printed none.
qint64 LastReported(const QByteArray& out, qint64 previous)
{
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = lines.size() - 2; i >= 0; --i) {  // the part after the last '\n' is incomplete
        bool ok = false;
        const qint64 n = lines[i].toLongLong(&ok);
        if (ok)
            return n;
    }
    return previous;
}

}  // namespace

class KillWriterTest : public QObject {
    Q_OBJECT

private slots:
    void fileSurvivesKills()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("参数设置.INI"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(FileWith(0));
        }
        constexpr int kRounds = 80;
        qint64 value = 0;
        int cutMidWrite = 0;
        int strayFiles = 0;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < kRounds && clock.elapsed() < 15000; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(SETTINGS_HELPER), {QStringLiteral("count"), path, "START", "counter"});
            QVERIFY2(writer.waitForStarted(10000), "the writer did not start");
            // Let it reach its write loop, then kill it at a random moment.
            QVERIFY2(writer.waitForReadyRead(10000), "the writer wrote nothing");
            QThread::usleep(QRandomGenerator::global()->bounded(20000));
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            const qint64 reported = LastReported(writer.readAllStandardOutput(), value);
            QVERIFY(reported > value);

            const QByteArray bytes = testsupport::ReadFileBytes(path);
            const bool old = bytes == FileWith(reported);
            const bool next = bytes == FileWith(reported + 1);
            QVERIFY2(old || next, qPrintable(QStringLiteral("round %1: after %2 the file holds\n%3")
                                                 .arg(round)
                                                 .arg(reported)
                                                 .arg(QString::fromUtf8(bytes))));
            cutMidWrite += next ? 1 : 0;
            value = next ? reported + 1 : reported;
            // A kill between naming the temporary file and the rename may leave
            // it behind (a window of one system call); the settings file itself
            // is whole either way. Sweep such files away so they are counted once.
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (name != QStringLiteral("参数设置.INI")) {
                    ++strayFiles;
                    QFile::remove(dir.filePath(name));
                }
            }
        }
        qInfo(
            "%lld writes in all; %d kills fell after a write reached the disk but before it was reported; "
            "%d temporary files left by kills",
            value, cutMidWrite, strayFiles);
    }
};

QTEST_GUILESS_MAIN(KillWriterTest)
#include "tst_public_kill_writer.moc"
