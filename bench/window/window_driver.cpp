// The whole program in its real window, for window_bench.py: the start sequence of
// the program (settings in a temporary folder, media set-up, the main window and the
// folder chooser), then the user's open ("打开播放") with the file dialog's answer
// given by its seam; plays to the end of the media with the default settings (live
// display ticked, preview shown) and quits. Run it on a real X server
// (QT_QPA_PLATFORM=xcb); it does not choose a platform itself.
//
//   ostrevin_window_driver FILE
//
// Prints what passed where, one "name value" line each: frames at the grabber,
// frames the frame sink installed in the picture area, paints of the picture area
// and of the preview, frames the preview's renderer took.

#include "PlayToEnd.h"
#include "main/FrmMain.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"
#include "media/SampleGrabber.h"
#include "media/VideoRenderer.h"
#include "media/VideoWindow.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"
#include "ui/Image.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));
    QTemporaryDir settingsDir;
    InitSettingsFileNameIn(settingsDir.path());
    media::InitializeMedia(&argc, &argv);

    const QString video = QString::fromLocal8Bit(argv[1]);
    TFrmMain::SetOpenDialog([video](QWidget*) { return std::optional<QString>(video); });

    int status = 0;
    {
        TFrmMain frmMain;
        TFrmSelDir frmSelDir(&frmMain);
        frmMain.SetFolderChooser(&frmSelDir);

        // The window's own frame sink, counted around: a frame counts as installed
        // when the picture area's image is another one after the sink ran.
        std::atomic<uint64_t> grabbed{0};
        std::atomic<uint64_t> installed{0};
        frmMain.SampleGrabber->SetOnBuffer([&](media::TSampleGrabber* s, double t, const media::FrameBuffer& b) {
            picture::Bitmap& bitmap = frmMain.Image->bitmap();
            picture::CanvasLock lock(bitmap.canvas());  // re-entrant: the sink takes it again
            const picture::FrameImage* before = bitmap.image().get();
            frmMain.SampleGrabberBuffer(s, t, b);
            grabbed.fetch_add(1, std::memory_order_relaxed);
            if (bitmap.image().get() != before)
                installed.fetch_add(1, std::memory_order_relaxed);
        });
        PaintCounter picturePaints;
        PaintCounter previewPaints;
        frmMain.Image->installEventFilter(&picturePaints);
        frmMain.VideoWindow->installEventFilter(&previewPaints);
        bench::EndOfMedia end;
        frmMain.FilterGraph->AddNoticeReceiver(&end);

        frmMain.ShowCentred();
        QTimer::singleShot(0, frmMain.OpenPlay, &QPushButton::click);
        bench::ExitWhenHung(180);
        status = QApplication::exec();

        const uint64_t presented = frmMain.VideoWindow->Renderer()->PresentedCount();
        frmMain.close();
        frmMain.SampleGrabber->SetOnBuffer({});
        std::printf("grabber_frames %llu\n", static_cast<unsigned long long>(grabbed.load()));
        std::printf("sink_frames %llu\n", static_cast<unsigned long long>(installed.load()));
        std::printf("picture_paints %d\n", picturePaints.paints);
        std::printf("preview_frames %llu\n", static_cast<unsigned long long>(presented));
        std::printf("preview_paints %d\n", previewPaints.paints);
    }
    FinalizeSettingsFileName();
    return status;
}
