// Headless playback through the program's media layer, for playback_bench.py:
// one file through TFilterGraph with the grabber bound and the preview shown,
// from open to the end of the media, then take-down.
//
//   ostrevin_playback_driver FILE [--no-preview] [--frame-sink]
//     --no-preview  the preview is not bound (the frames still pass the video path)
//     --frame-sink  the frame sink copies each frame into a picture area, as the
//                   main window does while "同步显示" is ticked

#include "PlayToEnd.h"
#include "media/FilterGraph.h"
#include "media/MediaInit.h"
#include "media/SampleGrabber.h"
#include "media/VideoRenderer.h"
#include "media/VideoWindow.h"
#include "ui/Image.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    media::InitializeMedia(&argc, &argv);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--no-preview] [--frame-sink]\n", argv[0]);
        return 2;
    }
    bool preview = true;
    bool frameSink = false;
    for (int i = 2; i < argc; ++i) {
        preview = preview && std::strcmp(argv[i], "--no-preview") != 0;
        frameSink = frameSink || std::strcmp(argv[i], "--frame-sink") == 0;
    }

    media::TFilterGraph graph;
    media::TSampleGrabber grabber;
    media::TVideoWindow window;
    ui::Image picture;
    bench::EndOfMedia end;
    graph.BindSampleGrabber(&grabber);
    if (preview) {
        graph.BindVideoWindow(&window);
        graph.AddNoticeReceiver(&window);
        window.resize(276, 187);
        window.show();
    }
    if (frameSink) {
        picture.resize(507, 418);
        picture.show();
        grabber.SetOnBuffer([&picture](media::TSampleGrabber* sender, double, const media::FrameBuffer& buffer) {
            picture::CanvasLock lock(picture.bitmap().canvas());
            sender->CopyFrameToBitmap(&picture.bitmap(), buffer);
        });
    }
    graph.AddNoticeReceiver(&end);

    graph.setActive(true);
    // The render finishes in the background, as the graph plays.
    QObject::connect(&graph, &media::TFilterGraph::renderFinished, [&argv](media::RenderResult result) {
        if (result != media::RenderResult::Ok) {
            std::fprintf(stderr, "cannot render %s\n", argv[1]);
            QCoreApplication::exit(bench::kCannotRender);
        }
    });
    if (graph.RenderMediaFile(QString::fromLocal8Bit(argv[1])) != media::RenderResult::Pending) {
        std::fprintf(stderr, "cannot render %s\n", argv[1]);
        return bench::kCannotRender;
    }
    graph.PlayGraph();
    graph.SetGraphVolume(1000);
    bench::ExitWhenHung(120);
    const int result = app.exec();
    graph.StopAndClearGraph();
    graph.setActive(false);
    std::printf("preview frames %llu\n", static_cast<unsigned long long>(window.Renderer()->PresentedCount()));
    return result;
}
