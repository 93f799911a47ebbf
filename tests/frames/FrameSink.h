#pragma once

#include "Image.h"
#include "SampleGrabber.h"

#include <atomic>

// The frame sink's steps as the main window runs them on the streaming thread:
// return at once while the live-display switch is off, else copy the frame into
// the picture area's bitmap under its canvas lock.
class FrameSink {
public:
    explicit FrameSink(ui::Image& image) : m_image(image) {}

    std::atomic<bool> callBack{true};
    // The sample time of the last frame handed over, -1 before any.
    std::atomic<double> lastSampleTime{-1.0};

    void Bind(media::TSampleGrabber& grabber)
    {
        grabber.SetOnBuffer([this](media::TSampleGrabber* sender, double time, const void* buffer, int32_t length) {
            if (callBack.load(std::memory_order_relaxed)) {
                ui::CanvasLock lock(m_image.bitmap().canvas());
                sender->CopyFrameToBitmap(&m_image.bitmap(), buffer, length);
            }
            lastSampleTime = time;
        });
    }

private:
    ui::Image& m_image;
};
