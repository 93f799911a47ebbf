#include "ui/SpinEdit.h"

#include "public/StrToInt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace ui {

namespace {

constexpr int kArrowWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;
constexpr int kNoLimit = 32767;  // QLineEdit's own "unlimited"

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isAcceptedChar(QChar c, const QString& decimalPoint)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == QLatin1Char('+') || c == QLatin1Char('-'))
        return true;
    if (decimalPoint.size() == 1 && c == decimalPoint.front())
        return true;
    return c.category() == QChar::Other_Control;  // Backspace, Tab, Escape, Ctrl+letter ...
}

// The focus goes to another control of this window. A deactivated window or an
// opened popup (the edit's context menu) keeps its focus control.
bool leavesToAnotherControl(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);  // every character passes the key filter
    m_edit->setText(QStringLiteral("0"));
    m_lastText = m_edit->text();
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &SpinEdit::onTextChanged);

    m_up = makeArrow(Qt::UpArrow, +1);
    m_down = makeArrow(Qt::DownArrow, -1);

    setFocusPolicy(m_edit->focusPolicy());
    setFocusProxy(m_edit);
}

SpinEdit::~SpinEdit()
{
    m_edit->removeEventFilter(this);
}

// The step comes with each click: on release over the arrow, and with each auto-repeat
// while it is held (QAbstractButton emits clicked() for every repeat). The arrow takes
// no focus itself: Qt hands the press's focus to the spin edit, whose proxy is the field.
QToolButton* SpinEdit::makeArrow(Qt::ArrowType arrow, int delta)
{
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    connect(button, &QToolButton::clicked, this, [this, delta] { step(delta); });
    return button;
}

void SpinEdit::setMinValue(int32_t v)
{
    m_min = v;
}

void SpinEdit::setMaxValue(int32_t v)
{
    m_max = v;
}

void SpinEdit::setMaxLength(int n)
{
    m_edit->setMaxLength(n > 0 ? n : kNoLimit);
}

int SpinEdit::maxLength() const
{
    return m_edit->maxLength() == kNoLimit ? 0 : m_edit->maxLength();
}

int32_t SpinEdit::Value() const
{
    return TryStrToInt(m_edit->text()).value_or(m_min);
}

void SpinEdit::setValue(int32_t v)
{
    setText64(clamp64(v));
}

int32_t SpinEdit::Clamp(int32_t v) const
{
    return static_cast<int32_t>(clamp64(v));
}

// Wide, so that a step past the 32-bit range is clamped like any other number
// (and, with Min == Max, kept as the number it is).
int64_t SpinEdit::clamp64(int64_t v) const
{
    if (m_min == m_max)
        return v;
    if (v < m_min)
        return m_min;
    if (v > m_max)
        return m_max;
    return v;
}

void SpinEdit::step(int delta)
{
    setText64(clamp64(int64_t{Value()} + delta));
}

void SpinEdit::setText64(int64_t v)
{
    setText(QString::number(v));
}

QString SpinEdit::text() const
{
    return m_edit->text();
}

// The same text leaves the field alone: no change event, cursor and selection kept.
void SpinEdit::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void SpinEdit::onTextChanged(const QString& text)
{
    if (text == m_lastText)
        return;
    m_lastText = text;
    emit changed();
}

void SpinEdit::clampOnLeave()
{
    const int32_t v = Value();
    if (Clamp(v) != v)
        setValue(v);
}

// Keys without a character (arrows, Home, End, Delete) and Ctrl shortcuts pass.
bool SpinEdit::refuses(const QKeyEvent* key) const
{
    if (isEnter(key->key()))
        return true;
    if (key->modifiers() & Qt::ControlModifier)
        return false;
    const QString decimalPoint = QLocale().decimalPoint();
    const QString text = key->text();
    if (text == decimalPoint)
        return false;
    return std::any_of(text.begin(), text.end(), [&](QChar c) { return !isAcceptedChar(c, decimalPoint); });
}

// The focus-out clamp runs from the focus change itself. A click gives the focus on
// the mouse press and is handled on the release, so the clamped text is in place
// before the clicked control acts.
bool SpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        if (refuses(key)) {
            QApplication::beep();
            emit keyRefused();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (leavesToAnotherControl(static_cast<QFocusEvent*>(event)->reason()))
            clampOnLeave();
    }
    return QWidget::eventFilter(watched, event);
}

// The arrows stand stacked at the right, inside the field's frame; the text stops before them.
void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_edit);
    const int arrowWidth = std::min(kArrowWidth, width() / 2);
    const int inner = height() - 2 * frame;
    const int upHeight = (inner + 1) / 2;
    const int x = width() - frame - arrowWidth;
    m_edit->setGeometry(rect());
    m_edit->setTextMargins(0, 0, arrowWidth, 0);
    m_up->setGeometry(x, frame, arrowWidth, upHeight);
    m_down->setGeometry(x, frame + upHeight, arrowWidth, inner - upHeight);
}

QSize SpinEdit::sizeHint() const
{
    return m_edit->sizeHint() + QSize(kArrowWidth, 0);
}

}  // namespace ui
