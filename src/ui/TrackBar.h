#pragma once

#include <QSlider>

namespace ui {

// A horizontal track bar. Setting Position by the program clamps it to Min..Max
// and fires changed() only when the position really changes; every scroll action
// of the user (mouse or keys) fires changed(), also when the position stays.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TrackBar(QWidget* parent = nullptr);

    int Position() const { return value(); }
    void setPosition(int position);

signals:
    void changed();
};

}  // namespace ui
