#pragma once

#include "media/SampleGrabber.h"
#include "ui/Image.h"

#include <atomic>

// Binds a grabber to the picture area's frame sink as the main window does (every
// frame goes to FrameSink::Take with the grabber's connected format) and remembers
// the sample time of the last frame delivered.
class GrabberToSink {
public:
    explicit GrabberToSink(ui::Image& image) : m_sink(image.frameSink()) {}

    // The sample time of the last frame delivered, -1 before any.
    std::atomic<double> lastSampleTime{-1.0};

    void Bind(media::TSampleGrabber& grabber)
    {
        grabber.SetOnBuffer([this](media::TSampleGrabber* sender, double time, const media::FrameBuffer& buffer) {
            m_sink.Take(sender->GetConnectedMediaType(), buffer);
            lastSampleTime = time;
        });
    }
    void SetLive(bool live) { m_sink.SetLive(live); }

private:
    picture::FrameSink& m_sink;
};
