#pragma once

#include <QWidget>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace ui {

// An edit field with up/down arrows whose Value is read from its text.
//  - Value(): the text converted by TryStrToInt; MinValue when it is no integer.
//  - Clamp(v): v when Min == Max; else Min if v < Min; else Max if v > Max; else v.
//  - setValue(v): text := decimal of Clamp(v).
//  - Up/Down arrows and keys: setValue(Value() +/- 1); the arrows repeat after
//    400 ms, then every 100 ms.
//  - Losing the focus: if Clamp(Value()) != Value(), setValue(Value()); done before
//    the click of the control that takes the focus.
//  - Typing: digits, '+', '-', the decimal separator and control keys other than
//    Enter; anything else beeps. Pasted text is not filtered. MaxLength limits.
//  - changed() fires on every text change and only then.
//
// The bounds may be given in any order: with Min 1 and Max 0 every number of 0 or
// less becomes 1 and every number of 1 or more becomes 0. Setting a bound does not
// touch the text.
class SpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);
    ~SpinEdit() override;

    int32_t MinValue() const { return m_min; }
    int32_t MaxValue() const { return m_max; }
    void setMinValue(int32_t v);
    void setMaxValue(int32_t v);
    // 0: no limit. Limits what the user types or pastes; Qt's line edit also cuts
    // text set by the program to this length.
    void setMaxLength(int n);
    int maxLength() const;

    int32_t Value() const;
    void setValue(int32_t v);
    int32_t Clamp(int32_t v) const;

    QString text() const;
    void setText(const QString& text);

    QLineEdit* editor() const { return m_edit; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

    QSize sizeHint() const override;

signals:
    void changed();
    // A typed character was refused (the beep has sounded).
    void keyRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeArrow(Qt::ArrowType arrow, int delta);
    void step(int delta);
    void setText64(int64_t v);
    int64_t clamp64(int64_t v) const;
    void clampOnLeave();
    bool refuses(const QKeyEvent* key) const;
    void onTextChanged(const QString& text);

    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int32_t m_min = 0;
    int32_t m_max = 0;
    QString m_lastText;
};

}  // namespace ui
