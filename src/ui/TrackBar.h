#pragma once

#include <QSlider>

namespace ui {

// A horizontal track bar. Setting Position by the program clamps it to Min..Max
// and fires changed() only when the position really changes; every scroll action
// of the user (mouse or keys) fires changed(), also when the position stays.
//
// Exactly one changed() per notification, with the new position already in place:
// a user action that moves the position is reported by the value change that ends
// the action; one that leaves it (Left at the minimum) is reported from the action
// itself. Any other change of the value (setPosition, a narrowed range) is reported
// once, as it happens.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    int Position() const { return value(); }
    void setPosition(int position);

signals:
    void changed();

private:
    void onActionTriggered(int action);
};

}  // namespace ui
