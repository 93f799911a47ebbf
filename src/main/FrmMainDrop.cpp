// Files dropped on the window: the first dragged item, when it is a local file that
// is not a folder, is opened as a file chosen in the open dialog would be.
#include "main/FrmMain.h"

#include "ui/ErrorHandler.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The local file a drag carries first; nullopt for anything else (text, a web address,
// a folder, no item at all), which the window refuses.
std::optional<QString> DraggedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return std::nullopt;
    const QString path = urls.constFirst().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

// Accepts the drag as a copy when it carries a file the window takes; the pointer
// shows a refusal otherwise.
void AnswerDrag(QDropEvent* event)
{
    if (!DraggedFile(event->mimeData())) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace

void TFrmMain::AcceptFileDrops()
{
    // The window is the one drop target: no control takes drops of its own (the edit
    // fields would take a file's name as text), so a file let go anywhere opens.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAcceptDrops(false);
    setAcceptDrops(true);
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    AnswerDrag(event);
}

void TFrmMain::dragMoveEvent(QDragMoveEvent* event)
{
    AnswerDrag(event);
}

void TFrmMain::dropEvent(QDropEvent* event)
{
    const std::optional<QString> file = DraggedFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    AnswerDrag(event);
    ui::Guarded([&] { OpenMediaFile(*file); });
}
