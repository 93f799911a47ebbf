#pragma once

#include "GraphState.h"
#include "NoticeReceiver.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace media {

class TSampleGrabber;
class TVideoWindow;

// The media graph: one GStreamer pipeline per activation. All calls on the UI thread.
class TFilterGraph : public QObject {
    Q_OBJECT
public:
    explicit TFilterGraph(QObject* parent = nullptr);
    ~TFilterGraph() override;

    // Settings.
    bool GraphEdit = true;
    bool LinearVolume = true;

    // Bound components (non-owning).
    void BindVideoWindow(TVideoWindow* window);
    void BindSampleGrabber(TSampleGrabber* grabber);
    void AddNoticeReceiver(NoticeReceiver* receiver);

    bool Active() const;
    void setActive(bool active);

    int RenderMediaFile(const QString& path);  // GStreamer-flavoured result code; 1 (S_FALSE) without graph
    bool PlayGraph();
    bool PauseGraph();
    void StopAndClearGraph();
    GraphState GetGraphState() const;
    void SetGraphVolume(int volume);
    int Volume() const;

    // The seeking interface (positions in 100-ns units); all false without a graph.
    bool HasSeeking() const;
    bool GetDuration(int64_t& duration) const;
    bool GetCurrentPosition(int64_t& position) const;
    bool GetStopPosition(int64_t& position) const;
    bool SetPositions(int64_t current, int64_t stop);
};

}  // namespace media
