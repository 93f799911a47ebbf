#pragma once

#include "picture/FrameBuffer.h"

#include <QPointer>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QCloseEvent;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace ui {
class Image;
class SpinEdit;
class TrackBar;
}  // namespace ui

namespace media {
class TDSTrackBar;
class TFilterGraph;
class TSampleGrabber;
class TVideoWindow;
}  // namespace media

namespace picture {
enum class PictureFormat;
class PictureWriter;
struct PictureResult;
}  // namespace picture

class TFrmSelDir;

// The main window: every control the user operates, the preview, the picture
// area and the media graph. Handlers are named after their control and event;
// each runs inside ui::Guarded.
enum class FrameKey;

class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // The folder chooser, created once by the start sequence after this window.
    void SetFolderChooser(TFrmSelDir* chooser) { FrmSelDir = chooser; }

    // Seam for tests: what the open-file dialog answers (nullopt = cancelled).
    using OpenDialogFn = std::function<std::optional<QString>(QWidget* parent)>;
    static void SetOpenDialog(OpenDialogFn fn);
    static const QString& OpenDialogFilter();

    // Shows the window, its frame centred on the screen the pointer is on, with the
    // focus on lstFn.
    void ShowCentred();
    // The top-left corner of a frame of this size centred in the area.
    static QPoint CentredTopLeft(const QRect& area, const QSize& frame);

    // Components, in their designer order.
    media::TFilterGraph* FilterGraph = nullptr;
    media::TSampleGrabber* SampleGrabber = nullptr;
    QFrame* Panel1 = nullptr;
    ui::Image* Image = nullptr;
    QFrame* Panel2 = nullptr;
    QCheckBox* CallBack = nullptr;
    QPushButton* btnGetPic = nullptr;
    QPushButton* OpenPlay = nullptr;
    media::TDSTrackBar* dstbPosition = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnReg = nullptr;
    ui::TrackBar* tbVol = nullptr;
    QPushButton* btnAddDir = nullptr;
    QPushButton* btnGetMorePic = nullptr;
    QLabel* Label1 = nullptr;
    ui::SpinEdit* spPicTime = nullptr;
    ui::SpinEdit* spPicNum = nullptr;
    QLabel* Label2 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edPreText = nullptr;
    QLabel* Label4 = nullptr;
    ui::SpinEdit* spStartNum = nullptr;
    QLineEdit* edFileDir = nullptr;
    QListWidget* lstFn = nullptr;
    QLabel* Label5 = nullptr;
    ui::SpinEdit* spNumLen = nullptr;
    QFrame* Panel4 = nullptr;
    media::TVideoWindow* VideoWindow = nullptr;

    // The picture area's menu (right-click, or the context-menu key): copy, the picture
    // format (one of three, checked) and the square-pixels switch.
    QMenu* PictureMenu = nullptr;
    QAction* actCopyPicture = nullptr;
    QAction* actPicFormatBmp = nullptr;
    QAction* actPicFormatPng = nullptr;
    QAction* actPicFormatJpg = nullptr;
    QAction* actSquarePixels = nullptr;

    // Burst counters.
    int32_t BurstCount = 0;
    int32_t BurstTotal = 0;

    // Handlers.
    void FormCreate();
    void FormClose();
    void OpenPlayClick();
    // Opens a video file: the steps that follow the open dialog's choice. The dialog,
    // the command line and a file dropped on the window all open a file through here.
    void OpenMediaFile(const QString& path);
    void btnPauseClick();
    void FrameKeyPress(FrameKey key);
    void btnGetPicClick();
    void btnGetMorePicClick();
    void btnAddDirClick();
    void tbVolChange();
    void edFileDirChange();
    void edPreTextChange();
    void spPicNumChange();
    void spPicTimeChange();
    void spStartNumChange();
    void spNumLenChange();
    void dstbPositionTimer(uint32_t CurrentPos, uint32_t StopPos);
    void SampleGrabberBuffer(media::TSampleGrabber* sender, double SampleTime, const picture::FrameBuffer& pBuffer);
    void Timer1Timer();
    void actCopyPictureClick();
    void actPicFormatClick();
    void actSquarePixelsClick();

    // Operations of the window.
    void LoadSettings();
    // Writes the setting of this key (a row of the settings table) from its control.
    void SaveSetting(const char* key) const;
    // Writes the picture area to path while the graph is paused or playing; true
    // when a picture was written (AppError when the write fails).
    bool SavePictureTo(const QString& path);
    QString BuildPictureFileName(int32_t number) const;
    // The picture format and square-pixels switch the menu holds.
    picture::PictureFormat PicFormat() const;
    void SetPicFormat(picture::PictureFormat format);
    bool SquarePixels() const;
    // The writer of PNG and JPEG pictures.
    picture::PictureWriter& pictureWriter() { return *m_pictureWriter; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A local file dragged onto any part of the window is offered to OpenMediaFile.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildLayout();
    void BindEvents();
    void SetTabOrder();
    void AcceptFileDrops();
    void StopBurst();
    std::optional<QString> AskForVideoFile();
    void WritePicture(const QString& path);
    void CentreFrame();
    void BuildPictureMenu();
    // Hands the current picture to the writer (PNG, JPEG); burst and index mark a burst
    // tick (burst -1: a single capture). Raises the empty-folder error as WritePicture does.
    void QueuePicture(const QString& path, int64_t burst, int32_t index);
    void PictureWritten(const picture::PictureResult& result);

    TFrmSelDir* FrmSelDir = nullptr;
    // A failing burst tick's error box is open: further ticks are held.
    bool m_burstErrorOpen = false;
    bool m_closed = false;
    // Centring: the screen, the frame size centred with, and whether a frame of
    // another size (known once the window is framed) still re-centres it.
    QPointer<QScreen> m_centreOn;
    QSize m_centredFrame;
    bool m_centring = false;
    std::unique_ptr<picture::PictureWriter> m_pictureWriter;
    // Marks the pictures of the running burst: a new burst, and each failed picture the
    // burst goes back to, takes the next number. m_burstFirst is the running burst's first.
    int64_t m_burstMark = 0;
    int64_t m_burstFirst = 0;
};
