// A BMP from `ostrevin extract` is byte for byte the BMP the window saves of the same
// frame: the real window plays a frame-numbered clip, is paused and saves the frame it
// shows; extract then writes that frame (by its number) from the command line.
#include "../main/WindowHarness.h"
#include "ExtractClips.h"
#include "ExtractProcess.h"

#include "media/FilterGraph.h"
#include "picture/Bitmap.h"
#include "ui/Image.h"
#include "ui/SpinEdit.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>

using media::GraphState;

namespace {

// The width of the picture in the picture area (0: none). Meets the frame sink
// (streaming thread) installing a frame; the reference is dropped under the lock.
int PictureWidth(TFrmMain& w)
{
    picture::Bitmap& bitmap = w.Image->bitmap();
    picture::CanvasLock lock(bitmap.canvas());
    const std::shared_ptr<const picture::FrameImage> image = bitmap.image();
    return image ? image->width : 0;
}

}  // namespace

class TestExtractWindow : public QObject {
    Q_OBJECT
private slots:
    void bmpEqualsWindowSave_data();
    void bmpEqualsWindowSave();
};

void TestExtractWindow::bmpEqualsWindowSave_data()
{
    QTest::addColumn<QString>("clip");
    for (const QString& clip : ExtractClips::numbered())
        QTest::newRow(qPrintable(clip)) << clip;
}

void TestExtractWindow::bmpEqualsWindowSave()
{
    QFETCH(QString, clip);
    const QString path = ExtractClips::path(clip);
    QVERIFY(!path.isEmpty());

    WindowHarness h;
    TFrmMain& w = *h.window;
    QTemporaryDir windowOut;
    QVERIFY(h.showActive());
    w.edFileDir->setText(windowOut.path());
    w.edPreText->setText(QStringLiteral("w"));
    h.open(path);
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Playing, 10000);
    QTest::qWait(300);                                       // some frames into the clip
    QTRY_COMPARE_WITH_TIMEOUT(PictureWidth(w), 160, 10000);  // the clip's frames, not the area's start picture
    QTest::mouseClick(w.btnPause, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w.FilterGraph->GetGraphState(), GraphState::Paused, 10000);
    QTest::mouseClick(w.btnGetPic, Qt::LeftButton);
    const QString saved = w.BuildPictureFileName(w.spStartNum->Value());
    QFile windowFile(saved);
    QVERIFY2(windowFile.open(QIODevice::ReadOnly), qPrintable(saved));
    const QByteArray windowBytes = windowFile.readAll();
    const int frame = ExtractClips::FrameNumber(QImage::fromData(windowBytes, "BMP"));
    QVERIFY2(frame >= 0, "the window's picture shows a frame number");

    QTemporaryDir out;
    const ExtractRun run =
        RunExtract({path, QStringLiteral("--at"), QStringLiteral("#%1").arg(frame), QStringLiteral("--format"),
                    QStringLiteral("bmp"), QStringLiteral("--out"), out.path()});
    QCOMPARE(run.exitCode, 0);
    QFile extracted(out.filePath(QStringLiteral("0001.bmp")));
    QVERIFY(extracted.open(QIODevice::ReadOnly));
    const QByteArray extractedBytes = extracted.readAll();
    QCOMPARE(extractedBytes.size(), windowBytes.size());
    QVERIFY2(extractedBytes == windowBytes, qPrintable(QStringLiteral("frame %1 differs").arg(frame)));
}

QTEST_MAIN(TestExtractWindow)
#include "tst_extract_window.moc"
