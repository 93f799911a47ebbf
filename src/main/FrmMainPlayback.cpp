// Opening a video, pause and continue, volume, and the position readout.
#include "main/FrmMain.h"

#include "main/FrameKeys.h"

#include "main/PositionReadout.h"
#include "media/FilterGraph.h"
#include "ui/Focus.h"
#include "ui/TrackBar.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using media::GraphState;

void TFrmMain::OpenPlayClick()
{
    const std::optional<QString> file = AskForVideoFile();
    if (file)
        OpenMediaFile(*file);
    ui::FocusTo(lstFn);
}

// Reached from the open dialog and from a dropped file. The order matters: the graph is switched
// off and on again before the new file is rendered, and an exception on the way leaves the capture
// buttons and a running burst as they were.
void TFrmMain::OpenMediaFile(const QString& path)
{
    FilterGraph->setActive(false);
    FilterGraph->setActive(true);
    FilterGraph->RenderMediaFile(path);
    FilterGraph->PlayGraph();
    // Repeated for each opened file, since tbVolChange passes the volume on only when the slider
    // reports a change.
    FilterGraph->SetGraphVolume(tbVol->Position());
    btnPause->setText(QStringLiteral("暂停"));
    StopBurst();
    btnGetPic->setEnabled(true);
    btnGetMorePic->setEnabled(true);
}

// In a state other than Paused or Playing, only the focus moves.
void TFrmMain::btnPauseClick()
{
    if (FilterGraph->GetGraphState() == GraphState::Paused) {
        FilterGraph->PlayGraph();
        btnPause->setText(QStringLiteral("暂停"));
    } else if (FilterGraph->GetGraphState() == GraphState::Playing) {
        FilterGraph->PauseGraph();
        btnPause->setText(QStringLiteral("继续"));
    }
    ui::FocusTo(lstFn);
}

// One frame on or back (a playing graph pauses first), or pause and continue.
void TFrmMain::FrameKeyPress(FrameKey key)
{
    if (key == FrameKey::PauseContinue) {
        btnPauseClick();
        return;
    }
    if (key == FrameKey::None || !FilterGraph->Active())
        return;
    const GraphState state = FilterGraph->GetGraphState();
    if (state != GraphState::Playing && state != GraphState::Paused)
        return;
    FilterGraph->StepFrame(key == FrameKey::StepForward ? 1 : -1);
    // The graph is paused after a step, so the button now offers to continue.
    btnPause->setText(QStringLiteral("继续"));
}

void TFrmMain::tbVolChange()
{
    FilterGraph->SetGraphVolume(tbVol->Position());
    SaveSetting("tbVol");
}

void TFrmMain::dstbPositionTimer(uint32_t CurrentPos, uint32_t /*StopPos*/)
{
    btnReg->setText(FormatPositionReadout(CurrentPos));
}
