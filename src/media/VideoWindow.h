#pragma once

#include "media/NoticeReceiver.h"

#include <QWidget>
#include <atomic>
#include <memory>

namespace media {

class VideoRenderer;

// The preview: black until a video stream reaches its renderer, then the newest
// frame stretched to the whole rectangle (aspect ratio not kept). The frames are
// placed at a play notice when the renderer is connected; the preview goes black
// again when the graph is taken down. Painted on the UI thread; a new frame only
// asks for a repaint, and repaint requests merge.
class TVideoWindow : public QWidget, public NoticeReceiver {
    Q_OBJECT
public:
    explicit TVideoWindow(QWidget* parent = nullptr);
    ~TVideoWindow() override;

    // True while the preview shows the video of the current graph.
    bool Placed() const { return m_placed; }

    // NoticeReceiver.
    void ControlNotify(ControlNotice notice, int flag) override;
    void GraphEventNotify(const GraphEvent& event) override;

    // --- graph side (media layer only) ---
    // The renderer the graph's video sink feeds; the graph attaches it at set-up
    // and detaches it at take-down.
    const std::shared_ptr<VideoRenderer>& Renderer() const { return m_renderer; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    // The queued repaint request, on the UI thread.
    void RepaintRequested();

private:
    void RequestRepaint();  // streaming thread
    void UpdateTargetSize();

    std::shared_ptr<VideoRenderer> m_renderer;
    std::atomic<bool> m_repaintPending{false};
    bool m_playing = false;  // a play notice came since the graph was set up
    bool m_placed = false;
};

}  // namespace media
