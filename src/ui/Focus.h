#pragma once

#include <QWidget>

namespace ui {

// Gives the keyboard focus back to the list of saved files after a button's action.
inline void FocusTo(QWidget* target)
{
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

}  // namespace ui
