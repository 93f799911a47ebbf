// Whole-program run of the largest burst (5 pictures a second for 60 seconds)
// while a video plays in the real window, headless. The same run first plays the
// file for as long without a burst, so the frame stream's gaps and the CPU of both
// periods stand side by side. Prints the files written, each tick's lateness against
// its schedule, the frame gaps of both periods with their largest stall (the largest
// gap less one frame interval), and the process's CPU in each period.
//
// Usage: burst_bench VIDEO OUTPUT_DIR [bmp|png|jpg [FRAMES_PER_SECOND]]
// VIDEO must play for at least two minutes (run.sh makes a 130-second one).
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
#include <string>
#include <vector>

namespace {

// Each period, the quiet one and the burst, lasts as long as the burst: 60 s.
constexpr int kPeriodMs = 60'000;

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

// The process's CPU time so far (every thread, user and system), in seconds.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One stretch of the run: when it began and ended, and the CPU time at both ends.
struct Period {
    int64_t begin = 0;
    int64_t end = 0;
    double cpuBegin = 0;
    double cpuEnd = 0;
};

// The gaps between frames that arrived within the period.
std::vector<double> GapsIn(const std::vector<int64_t>& frameTimes, const Period& period)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < frameTimes.size(); ++i)
        if (frameTimes[i] >= period.begin && frameTimes[i] < period.end)
            gaps.push_back(static_cast<double>(frameTimes[i] - frameTimes[i - 1]) / 1e6);
    return gaps;
}

void PrintPeriod(const char* name, const std::vector<int64_t>& frameTimes, const Period& period, double intervalMs)
{
    const std::vector<double> gaps = GapsIn(frameTimes, period);
    const double largest = gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end());
    const auto late = std::count_if(gaps.begin(), gaps.end(), [&](double gap) { return gap > 2 * intervalMs; });
    const double seconds = static_cast<double>(period.end - period.begin) / 1e9;
    const double cpu = period.cpuEnd - period.cpuBegin;
    const std::string gapsLabel = std::string("frame gaps ms (") + name + "):";
    const std::string cpuLabel = std::string("CPU (") + name + "):";
    std::printf("%-28s median %.2f  p99 %.2f  max %.2f  stall %.2f  (%zu frames in %.1f s, %lld over two intervals)\n",
                gapsLabel.c_str(), Percentile(gaps, 0.5), Percentile(gaps, 0.99), largest,
                std::max(0.0, largest - intervalMs), gaps.size(), seconds, static_cast<long long>(late));
    std::printf("%-28s %.1f s (%.0f %% of one core)\n", cpuLabel.c_str(), cpu, 100.0 * cpu / seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: %s VIDEO OUTPUT_DIR [bmp|png|jpg [FRAMES_PER_SECOND]]\n", argv[0]);
        return 2;
    }
    const double fps = argc == 5 ? std::atof(argv[4]) : 30.0;
    if (!(fps > 0)) {
        std::fprintf(stderr, "%s: not a frame rate\n", argv[4]);
        return 2;
    }
    const double intervalMs = 1000.0 / fps;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const picture::PictureFormat format =
        picture::PictureFormatFromKey(argc >= 4 ? QString::fromLatin1(argv[3]) : QStringLiteral("bmp"));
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
    frameTimes.reserve(8000);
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
    Period quiet, burst;
    int64_t& start = burst.begin;
    // Each tick's time is taken as it starts, before its save.
    QObject::disconnect(w.Timer1, &QTimer::timeout, &w, nullptr);
    QObject::connect(w.Timer1, &QTimer::timeout, &w, [&] {
        tickTimes.push_back(clock.nsecsElapsed());
        ui::Guarded([&] { w.Timer1Timer(); });
    });

    // One second to settle, the quiet period, then the burst from its end.
    QTimer::singleShot(1000, [&] {
        quiet.begin = clock.nsecsElapsed();
        quiet.cpuBegin = CpuSeconds();
        QTimer::singleShot(kPeriodMs, [&] {
            quiet.end = clock.nsecsElapsed();
            quiet.cpuEnd = CpuSeconds();
            burst.cpuBegin = quiet.cpuEnd;
            start = quiet.end;
            w.btnGetMorePic->click();
        });
    });
    // The burst ends once its last picture is written.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (start && !w.Timer1->isActive() && w.pictureWriter().Outstanding() == 0) {
            burst.end = clock.nsecsElapsed();
            burst.cpuEnd = CpuSeconds();
            app.quit();
        }
    });
    poll.start(100);
    app.exec();

    std::vector<double> lateness;
    for (size_t k = 0; k < tickTimes.size(); ++k)
        lateness.push_back(static_cast<double>(tickTimes[k] - (start + static_cast<int64_t>(k + 1) * 200'000'000)) /
                           1e6);
    std::vector<int64_t> frames;
    {
        std::lock_guard<std::mutex> lock(framesMutex);
        frames = frameTimes;
    }
    const int64_t end = clock.nsecsElapsed();
    const double cpu = CpuSeconds();
    const QString pattern = QStringLiteral("*") + picture::PictureExtension(format);
    const auto files = QDir(out).entryList({pattern}, QDir::Files).size();
    const auto others = QDir(out).entryList(QDir::Files | QDir::Hidden).size() - files;

    std::printf("format:                      %s\n", qPrintable(picture::PictureFormatKey(format)));
    std::printf("files written:               %lld (expected 300), other files %lld\n", static_cast<long long>(files),
                static_cast<long long>(others));
    std::printf("CPU (whole run):             %.1f s in %.1f s of run (%.0f %% of one core)\n", cpu, end / 1e9,
                100.0 * cpu / (end / 1e9));
    std::printf("ticks:                       %zu\n", tickTimes.size());
    std::printf("first tick late ms:          %.2f\n", lateness.empty() ? 0.0 : lateness.front());
    std::printf("tick lateness ms:            median %.2f  p95 %.2f  max %.2f  last %.2f\n", Percentile(lateness, 0.5),
                Percentile(lateness, 0.95),
                lateness.empty() ? 0.0 : *std::max_element(lateness.begin(), lateness.end()),
                lateness.empty() ? 0.0 : lateness.back());
    if (!lateness.empty())
        std::printf("latest tick:                 #%lld\n",
                    static_cast<long long>(std::max_element(lateness.begin(), lateness.end()) - lateness.begin()) + 1);
    std::printf("frame interval ms:           %.2f\n", intervalMs);
    PrintPeriod("no burst", frames, quiet, intervalMs);
    PrintPeriod("burst", frames, burst, intervalMs);
    w.close();
    return files == 300 ? 0 : 1;
}
