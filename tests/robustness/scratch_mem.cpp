/*
 * Prints the process's resident memory while the real window goes through open, rebuild and idle
 * steps N times, so that growth shows from one printed figure to the next; MODE, FILE, N and
 * DEINIT in the environment choose the work.
 */
#include "ResidentMemory.h"
#include "RobustWindow.h"
#include "FilterGraph.h"
#include "Fixtures.h"
#include <QTemporaryDir>
#include <QLineEdit>
#include <cstdio>
#include <gst/gst.h>
class Scratch : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        QTemporaryDir settings;
        auto hp = std::make_unique<RobustWindow>(settings.path());
        RobustWindow& h = *hp;
        const QString mode = qEnvironmentVariable("MODE");
        const QString file = Fixtures::path(qEnvironmentVariable("FILE", QStringLiteral("clip-10s.mkv")));
        for (int i = 0; i < qEnvironmentVariableIntValue("N"); ++i) {
            if (mode.contains(QLatin1String("open"))) {
                h.Open(file);
                QTest::qWait(100);
            }
            if (mode.contains(QLatin1String("rebuild")))
                h.Rebuild();
            if (mode.contains(QLatin1String("idle")))
                QTest::qWait(100);
            // i counts from 0, so N=50 prints twice, as 19 and 39.
            if (i % 20 == 19)
                std::printf("%d: %lld KiB\n", i, (long long)ResidentMemory::BytesInUse() / 1024), std::fflush(stdout);
        }
        // The window goes before gst_deinit, after which GStreamer cannot be used again in this
        // process.
        hp.reset();
        QTest::qWait(500);
        if (qEnvironmentVariableIsSet("DEINIT"))
            gst_deinit();
    }
};
QTEST_MAIN(Scratch)
#include "scratch_mem.moc"
