#pragma once

// Media-layer internal: GStreamer object ownership and element creation.

#include <gst/gst.h>

#include <memory>

namespace media {

struct GstObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};

// An owned (non-floating) reference to an element.
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;

// Creates an element of `factory` (optionally named) and takes ownership of it.
// Raises AppError naming the element and the package that provides it when the
// factory is not installed.
ElementPtr MakeElement(const char* factory, const char* name = nullptr);

// True when the factory is installed.
bool HasElementFactory(const char* factory);

}  // namespace media
