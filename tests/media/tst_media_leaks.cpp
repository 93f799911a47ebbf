// Opening and closing files leaves no GStreamer object behind: GStreamer's own
// leaks tracer lists every element still alive after the graphs are gone.

#include "Fixtures.h"
#include "MediaTestKit.h"
#include "media/MediaInit.h"

#include <gst/gst.h>
#include <QTest>

using media::TFilterGraph;

namespace {

GstTracer* LeaksTracer()
{
    GstTracer* found = nullptr;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* item = tracers; item; item = item->next)
        if (!found && G_OBJECT_TYPE(item->data) == g_type_from_name("GstLeaksTracer"))
            found = GST_TRACER(gst_object_ref(item->data));
    g_list_free_full(tracers, gst_object_unref);
    return found;
}

// GStreamer 1.22.0's tracer puts the objects into its list without a reference of
// their own, while freeing the list drops one. Found out once, on an element of our own.
bool g_listTakesNoReference = false;

void FindOutListReferences(GstTracer* tracer)
{
    GstElement* probe = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("identity", "tracer-probe")));
    gst_object_ref(probe);  // two, so that a dropped one frees nothing
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    if (info)
        gst_structure_free(info);
    g_listTakesNoReference = G_OBJECT(probe)->ref_count == 1;
    if (!g_listTakesNoReference)
        gst_object_unref(probe);
    gst_object_unref(probe);
}

// The names of the live elements the tracer knows of.
QStringList LiveElements(GstTracer* tracer)
{
    GstStructure* info = nullptr;
    g_signal_emit_by_name(tracer, "get-live-objects", &info);
    QStringList names;
    if (!info)
        return names;
    const GValue* list = gst_structure_get_value(info, "live-objects-list");
    for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
        const GstStructure* entry = gst_value_get_structure(gst_value_list_get_value(list, i));
        const GValue* object = gst_structure_get_value(entry, "object");
        if (!object || !G_VALUE_HOLDS_OBJECT(object) || !g_value_get_object(object))
            continue;
        if (g_listTakesNoReference)
            g_object_ref(g_value_get_object(object));
        if (GST_IS_ELEMENT(g_value_get_object(object)))
            names << QString::fromUtf8(GST_OBJECT_NAME(g_value_get_object(object)));
    }
    gst_structure_free(info);
    return names;
}

}  // namespace

class MediaLeaks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closedGraphsLeaveNoElement_data();
    void closedGraphsLeaveNoElement();
};

void MediaLeaks::initTestCase()
{
    mediatest::UseSilentAudioSink();
    // The tracer is chosen when GStreamer starts, which is here.
    qputenv("GST_TRACERS", "leaks(filters=GstElement,stack-traces-flags=none)");
    media::InitializeMedia(nullptr, nullptr);
    GstTracer* tracer = LeaksTracer();
    if (!tracer)
        QSKIP("GStreamer's leaks tracer is not available");
    FindOutListReferences(tracer);
    gst_object_unref(tracer);
}

void MediaLeaks::closedGraphsLeaveNoElement_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("H.264 and Vorbis") << QStringLiteral("clip.mkv");
    QTest::newRow("MPEG-1 with MPEG audio") << QStringLiteral("clip.mpg");
    QTest::newRow("RealMedia") << QStringLiteral("clip.rm");
    QTest::newRow("audio only") << QStringLiteral("audio-only.mkv");
    QTest::newRow("no media") << QStringLiteral("garbage.avi");
}

void MediaLeaks::closedGraphsLeaveNoElement()
{
    QFETCH(QString, name);
    GstTracer* tracer = LeaksTracer();
    QVERIFY(tracer);
    {
        mediatest::Rig rig;
        for (int cycle = 0; cycle < 3; ++cycle) {
            rig.open(Fixtures::path(name));
            rig.graph.PlayGraph();
            QTest::qWait(150);
            // The tracer sees the graph while it is up.
            QVERIFY(LiveElements(tracer).contains(QStringLiteral("FilterGraph")));
            rig.graph.StopAndClearGraph();
            rig.graph.setActive(false);
        }
    }
    const QStringList alive = LiveElements(tracer);
    gst_object_unref(tracer);
    QVERIFY2(alive.isEmpty(), qPrintable(alive.join(QStringLiteral(", "))));
}

QTEST_MAIN(MediaLeaks)
#include "tst_media_leaks.moc"
