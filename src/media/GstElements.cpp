/*
 * Creates GStreamer elements by factory name and reports a factory that is not installed as an
 * AppError, with a Debian package name where the table has one. MakeElement logs the failure
 * before it throws, while HasElementFactory just asks the registry, so a caller can choose another
 * route without an exception.
 */
#include "media/GstElements.h"

#include "public/AppError.h"
#include "public/Log.h"

#include <QString>
#include <cstring>

namespace media {

namespace {

// The Debian package that provides each element this layer creates.
const char* PackageOf(const char* factory)
{
    struct Entry {
        const char* factory;
        const char* package;
    };
    static constexpr Entry kEntries[] = {
        {"playbin", "gstreamer1.0-plugins-base"}, {"videoconvert", "gstreamer1.0-plugins-base"},
        {"appsink", "gstreamer1.0-plugins-base"}, {"capsfilter", "libgstreamer1.0-0"},
        {"identity", "libgstreamer1.0-0"},        {"fakesink", "libgstreamer1.0-0"},
        {"volume", "gstreamer1.0-plugins-base"},  {"autoaudiosink", "gstreamer1.0-plugins-good"},
    };
    for (const Entry& entry : kEntries)
        if (std::strcmp(entry.factory, factory) == 0)
            return entry.package;
    // Null means the factory has no table entry; MissingElement then leaves the package out of its
    // text and the log says "unknown".
    return nullptr;
}

AppError MissingElement(const char* factory)
{
    const char* package = PackageOf(factory);
    QString text = QStringLiteral("无法创建媒体图：缺少 GStreamer 元件 %1").arg(QString::fromUtf8(factory));
    if (package)
        text += QStringLiteral("（软件包 %1）").arg(QString::fromUtf8(package));
    return AppError(text);
}

}  // namespace

bool HasElementFactory(const char* factory)
{
    GstElementFactory* found = gst_element_factory_find(factory);
    if (!found)
        return false;
    // The lookup returns a reference of its own, which must be dropped here or it leaks.
    gst_object_unref(found);
    return true;
}

ElementPtr MakeElement(const char* factory, const char* name)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element) {
        qCWarning(lcMedia, "missing element: no factory \"%s\" (package %s)", factory,
                  PackageOf(factory) ? PackageOf(factory) : "unknown");
        throw MissingElement(factory);
    }
    // A new element's reference is floating; sinking it makes it the one ElementPtr owns, so a bin
    // that later takes the element adds its own.
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(element)));
}

}  // namespace media
