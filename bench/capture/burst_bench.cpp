// Whole-program run of the largest burst (5 pictures a second for 60 seconds)
// while a video plays in the real window, headless. Prints the files written,
// each tick's lateness against its schedule, and how long the frame stream
// stalled around the saves, and the process's CPU time.
//
// Usage: burst_bench VIDEO OUTPUT_DIR [bmp|png|jpg]
// QT_QPA_PLATFORM is left as given (run.sh uses xcb under Xvfb); offscreen when unset.
#include "main/FrmMain.h"
#include "media/FilterGraph.h"
#include "media/SampleGrabber.h"
#include "picture/PictureFormat.h"
#include "picture/PictureWriter.h"
#include "public/SettingsLocation.h"
#include "ui/ErrorHandler.h"
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s VIDEO OUTPUT_DIR [bmp|png|jpg]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const picture::PictureFormat format =
        picture::PictureFormatFromKey(argc == 4 ? QString::fromLatin1(argv[3]) : QStringLiteral("bmp"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));
    QTemporaryDir settingsDir;
    InitSettingsFileNameIn(settingsDir.path());

    const QString video = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    TFrmMain::SetOpenDialog([video](QWidget*) { return std::optional<QString>(video); });
    TFrmMain w;
    w.ShowCentred();

    // Frame arrival times, measured around the window's own frame sink.
    QElapsedTimer clock;
    clock.start();
    std::mutex framesMutex;  // streaming thread (frame times) and UI thread (read at the end)
    std::vector<int64_t> frameTimes;
    frameTimes.reserve(4000);
    w.SampleGrabber->SetOnBuffer([&](media::TSampleGrabber* s, double t, const media::FrameBuffer& b) {
        w.SampleGrabberBuffer(s, t, b);
        std::lock_guard<std::mutex> lock(framesMutex);
        frameTimes.push_back(clock.nsecsElapsed());
    });

    w.edFileDir->setText(out);
    w.SetPicFormat(format);
    w.spPicNum->setValue(5);
    w.spPicTime->setValue(60);
    w.OpenPlay->click();

    std::vector<int64_t> tickTimes;
    int64_t start = 0;
    // Each tick's time is taken as it starts, before its save.
    QObject::disconnect(w.Timer1, &QTimer::timeout, &w, nullptr);
    QObject::connect(w.Timer1, &QTimer::timeout, &w, [&] {
        tickTimes.push_back(clock.nsecsElapsed());
        ui::Guarded([&] { w.Timer1Timer(); });
    });

    QTimer::singleShot(1000, [&] {
        start = clock.nsecsElapsed();
        w.btnGetMorePic->click();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (start && !w.Timer1->isActive() && w.pictureWriter().Outstanding() == 0)
            app.quit();
    });
    poll.start(100);
    app.exec();

    std::vector<double> lateness;
    for (size_t k = 0; k < tickTimes.size(); ++k)
        lateness.push_back((tickTimes[k] - (start + static_cast<int64_t>(k + 1) * 200'000'000)) / 1e6);
    std::vector<double> gaps;
    {
        std::lock_guard<std::mutex> lock(framesMutex);
        for (size_t i = 1; i < frameTimes.size(); ++i)
            if (frameTimes[i] >= start)
                gaps.push_back((frameTimes[i] - frameTimes[i - 1]) / 1e6);
    }
    const int64_t end = clock.nsecsElapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const QString pattern = QStringLiteral("*") + picture::PictureExtension(format);
    const auto files = QDir(out).entryList({pattern}, QDir::Files).size();
    const auto others = QDir(out).entryList(QDir::Files | QDir::Hidden).size() - files;

    std::printf("format:                 %s\n", qPrintable(picture::PictureFormatKey(format)));
    std::printf("files written:          %lld (expected 300), other files %lld\n", static_cast<long long>(files),
                static_cast<long long>(others));
    std::printf("CPU:                    %.1f s in %.1f s of run (%.0f %% of one core)\n", cpu, end / 1e9,
                100.0 * cpu / (end / 1e9));
    std::printf("ticks:                  %zu\n", tickTimes.size());
    std::printf("first tick late ms:     %.2f\n", lateness.empty() ? 0.0 : lateness.front());
    std::printf("tick lateness ms:       median %.2f  p95 %.2f  max %.2f  last %.2f\n", Percentile(lateness, 0.5),
                Percentile(lateness, 0.95),
                lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end()),
                lateness.empty() ? 0.0 : lateness.back());
    if (!lateness.empty())
        std::printf("latest tick:            #%lld\n",
                    static_cast<long long>(std::max_element(lateness.begin(), lateness.end()) - lateness.begin()) + 1);
    std::printf("frame gaps ms (burst):  median %.2f  p99 %.2f  max %.2f  (%zu frames)\n", Percentile(gaps, 0.5),
                Percentile(gaps, 0.99), gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()), gaps.size());
    w.close();
    return files == 300 ? 0 : 1;
}
