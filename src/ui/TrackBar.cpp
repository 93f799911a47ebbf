#include "ui/TrackBar.h"

#include <algorithm>

namespace ui {

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    setTracking(true);  // a drag moves the value with the thumb, one action per step
    connect(this, &QAbstractSlider::valueChanged, this, &TrackBar::changed);
    connect(this, &QAbstractSlider::actionTriggered, this, &TrackBar::onActionTriggered);
}

void TrackBar::setPosition(int position)
{
    setValue(std::clamp(position, minimum(), maximum()));
}

// actionTriggered comes after the slider position is set and before the value follows
// it. When the two already agree, no value change will follow: report the action here.
void TrackBar::onActionTriggered(int action)
{
    if (action != SliderNoAction && sliderPosition() == value())
        emit changed();
}

}  // namespace ui
