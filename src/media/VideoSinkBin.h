#pragma once

// Media-layer internal: the video sink of one pipeline.

#include "media/FrameFloor.h"
#include "media/GstElements.h"
#include "picture/YuvToBgr.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <memory>
#include <optional>

namespace media {

class TSampleGrabber;
class VideoRenderer;

// The video sink bin that playbin renders the video into:
//   videoconvert ! video/x-raw,format={ 8-bit YUV layouts, BGR }
//   [BGR rows turned bottom-up in place]
//   ! identity "SampleGrabber" (its sink pad feeds the grabber, once per frame)
//   ! appsink "VideoWindow" (in step with the clock, feeds the preview's renderer)
// The decoder's 8-bit YUV passes videoconvert untouched: the frame copy converts each
// frame to bottom-up BGR as it copies it, and the preview converts only the pixels it
// shows. Other formats are converted by videoconvert (to BGR when they are RGB).
class VideoSinkBin {
public:
    // Creates the bin; raises AppError naming an element that is not installed.
    VideoSinkBin();
    ~VideoSinkBin();
    VideoSinkBin(const VideoSinkBin&) = delete;
    VideoSinkBin& operator=(const VideoSinkBin&) = delete;

    GstElement* bin() const { return m_bin.get(); }
    // The floor under the decoded frames, before the conversion.
    FrameFloor& Floor() { return m_floor; }

    // Routes the frames to the grabber and the preview (either may be absent).
    // UI thread, while the pipeline is in NULL; both must outlive the pipeline.
    void Connect(TSampleGrabber* grabber, std::shared_ptr<VideoRenderer> renderer);

    // Off: frames leave as fast as they are decoded, not in step with the clock (a
    // reader with no preview). On by default. UI thread, while the pipeline is in NULL.
    void SetPaced(bool paced);

private:
    static GstPadProbeReturn OnConvertedPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnGrabberPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn OnRendererPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);

    GstBuffer* BottomUp(GstBuffer* buffer);
    void GrabberCaps(GstCaps* caps);
    void GrabberBuffer(GstBuffer* buffer);
    bool HoldPlanes(GstBuffer* buffer, picture::YuvPlanes& planes, std::shared_ptr<const void>& owner);
    void PresentSample(GstSample* sample);

    ElementPtr m_bin;
    FrameFloor m_floor;
    GstElement* m_converted = nullptr;       // owned by the bin
    GstElement* m_grabberElement = nullptr;  // owned by the bin
    GstElement* m_appSink = nullptr;         // owned by the bin

    // Set on the UI thread before streaming starts; read on the streaming thread.
    TSampleGrabber* m_grabber = nullptr;
    std::shared_ptr<VideoRenderer> m_renderer;

    // Streaming thread only (the bin's pads stream on one thread at a time).
    GstVideoInfo m_convertedInfo;
    bool m_convertedKnown = false;
    GstSegment m_segment;
    GstVideoInfo m_grabberInfo;
    bool m_grabberKnown = false;
    std::optional<picture::YuvPlanes> m_grabberPlanar;  // set: the grabber's frames come as planes
    GstVideoInfo m_previewInfo;
    std::optional<picture::YuvPlanes> m_previewPlanar;
    GstCaps* m_previewCaps = nullptr;
};

}  // namespace media
