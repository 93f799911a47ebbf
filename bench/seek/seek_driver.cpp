// Seek and frame-step latency of the program in its real window, for run.sh: the start
// sequence (settings in a temporary folder, media set-up, the main window and the folder
// chooser), the user's open ("打开播放", the file dialog's answer given by its seam),
// then, paused, for each target frame and round: a plain playbin's accurate seek to the
// frame (PlainSeeker), the window's seek to it (what the position bar does on release),
// steps forward through the window's step handler (the "." key, the menu's "下一帧"),
// the window's seek again and steps back ("," / "上一帧"). Each figure runs from the
// request to the frame sink's install of the new frame in the picture area. Run it on a
// real X server (QT_QPA_PLATFORM=xcb); it does not choose a platform itself.
//
//   ostrevin_seek_driver FILE FPS ROUNDS STEPS FRAME...
//
// Prints one line per measurement ("seek|forward|back|plain MS FRAME") and, per step,
// whether the position moved by exactly one frame ("missteps N" at the end).

#include "PlainSeeker.h"
#include "main/FrameKeys.h"
#include "main/FrmMain.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"
#include "media/NoticeReceiver.h"
#include "media/SampleGrabber.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"
#include "ui/Image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int64_t kUnitsPerSecond = 10'000'000;  // the graph's 100-ns units
constexpr int kWaitMs = 20000;

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Settled : public media::NoticeReceiver {
public:
    int count = 0;
    bool failed = false;
    void ControlNotify(media::ControlNotice, int) override {}
    void GraphEventNotify(const media::GraphEvent& event) override
    {
        if (event.code == media::GraphEventCode::PositionSettled)
            ++count;
        if (event.code == media::GraphEventCode::ErrorAbort)
            failed = true;
    }
};

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s FILE FPS ROUNDS STEPS FRAME...\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));
    QTemporaryDir settingsDir;
    InitSettingsFileNameIn(settingsDir.path());
    media::InitializeMedia(&argc, &argv);

    const QString video = QString::fromLocal8Bit(argv[1]);
    const int fps = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    const int steps = std::atoi(argv[4]);
    std::vector<int> frames;
    for (int i = 5; i < argc; ++i)
        frames.push_back(std::atoi(argv[i]));
    TFrmMain::SetOpenDialog([video](QWidget*) { return std::optional<QString>(video); });

    PlainSeeker plain;
    if (!plain.Open(video)) {
        std::fprintf(stderr, "the plain pipeline does not preroll %s\n", argv[1]);
        return 3;
    }

    int status = 0;
    {
        TFrmMain frmMain;
        TFrmSelDir frmSelDir(&frmMain);
        frmMain.SetFolderChooser(&frmSelDir);

        // The window's own frame sink, timed around: the first install of another image
        // in the picture area after a request.
        std::atomic<int64_t> installedAt{-1};
        frmMain.SampleGrabber->SetOnBuffer([&](media::TSampleGrabber* s, double t, const media::FrameBuffer& b) {
            picture::Bitmap& bitmap = frmMain.Image->bitmap();
            picture::CanvasLock lock(bitmap.canvas());  // re-entrant: the sink takes it again
            const picture::FrameImage* before = bitmap.image().get();
            frmMain.SampleGrabberBuffer(s, t, b);
            int64_t none = -1;
            if (bitmap.image().get() != before)
                installedAt.compare_exchange_strong(none, Now());
        });
        Settled settled;
        frmMain.FilterGraph->AddNoticeReceiver(&settled);
        frmMain.ShowCentred();
        frmMain.OpenPlay->click();
        if (!WaitFor([&] { return frmMain.FilterGraph->LastRenderResult() == media::RenderResult::Ok; })) {
            std::fprintf(stderr, "the window does not render %s\n", argv[1]);
            return 3;
        }
        frmMain.btnPauseClick();
        WaitFor([&] { return frmMain.FilterGraph->GetGraphState() == media::GraphState::Paused; });

        const int64_t frameUnits = kUnitsPerSecond / fps;
        int missteps = 0;
        // One request: the milliseconds to its frame's install, once its position settled.
        const auto timed = [&](const std::function<void()>& request) {
            const int before = settled.count;
            installedAt.store(-1);
            const int64_t asked = Now();
            request();
            if (!WaitFor([&] { return settled.count > before && installedAt.load() >= 0; }) || settled.failed)
                return -1.0;
            return static_cast<double>(installedAt.load() - asked) / 1e6;
        };
        const auto frameShown = [&] {
            int64_t position = -1;
            frmMain.FilterGraph->GetCurrentPosition(position);
            return static_cast<int>((position + frameUnits / 2) / frameUnits);
        };
        const auto step = [&](const char* name, FrameKey key, int expected) {
            const double ms = timed([&] { frmMain.FrameKeyPress(key); });
            const int shown = frameShown();
            if (shown != expected)
                ++missteps;
            std::printf("%s %.3f %d\n", name, ms, shown);
            return shown;
        };
        for (int round = 0; round < rounds && status == 0; ++round) {
            for (int frame : frames) {
                // The time of the frame's start, rounded up to the graph's unit.
                const int64_t units = (static_cast<int64_t>(frame) * kUnitsPerSecond + fps - 1) / fps;
                std::printf("plain %.3f %d\n", plain.Seek(units * 100), frame);
                const double seek = timed([&] { frmMain.FilterGraph->SetPositions(units, -1); });
                std::printf("seek %.3f %d\n", seek, frameShown());
                int shown = frameShown();
                for (int i = 0; i < steps; ++i)
                    shown = step("forward", FrameKey::StepForward, shown + 1);
                const double again = timed([&] { frmMain.FilterGraph->SetPositions(units, -1); });
                std::printf("seek %.3f %d\n", again, frameShown());
                shown = frameShown();
                for (int i = 0; i < steps && shown > 0; ++i)
                    shown = step("back", FrameKey::StepBack, shown - 1);
                std::fflush(stdout);
                if (seek < 0 || again < 0)
                    status = 4;
            }
        }
        std::printf("missteps %d\n", missteps);
        frmMain.close();
        frmMain.SampleGrabber->SetOnBuffer({});
    }
    FinalizeSettingsFileName();
    return status;
}
