// A graph that cannot be made at all: an element of the video path is missing.
// The set-up raises one error naming it and leaves the graph inactive.

#include "ErrorRecorder.h"
#include "Fixtures.h"
#include "LogRecorder.h"
#include "MediaTestKit.h"
#include "media/MediaInit.h"
#include "public/AppError.h"
#include "ui/ErrorHandler.h"

#include <gst/gst.h>
#include <QTest>

using media::GraphState;
using media::RenderResult;

class MediaMissingElement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Before missingElementIsNamed, which leaves the graph without an element it needs.
    void missingDecoderIsLogged();
    void missingElementIsNamed();
};

void MediaMissingElement::initTestCase()
{
    mediatest::UseSilentAudioSink();
    media::InitializeMedia(nullptr, nullptr);
}

void MediaMissingElement::missingDecoderIsLogged()
{
    // Without a Vorbis decoder the sound-only file has nothing to play.
    GstRegistry* registry = gst_registry_get();
    for (const char* name : {"vorbisdec", "ivorbisdec", "avdec_vorbis"}) {
        if (GstPluginFeature* decoder = gst_registry_lookup_feature(registry, name)) {
            gst_registry_remove_feature(registry, decoder);
            gst_object_unref(decoder);
        }
    }
    testsupport::LogRecorder log;
    mediatest::Rig rig;
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("audio-only.mkv"))), RenderResult::Failed);
    QVERIFY2(!log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: missing element, reported by /GstPlayBin:)"
                                      R"(.*missing-plugin.*audio/x-vorbis)"))
                  .isEmpty(),
             qPrintable(log.messages().join(u'\n')));
    QVERIFY(!log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: error from /GstPlayBin:)")).isEmpty());
}

void MediaMissingElement::missingElementIsNamed()
{
    testsupport::LogRecorder log;
    mediatest::Rig rig;
    // With everything installed the graph comes up.
    rig.graph.setActive(true);
    QVERIFY(rig.graph.Active());
    rig.graph.setActive(false);
    rig.receiver.log.clear();

    // Take videoconvert out of this process's registry.
    GstRegistry* registry = gst_registry_get();
    GstPluginFeature* convert = gst_registry_lookup_feature(registry, "videoconvert");
    QVERIFY(convert);
    gst_registry_remove_feature(registry, convert);
    gst_object_unref(convert);

    ErrorRecorder errors;
    ui::Guarded([&] { rig.graph.setActive(true); });
    QCOMPARE(errors.texts().size(), 1);
    QVERIFY2(errors.texts().first().contains(QStringLiteral("videoconvert")), qPrintable(errors.texts().first()));
    QVERIFY(errors.texts().first().contains(QStringLiteral("gstreamer1.0-plugins-base")));
    QVERIFY2(!log.find(QStringLiteral(R"(^ostrevin\.media: missing element: no factory "videoconvert" )"
                                      R"(\(package gstreamer1\.0-plugins-base\)$)"))
                  .isEmpty(),
             qPrintable(log.messages().join(u'\n')));
    QVERIFY(!rig.graph.Active());
    QCOMPARE(rig.graph.GetGraphState(), GraphState::Uninitialised);
    QVERIFY(rig.receiver.log.isEmpty());
    // The rest of an opening finds no graph and does nothing.
    QCOMPARE(rig.graph.RenderMediaFile(Fixtures::path(QStringLiteral("clip.mkv"))), RenderResult::NoGraph);
    QVERIFY(!rig.graph.PlayGraph());
}

QTEST_MAIN(MediaMissingElement)
#include "tst_media_missing_element.moc"
