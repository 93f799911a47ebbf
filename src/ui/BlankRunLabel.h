#pragma once

#include <QLabel>

namespace ui {

// A one-line label whose blanks are half an em wide, as in the bitmap CJK
// fonts the window was laid out for, so that controls placed in a run of
// blanks sit in the gap whatever font the system falls back to.
class BlankRunLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
