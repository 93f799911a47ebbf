// Choosing the output folder.
#include "main/FrmMain.h"

#include "seldir/FrmSelDir.h"
#include "ui/Focus.h"

#include <QLineEdit>
#include <QListWidget>

void TFrmMain::btnAddDirClick()
{
    if (!FrmSelDir)
        return;
    FrmSelDir->ShowModal();
    if (!FrmSelDir->Accepted())
        return;
    // setText fires the change handler, and so writes the setting, only when the text differs.
    edFileDir->setText(FrmSelDir->Text());
    ui::FocusTo(lstFn);
}
