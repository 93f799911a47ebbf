#pragma once

#include "picture/Bitmap.h"
#include "picture/FrameSink.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <memory>

namespace ui {

// Bits per pixel of a display of this colour depth, as its bitmaps store pixels: a
// depth of 24 is kept in 32-bit pixels (X11 stores it so); 32 when unknown.
int DisplayBitsPerPixel(int depth);

// The picture area: paints its bitmap's current image stretched to the whole
// rectangle (aspect ratio not kept, nearest neighbour, bottom-up images right side up).
// The stretched picture is made once per image and widget size, at the widget's
// size, and drawn unscaled; repaints of the same image only draw it again.
class Image : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);
    ~Image() override;

    picture::Bitmap& bitmap() { return m_bitmap; }
    // The frame sink over this picture's bitmap.
    picture::FrameSink& frameSink() { return m_frameSink; }

    // The start picture: black, of this size, in the display's bits per pixel.
    void CreateStartPicture(int width, int height);

    // Writes the current picture as a BMP file; with squarePixels, scaled to the
    // display aspect ratio of its stream first (unchanged when its pixels are square).
    // Raises AppError on failure. Call under the canvas lock.
    void SaveToFile(const QString& path, bool squarePixels = false);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    // The queued repaint request, on the UI thread.
    void RepaintRequested();

private:
    // Stretches the image to the widget's size in device pixels, unless that is what
    // m_stretched already holds. UI thread, under the canvas lock.
    void Stretch(const std::shared_ptr<const picture::FrameImage>& current);
    // Asks the UI thread for a repaint without waiting; requests merge. Any thread.
    void RequestRepaint();

    picture::Bitmap m_bitmap;
    picture::FrameSink m_frameSink{m_bitmap};
    // True while a queued repaint request is on its way; set by the installing
    // thread, cleared on the UI thread when the request arrives.
    std::atomic<bool> m_repaintPending{false};
    // UI thread only: the stretched picture and what it was made from. The weak
    // reference keeps the image's control block, so a later image never compares
    // equal to it even when it takes the same memory.
    QImage m_stretched;
    std::weak_ptr<const picture::FrameImage> m_stretchedFrom;
    bool m_stretchedValid = false;  // false: nothing to draw but black
};

}  // namespace ui
