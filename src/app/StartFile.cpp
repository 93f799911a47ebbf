/*
 * Opens the command line's file in the window and reports how that went on the standard streams.
 * Open hands the path to the window, then reads the render result, which may still be pending and
 * then arrives through RenderFinished. With the first-frame option a short timer polls the picture
 * area until its image differs from the one noted before opening, and a second timer bounds the
 * wait. Each way to fail goes through Fail, which prints one line at most.
 */
#include "app/StartFile.h"

#include "main/FrmMain.h"
#include "media/FilterGraph.h"
#include "picture/Bitmap.h"
#include "ui/ErrorHandler.h"
#include "ui/Image.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using media::TFilterGraph;

namespace {

void PrintLine(std::FILE* stream, const QString& text)
{
    // Flushed at once because a stream that goes to a pipe or file is buffered, and a reader
    // should see the line before the program ends.
    std::fputs((text + u'\n').toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Ends the event loop with this status, also when it has not started yet.
void QuitWith(int status)
{
    // QCoreApplication::exit does nothing while no loop runs, and Open may fail before exec; a
    // queued call waits until the loop delivers it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

}  // namespace

StartFile::StartFile(TFrmMain& window, QString path, bool firstFrame)
    : m_window(window), m_path(std::move(path)), m_firstFrame(firstFrame)
{
    using namespace std::chrono_literals;
    m_poll.setInterval(20ms);
    connect(&m_poll, &QTimer::timeout, this, &StartFile::CheckPicture);
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(60s);
    connect(&m_giveUp, &QTimer::timeout, this, [this] { Fail(QStringLiteral("no frame within 60 seconds")); });
}

StartFile::~StartFile() = default;

void StartFile::Open()
{
    // Noted before the file is opened, so that CheckPicture does not take the picture already
    // showing for the new file's first frame.
    if (m_firstFrame) {
        picture::Bitmap& bitmap = m_window.Image->bitmap();
        // Meets the frame sink (streaming thread) installing a frame; held only to read.
        picture::CanvasLock lock(bitmap.canvas());
        m_startImage = bitmap.image();
    }
    ui::Guarded([this] { m_window.OpenMediaFile(m_path); });

    if (!QFileInfo(m_path).isFile()) {
        Fail(QFileInfo::exists(m_path) ? QStringLiteral("not a file") : QStringLiteral("no such file"));
        return;
    }
    const media::RenderResult result = m_window.FilterGraph->LastRenderResult();
    if (result == media::RenderResult::Pending) {
        // Single shot, so files opened later in the same window are not reported under this path.
        connect(m_window.FilterGraph, &TFilterGraph::renderFinished, this, &StartFile::RenderFinished,
                Qt::SingleShotConnection);
    } else if (result != media::RenderResult::Ok) {
        Fail(QStringLiteral("cannot be played"));
        return;
    }
    if (m_firstFrame) {
        m_poll.start();
        m_giveUp.start();
    }
}

void StartFile::RenderFinished(media::RenderResult result)
{
    if (result != media::RenderResult::Ok)
        Fail(QStringLiteral("cannot be played"));
    else if (m_firstFrame && m_window.FilterGraph->Inspect().videoStreams == 0)
        Fail(QStringLiteral("has no video"));  // it plays, but no frame will come
}

void StartFile::CheckPicture()
{
    int width = 0;
    int height = 0;
    {
        picture::Bitmap& bitmap = m_window.Image->bitmap();
        // Meets the frame sink (streaming thread) installing a frame. The references
        // taken here are dropped before the lock is released, as the bitmap asks.
        picture::CanvasLock lock(bitmap.canvas());
        const std::shared_ptr<const picture::FrameImage> image = bitmap.image();
        const std::shared_ptr<const void> start = m_startImage.lock();
        // If the old image is gone, start is null and any image counts as new, even one allocated
        // at the old address.
        if (!image || image == start)
            return;
        width = image->width;
        // The stored height can be negative; a height of -1080 is printed as 1080.
        height = std::abs(image->height);
    }
    m_poll.stop();
    m_giveUp.stop();
    PrintLine(stdout, QStringLiteral("%1x%2").arg(width).arg(height));
    QuitWith(0);
}

void StartFile::Fail(const QString& why)
{
    // Several causes can arrive for one file, such as the time limit and then a late render
    // result; only the first is printed.
    if (m_reported)
        return;
    m_reported = true;
    PrintLine(stderr, QStringLiteral("ostrevin: %1: %2").arg(m_path, why));
    if (m_firstFrame) {
        m_poll.stop();
        m_giveUp.stop();
        QuitWith(1);
    }
}
