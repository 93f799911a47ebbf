/*
 * Renames the picture folder away while a burst is writing into it, then counts the dot-named
 * files left in the moved folder. A second thread reads inotify events and does the rename, while
 * the UI thread runs the burst and waits on the shared flag done. Each of the N attempts has its
 * own window and folders.
 */
#include "RobustWindow.h"
#include "ErrorHandler.h"
#include "FilterGraph.h"
#include "Fixtures.h"
#include "SpinEdit.h"
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
class Race : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        int leftovers = 0, tries = 0;
        for (int attempt = 0; attempt < qEnvironmentVariableIntValue("N"); ++attempt) {
            QTemporaryDir settings, parent;
            const QString folder = parent.path() + "/pictures", moved = parent.path() + "/moved";
            QDir().mkpath(folder);
            RobustWindow h(settings.path());
            ui::SetErrorSink([](const QString&, const QString&) {});
            TFrmMain& w = h.w();
            w.edFileDir->setText(folder);
            w.spPicNum->setValue(5);
            // Five pictures a second for 60 s keep the burst running well past the rename.
            w.spPicTime->setValue(60);
            h.Open(Fixtures::path("clip-10s.mkv"));
            QTRY_VERIFY_WITH_TIMEOUT(h.CurrentPictureSize() == QSize(160, 120), 10000);
            const int fd = inotify_init1(IN_CLOEXEC);
            // The watch is in place before the burst starts, so its first creations are not
            // missed.
            inotify_add_watch(fd, folder.toLocal8Bit().constData(), IN_CREATE);
            std::atomic<bool> done{false};
            std::thread mover([&] {
                char buf[4096];
                int seen = 0;
                while (!done) {
                    const ssize_t n = read(fd, buf, sizeof buf);
                    if (n <= 0) break;
                    for (char* p = buf; p < buf + n;) {
                        auto* e = reinterpret_cast<inotify_event*>(p);
                        // Only dot names raise seen, which lasts across reads: the third one
                        // triggers the rename, and a fourth cannot repeat it.
                        if (e->len && e->name[0] == '.' && ++seen == 3) {
                            rename(folder.toLocal8Bit().constData(), moved.toLocal8Bit().constData());
                            done = true;
                        }
                        // One read can return several events, each followed by len bytes of name.
                        p += sizeof(inotify_event) + e->len;
                    }
                }
            });
            QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
            QTest::qWait(300);
            QTest::mouseClick(w.btnGetMorePic, Qt::LeftButton);
            close(fd);
            mover.join();
            ++tries;
            // Without QDir::Hidden the list would leave out dot-named files.
            const QStringList hidden = QDir(moved).entryList(QDir::Files | QDir::Hidden);
            for (const QString& n : hidden)
                if (n.startsWith('.')) { ++leftovers; std::printf("leftover in moved folder: %s\n", qPrintable(n)); }
            ui::SetErrorSink({});
        }
        std::printf("tries %d, leftovers %d\n", tries, leftovers);
    }
};
QTEST_MAIN(Race)
#include "scratch_race.moc"
