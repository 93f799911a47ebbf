#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// The window-wide keys for finding a frame: "." or Right steps one frame on, "," or
// Left one frame back, Space pauses or continues. A key acts only when the focused
// control does not use it: text and spin fields keep every key, track bars their
// arrows, buttons Space.
enum class FrameKey { None, StepForward, StepBack, PauseContinue };

// Which window key the event is, with `focus` holding the keyboard focus.
FrameKey FrameKeyFor(const QKeyEvent& event, const QWidget* focus);

// Watches the key presses of one window (installed on the application, so that it
// sees them before the focused control) and runs the handler for its keys.
class FrameKeys : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(FrameKey)>;
    FrameKeys(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Handler m_handler;
};
