// The media layer's log (ostrevin.media): off by default; switched on, a file that
// does not open can be diagnosed from it.

#include "Fixtures.h"
#include "LogRecorder.h"
#include "MediaTestKit.h"

#include <QSet>
#include <QTest>

using media::RenderResult;
using testsupport::LogRecorder;

// Each test records the log while a rig opens files, then searches the recorded messages with
// regular expressions. Those that expect messages pass the whole log to the failing check or match
// whole lines, so wording changes in the media layer show up here.
class MediaLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void offByDefault();
    void errorsCarryTextDebugAndSource();
    void renderAndStatesOfEachPipeline();
};

void MediaLog::initTestCase()
{
    mediatest::UseSilentAudioSink();
    // Rules from the environment override the categories' defaults, so offByDefault would judge
    // the caller's settings. Skipping here skips every test of the class.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QSKIP("QT_LOGGING_RULES is set: the categories' defaults cannot be seen");
}

void MediaLog::offByDefault()
{
    LogRecorder log(false);
    mediatest::Rig rig;
    // A failing and a succeeding render both have to stay silent, errors included.
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("garbage.avi"))), RenderResult::Failed);
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("clip.mkv"))), RenderResult::Ok);
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().join(u'\n')));
}

void MediaLog::errorsCarryTextDebugAndSource()
{
    LogRecorder log;
    mediatest::Rig rig;
    const QString file = Fixtures::path(QStringLiteral("garbage.avi"));
    QCOMPARE(rig.open(file), RenderResult::Failed);
    // "<source element's path>: <text> (<debug string>)", the debug string naming the source file of GStreamer.
    const QString error =
        log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: error from /GstPlayBin:FilterGraph/)"
                                R"(\S*typefind: Could not determine type of stream\. \(.*\.c\(\d+\).+\)$)"));
    QVERIFY2(!error.isEmpty(), qPrintable(log.messages().join(u'\n')));
    // The path is escaped because its dots would otherwise match any character, and the closing $
    // rejects a longer path.
    QVERIFY(!log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: rendering )") +
                      QRegularExpression::escape(file) + u'$')
                 .isEmpty());
    QVERIFY(!log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: not rendered$)")).isEmpty());
}

void MediaLog::renderAndStatesOfEachPipeline()
{
    LogRecorder log;
    mediatest::Rig rig;
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("clip.mkv"))), RenderResult::Ok);
    rig.graph.PlayGraph();
    // The pipeline reaches PLAYING some time after PlayGraph returns, so the log is polled instead
    // of read once.
    QTRY_VERIFY_WITH_TIMEOUT(!log.find(QStringLiteral(R"(: state PAUSED -> PLAYING)")).isEmpty(), 10000);
    QVERIFY(!log.find(QStringLiteral(R"(^ostrevin\.media: pipeline \d+: rendered$)")).isEmpty());
    // A new graph is a new pipeline, told apart in the log.
    rig.graph.setActive(false);
    QCOMPARE(rig.open(Fixtures::path(QStringLiteral("clip.mkv"))), RenderResult::Ok);
    // A set counts pipeline numbers, not messages: "pipeline 1" and "pipeline 2" give size 2,
    // while a number used again for the second graph would give 1.
    QSet<QString> prerolled;
    const QRegularExpression preroll(QStringLiteral(R"(^ostrevin\.media: pipeline (\d+): state READY -> PAUSED)"));
    for (const QString& message : log.messages())
        if (const QRegularExpressionMatch match = preroll.match(message); match.hasMatch())
            prerolled.insert(match.captured(1));
    QCOMPARE(prerolled.size(), 2);
}

QTEST_MAIN(MediaLog)
#include "tst_media_log.moc"
