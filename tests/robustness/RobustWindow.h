#pragma once

// The real main window and folder chooser, built against a settings folder the test
// chooses (a temporary folder, or one on a small file system), with the open-file
// dialog answered by the test and the error box replaced by a recorder. The window
// can be closed and built anew, as a user closing and starting the program would.
#include "ErrorRecorder.h"
#include "FileBytes.h"
#include "main/FrmMain.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"

#include "picture/Bitmap.h"
#include "ui/Image.h"

#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QSize>
#include <QTest>

#include <memory>
#include <optional>

class RobustWindow {
public:
    explicit RobustWindow(const QString& settingsFolder)
    {
        InitSettingsFileNameIn(settingsFolder);
        TFrmMain::SetOpenDialog([this](QWidget*) { return m_nextFile; });
        Build();
    }
    ~RobustWindow()
    {
        Destroy();
        TFrmMain::SetOpenDialog({});
    }
    RobustWindow(const RobustWindow&) = delete;
    RobustWindow& operator=(const RobustWindow&) = delete;

    TFrmMain& w() { return *m_window; }

    // Closes the window as the user does (FormClose through the close event) and
    // destroys it, then builds and shows a new one.
    void Rebuild()
    {
        Destroy();
        Build();
    }

    // Opens path through OpenPlay as a user would (the dialog answers path).
    void Open(const QString& path)
    {
        m_nextFile = path;
        QTest::mouseClick(m_window->OpenPlay, Qt::LeftButton);
    }

    QByteArray SettingsBytes() const { return testsupport::ReadFileBytes(SettingsFileName()); }

    // A copy of the picture area's current picture: its size and pixel bytes.
    struct Picture {
        QSize size;  // width x |height|
        int bitCount = 0;
        QByteArray bytes;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture()
    {
        picture::Bitmap& bitmap = m_window->Image->bitmap();
        // The reference is taken, read and dropped under the canvas lock, as every
        // reader of the bitmap's image does.
        picture::CanvasLock lock(bitmap.canvas());
        std::shared_ptr<const picture::FrameImage> image = bitmap.image();
        Picture picture;
        if (image && image->bits) {
            picture.size = QSize(image->width, image->height < 0 ? -image->height : image->height);
            picture.bitCount = image->bitCount;
            picture.bytes =
                QByteArray(reinterpret_cast<const char*>(image->bits.get()), static_cast<qsizetype>(image->sizeImage));
        }
        image.reset();
        return picture;
    }

    // The picture area's current picture size (width x |height|), without copying it.
    QSize CurrentPictureSize()
    {
        picture::Bitmap& bitmap = m_window->Image->bitmap();
        picture::CanvasLock lock(bitmap.canvas());
        std::shared_ptr<const picture::FrameImage> image = bitmap.image();
        const QSize size = image ? QSize(image->width, image->height < 0 ? -image->height : image->height) : QSize();
        image.reset();
        return size;
    }

    ErrorRecorder errors;

private:
    void Build()
    {
        m_window = std::make_unique<TFrmMain>();
        m_chooser = std::make_unique<TFrmSelDir>(m_window.get());
        m_window->SetFolderChooser(m_chooser.get());
        m_window->ShowCentred();
        (void)QTest::qWaitForWindowExposed(m_window.get());
    }
    void Destroy()
    {
        if (!m_window)
            return;
        m_chooser.reset();
        m_window->close();
        m_window.reset();
    }

    std::unique_ptr<TFrmMain> m_window;
    std::unique_ptr<TFrmSelDir> m_chooser;
    std::optional<QString> m_nextFile;
};
