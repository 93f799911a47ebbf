#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class TFrmMain;
namespace media {
enum class RenderResult;
}

// The FILE of the command line, opened in the window as the open dialog's choice is.
// A file that cannot be played stays silent in the window, as from the dialog, and is
// named in one line on standard error. With firstFrame the event loop ends when the
// file's first frame has reached the picture area (status 0, its size printed on
// standard output) or when the file cannot be played (status 1).
class StartFile : public QObject {
    Q_OBJECT
public:
    StartFile(TFrmMain& window, QString path, bool firstFrame);
    ~StartFile() override;

    // Opens the file; call on the UI thread once the window is shown.
    void Open();

private:
    void RenderFinished(media::RenderResult result);
    void CheckPicture();
    void Fail(const QString& why);

    TFrmMain& m_window;
    QString m_path;
    bool m_firstFrame = false;
    bool m_reported = false;
    QTimer m_poll;
    QTimer m_giveUp;
    // The picture area's image before the file was opened (watched, never held).
    std::weak_ptr<const void> m_startImage;
};
