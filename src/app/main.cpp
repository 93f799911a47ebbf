// The start sequence and the exit.
#include "main/FrmMain.h"
#include "media/MediaInit.h"
#include "public/CounterCheck.h"
#include "public/SettingsLocation.h"
#include "seldir/FrmSelDir.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(OSTREVIN_VERSION));

    InitSettingsFileName();
    if (!HighResolutionCounterAvailable()) {
        QMessageBox::information(
            nullptr, QString(),
            QStringLiteral("对不起,发现该计算机没有高性能计数器.\r\n请升级您的计算机和操作系统.系统退出"),
            QMessageBox::Ok);
        return 1;
    }

    media::InitializeMedia(&argc, &argv);
    QApplication::setApplicationName(QStringLiteral("Ostrevin"));

    int status = 0;
    {
        TFrmMain frmMain;
        TFrmSelDir frmSelDir(&frmMain);
        frmMain.SetFolderChooser(&frmSelDir);
        frmMain.ShowCentred();
        status = QApplication::exec();
    }
    FinalizeSettingsFileName();
    return status;
}
