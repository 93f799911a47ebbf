#pragma once

// Builds the real main window (and folder chooser) against a settings file in a
// temporary folder, with the error box and the open-file dialog replaced by seams.
#include "ErrorRecorder.h"
#include "FileBytes.h"
#include "main/FrmMain.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class WindowHarness {
public:
    // settingsBytes: the settings file's content before the window is built; nullptr: no file.
    explicit WindowHarness(const QByteArray* settingsBytes = nullptr)
    {
        InitSettingsFileNameIn(m_dir.path());
        if (settingsBytes) {
            QFile file(SettingsFileName());
            if (file.open(QIODevice::WriteOnly))
                file.write(*settingsBytes);
        }
        TFrmMain::SetOpenDialog([this](QWidget*) { return m_nextFile; });
        window = std::make_unique<TFrmMain>();
        chooser = std::make_unique<TFrmSelDir>(window.get());
        window->SetFolderChooser(chooser.get());
    }

    ~WindowHarness()
    {
        chooser.reset();
        window.reset();
        TFrmMain::SetOpenDialog({});
    }

    // Shows the window as the start sequence does and makes it the active one
    // (no window manager activates it under Xvfb). False when it never became active.
    bool showActive()
    {
        window->ShowCentred();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    QString settingsPath() const { return SettingsFileName(); }
    QByteArray settingsBytes() const { return testsupport::ReadFileBytes(SettingsFileName()); }
    QString dir() const { return m_dir.path(); }

    // Opens path through OpenPlay as a user would (the dialog answers path).
    void open(const QString& path)
    {
        m_nextFile = path;
        QTest::mouseClick(window->OpenPlay, Qt::LeftButton);
    }
    void cancelOpen()
    {
        m_nextFile.reset();
        QTest::mouseClick(window->OpenPlay, Qt::LeftButton);
    }

    ErrorRecorder errors;
    std::unique_ptr<TFrmMain> window;
    std::unique_ptr<TFrmSelDir> chooser;

private:
    QTemporaryDir m_dir;
    std::optional<QString> m_nextFile;
};
