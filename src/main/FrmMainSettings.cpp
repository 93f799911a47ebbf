// Restoring the seven settings at creation and writing each one the moment it changes.
#include "main/FrmMain.h"

#include "public/Settings.h"
#include "public/SettingsLocation.h"
#include "public/StrToInt.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QLineEdit>

namespace {

const QString kSection = QStringLiteral("START");

QString Restore(const char* key, const QString& current)
{
    return ReadSettingIfPresent(SettingsFileName(), kSection, QString::fromLatin1(key), current);
}

void Write(const char* key, const QString& text)
{
    WriteSetting(SettingsFileName(), kSection, QString::fromLatin1(key), text);
}

void RestoreSpin(ui::SpinEdit* spin, const char* key)
{
    spin->setValue(StrToInt(Restore(key, QString::number(spin->Value()))));
}

}  // namespace

void TFrmMain::LoadSettings()
{
    // Each applied value that changes its control is written back by the
    // control's change handler before the next key is read.
    edFileDir->setText(Restore("edFileDir", edFileDir->text()));
    edPreText->setText(Restore("edPreText", edPreText->text()));
    RestoreSpin(spPicNum, "spPicNum");
    RestoreSpin(spPicTime, "spPicTime");
    RestoreSpin(spNumLen, "spNumLen");
    RestoreSpin(spStartNum, "spStartNum");
    tbVol->setPosition(StrToInt(Restore("tbVol", QString::number(tbVol->Position()))));
}

void TFrmMain::edFileDirChange()
{
    Write("edFileDir", edFileDir->text());
}
void TFrmMain::edPreTextChange()
{
    Write("edPreText", edPreText->text());
}
void TFrmMain::spPicNumChange()
{
    Write("spPicNum", QString::number(spPicNum->Value()));
}
void TFrmMain::spPicTimeChange()
{
    Write("spPicTime", QString::number(spPicTime->Value()));
}
void TFrmMain::spStartNumChange()
{
    Write("spStartNum", QString::number(spStartNum->Value()));
}
void TFrmMain::spNumLenChange()
{
    Write("spNumLen", QString::number(spNumLen->Value()));
}
