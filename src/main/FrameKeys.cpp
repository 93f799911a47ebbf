/*
 * Turns key presses in one window into frame commands, leaving focused controls the keys they
 * need. The application-wide filter picks out presses delivered to the window's focused widget,
 * FrameKeyFor maps each to a command or None, and the handler runs for a command. A handled press
 * is consumed, so the widget does not receive it.
 */
#include "main/FrameKeys.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A text or spin field (or a part of one) has the focus.
bool IsTextField(const QWidget* focus)
{
    // Focus can sit on a child inside the field, so the parents are tried too; a null focus gives
    // false.
    for (const QWidget* widget = focus; widget; widget = widget->parentWidget())
        if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
            qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
            return true;
    return false;
}

}  // namespace

FrameKey FrameKeyFor(const QKeyEvent& event, const QWidget* focus)
{
    // The keypad flag is ignored so that keypad keys work too; Shift, Ctrl, Alt or Meta rules the
    // key out.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || IsTextField(focus))
        return FrameKey::None;
    switch (event.key()) {
        case Qt::Key_Period:
            return FrameKey::StepForward;
        case Qt::Key_Comma:
            return FrameKey::StepBack;
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (qobject_cast<const QAbstractSlider*>(focus))
                return FrameKey::None;
            return event.key() == Qt::Key_Right ? FrameKey::StepForward : FrameKey::StepBack;
        case Qt::Key_Space:
            if (qobject_cast<const QAbstractButton*>(focus))
                return FrameKey::None;
            return FrameKey::PauseContinue;
        default:
            return FrameKey::None;
    }
}

FrameKeys::FrameKeys(QWidget* window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    // Being a child of the window, this object is deleted with it, and Qt then drops the filter.
    qApp->installEventFilter(this);
}

bool FrameKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    // Only keys meant for this window (not a dialog over it); each press once, where
    // it is delivered to the focused control.
    if (target->window() != m_window || target != QApplication::focusWidget())
        return false;
    const FrameKey key = FrameKeyFor(*static_cast<QKeyEvent*>(event), target);
    // Returning false lets the press go on to the focused control.
    if (key == FrameKey::None || !m_handler)
        return false;
    m_handler(key);
    return true;
}
