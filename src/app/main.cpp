// The start sequence and the exit.
#include "app/CommandLine.h"
#include "app/FrameworkTranslations.h"
#include "app/StartFile.h"
#include "extract/Extract.h"
#include "main/FrmMain.h"
#include "media/MediaInit.h"
#include "public/CounterCheck.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

// Decodes the arguments the way Qt encodes file names, so a FILE with non-ASCII characters still
// names the same file when opened. argv[0] is left out, as ParseCommandLine expects.
QStringList ArgumentsAfterName(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

// --help, --version and a usage error are answered before any window or media
// framework starts, so they work without a display. The exit status.
int AnswerWithoutWindow(const CommandLine& line)
{
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(UsageText().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::fputs(VersionText().toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::UsageError:
        case CommandLine::Action::Run:
        case CommandLine::Action::Extract:
            break;
    }
    // Reached for UsageError alone, since main sends Run and Extract elsewhere; the message comes
    // before the usage text, both on standard error.
    std::fputs(QStringLiteral("ostrevin: %1\n\n").arg(line.error).toLocal8Bit().constData(), stderr);
    std::fputs(UsageText().toLocal8Bit().constData(), stderr);
    return 2;
}

// `ostrevin extract FILE ...`: no window, no display, no settings file.
int RunExtractCommand(int argc, char** argv, const QStringList& arguments)
{
    // A QCoreApplication needs no display. It lives until RunExtract has returned, so the whole
    // run has an application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrevin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTREVIN_VERSION));
    media::InitializeMedia(nullptr, nullptr);
    return extract::RunExtract(arguments);
}

// The window icon, in every size the executable carries.
QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/ostrevin.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

// Picks one of three ways: extraction, a text answer, or the window. Only the last creates a
// QApplication, and its setup must come before the window is built.
int main(int argc, char** argv)
{
    // Parsed before QApplication exists, because its constructor may take Qt's own options out of
    // argv and change argc.
    const CommandLine line = ParseCommandLine(ArgumentsAfterName(argc, argv), QDir::currentPath());
    if (line.action == CommandLine::Action::Extract)
        return RunExtractCommand(argc, argv, line.extractArguments);
    if (line.action != CommandLine::Action::Run)
        return AnswerWithoutWindow(line);

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(OSTREVIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(OSTREVIN_APP_ID));
    QApplication::setWindowIcon(ApplicationIcon());
    LoadFrameworkTranslations(app);

    InitSettingsFileName();
    // Checked after QApplication, which the message box needs, but before the media framework and
    // the window are started.
    if (!HighResolutionCounterAvailable()) {
        QMessageBox::information(
            nullptr, QString(),
            QStringLiteral("对不起,发现该计算机没有高性能计数器.\r\n请升级您的计算机和操作系统.系统退出"),
            QMessageBox::Ok);
        return 1;
    }

    // Qt has had its turn at argc and argv by now, so this call gets what is left of them.
    media::InitializeMedia(&argc, &argv);
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));

    int status = 0;
    {
        // The inner block ends before FinalizeSettingsFileName, so the window is destroyed while
        // the settings file name is still set up. Locals go in reverse order: startFile, which
        // refers to frmMain, goes first.
        TFrmMain frmMain;
        TFrmSelDir frmSelDir(&frmMain);
        frmMain.SetFolderChooser(&frmSelDir);
        frmMain.ShowCentred();
        std::unique_ptr<StartFile> startFile;
        if (line.file) {
            startFile = std::make_unique<StartFile>(frmMain, *line.file, line.firstFrame);
            // Comes after ShowCentred, as Open requires, and before exec; its timers and queued
            // exit take effect once the loop runs.
            startFile->Open();
        }
        // Returns the status StartFile asked for with --first-frame: 0 for a frame shown, 1 for a
        // failure.
        status = QApplication::exec();
    }
    FinalizeSettingsFileName();
    return status;
}
