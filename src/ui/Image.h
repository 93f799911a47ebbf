#pragma once

#include "Bitmap.h"

#include <QWidget>

namespace ui {

// The picture area: paints its bitmap's current image stretched to the whole
// rectangle (aspect ratio not kept, nearest neighbour).
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);

    Bitmap& bitmap() { return m_bitmap; }

    // The start picture: black, the widget's size, the display's bits per pixel.
    void CreateStartPicture(int width, int height);

    // Writes the current picture as a BMP file. Raises AppError on failure.
    // Call under the canvas lock.
    void SaveToFile(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bitmap m_bitmap;
};

}  // namespace ui
