// The settings of the window: one table row per setting drives both the restore at
// creation and the write the moment a control changes.
#include "main/FrmMain.h"

#include "picture/PictureFormat.h"
#include "public/Settings.h"
#include "public/SettingsLocation.h"
#include "public/StrToInt.h"
#include "ui/SpinEdit.h"
#include "ui/TrackBar.h"

#include <QAction>
#include <QLineEdit>

#include <algorithm>

namespace {

// The section every setting of the window is kept in.
const QString kSection = QStringLiteral("START");

// One setting: its key, the control's value as the file stores it, and how a stored
// text is applied to the control (the control clamps it; an integer that does not
// convert raises the conversion's error and stops the restore there).
struct SettingRow {
    const char* key;
    QString (*text)(const TFrmMain& window);
    void (*apply)(TFrmMain& window, const QString& stored);
};

// In restore order.
const SettingRow kSettings[] = {
    {"edFileDir", [](const TFrmMain& w) { return w.edFileDir->text(); },
     [](TFrmMain& w, const QString& v) { w.edFileDir->setText(v); }},
    {"edPreText", [](const TFrmMain& w) { return w.edPreText->text(); },
     [](TFrmMain& w, const QString& v) { w.edPreText->setText(v); }},
    {"spPicNum", [](const TFrmMain& w) { return QString::number(w.spPicNum->Value()); },
     [](TFrmMain& w, const QString& v) { w.spPicNum->setValue(StrToInt(v)); }},
    {"spPicTime", [](const TFrmMain& w) { return QString::number(w.spPicTime->Value()); },
     [](TFrmMain& w, const QString& v) { w.spPicTime->setValue(StrToInt(v)); }},
    {"spNumLen", [](const TFrmMain& w) { return QString::number(w.spNumLen->Value()); },
     [](TFrmMain& w, const QString& v) { w.spNumLen->setValue(StrToInt(v)); }},
    {"spStartNum", [](const TFrmMain& w) { return QString::number(w.spStartNum->Value()); },
     [](TFrmMain& w, const QString& v) { w.spStartNum->setValue(StrToInt(v)); }},
    {"tbVol", [](const TFrmMain& w) { return QString::number(w.tbVol->Position()); },
     [](TFrmMain& w, const QString& v) { w.tbVol->setPosition(StrToInt(v)); }},
    // The picture area's menu: any text but "png" or "jpg" means BMP, any but "1" off.
    {"PicFormat", [](const TFrmMain& w) { return picture::PictureFormatKey(w.PicFormat()); },
     [](TFrmMain& w, const QString& v) { w.SetPicFormat(picture::PictureFormatFromKey(v)); }},
    {"SquarePixels", [](const TFrmMain& w) { return w.SquarePixels() ? QStringLiteral("1") : QStringLiteral("0"); },
     [](TFrmMain& w, const QString& v) { w.actSquarePixels->setChecked(v == QLatin1String("1")); }},
};

// The folder and the prefix are single-line fields: text with a line break in it
// (pasted, dropped or set) keeps what stands before the first CR or LF. True when
// the field was cut; the cut itself is a change, which writes the visible text.
bool CutAtLineBreak(QLineEdit* field)
{
    const QString text = field->text();
    const auto breakAt = std::find_if(text.begin(), text.end(),
                                      [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    if (breakAt == text.end())
        return false;
    field->setText(text.left(breakAt - text.begin()));
    return true;
}

const SettingRow& RowOf(const char* key)
{
    for (const SettingRow& row : kSettings) {
        if (qstrcmp(row.key, key) == 0)
            return row;
    }
    Q_UNREACHABLE();
}

}  // namespace

void TFrmMain::LoadSettings()
{
    // Each applied value that changes its control is written back by the
    // control's change handler before the next key is read.
    for (const SettingRow& row : kSettings) {
        const QString key = QString::fromLatin1(row.key);
        row.apply(*this, ReadSettingIfPresent(SettingsFileName(), kSection, key, row.text(*this)));
    }
}

void TFrmMain::SaveSetting(const char* key) const
{
    const SettingRow& row = RowOf(key);
    WriteSetting(SettingsFileName(), kSection, QString::fromLatin1(row.key), row.text(*this));
}

void TFrmMain::edFileDirChange()
{
    if (!CutAtLineBreak(edFileDir))
        SaveSetting("edFileDir");
}
void TFrmMain::edPreTextChange()
{
    if (!CutAtLineBreak(edPreText))
        SaveSetting("edPreText");
}
void TFrmMain::spPicNumChange()
{
    SaveSetting("spPicNum");
}
void TFrmMain::spPicTimeChange()
{
    SaveSetting("spPicTime");
}
void TFrmMain::spStartNumChange()
{
    SaveSetting("spStartNum");
}
void TFrmMain::spNumLenChange()
{
    SaveSetting("spNumLen");
}
