#pragma once

#include <QWidget>
#include <cstdint>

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
class SpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int32_t MinValue() const { return m_min; }
    int32_t MaxValue() const { return m_max; }
    void setMinValue(int32_t v);
    void setMaxValue(int32_t v);
    void setMaxLength(int n);  // 0: no limit

    int32_t Value() const;
    void setValue(int32_t v);
    int32_t Clamp(int32_t v) const;

    QString text() const;
    void setText(const QString& text);

    QLineEdit* editor() const { return m_edit; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int delta);

    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int32_t m_min = 0;
    int32_t m_max = 0;
};

}  // namespace ui
