/*
 * Builds the folder dialog at fixed pixel positions, connects the tree and the two buttons to
 * their handlers, and hands the outcome back through Tag and the edit's text. The layout must
 * exist before the events are bound, and both must be done before the tree is filled, so that the
 * first selection already travels through Change into the edit. Tag returns to 0 at each showing
 * and becomes 1 when the confirm button closes the dialog.
 */
#include "seldir/FrmSelDir.h"

#include "seldir/ShellTreeView.h"
#include "ui/ErrorHandler.h"
#include "ui/Placement.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>

namespace {

// A graphic button that never takes the keyboard focus.
QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, int l, int t, int w, int h)
{
    auto* button = ui::Place(new QToolButton(parent), name, l, t, w, h);
    button->setText(caption);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TFrmSelDir::TFrmSelDir(QWidget* parent) : QDialog(parent)
{
    BuildLayout();
    BindEvents();
    // Filling the tree selects the computer, which replaces the edit's designed text.
    ShellTreeView1->FillRoot();
    FormCreate();
}

void TFrmSelDir::BuildLayout()
{
    setObjectName(QStringLiteral("FrmSelDir"));
    setWindowTitle(QStringLiteral("选择目录"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(ui::PixelFont({QStringLiteral("MS Sans Serif")}, 11));
    resize(552, 273);

    pl = ui::Place(new QFrame(this), "pl", 0, 0, 545, 257);
    pl->setFrameShape(QFrame::NoFrame);

    Label14 = ui::Place(new QLabel(QStringLiteral("选择目录："), pl), "Label14", 18, 18, 60, 13);

    edFileDir = ui::Place(new QLineEdit(QStringLiteral("桌面"), pl), "edFileDir", 80, 16, 353, 22);
    edFileDir->setFrame(false);  // soft bevel, no border
    edFileDir->setFont(ui::PixelFont({QStringLiteral("Arial")}, 12));
    // The widget's own palette is read-only from here, so a copy is changed and set back; only the
    // text colour differs.
    QPalette navy = edFileDir->palette();
    navy.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    edFileDir->setPalette(navy);

    btnUnLoadReady = SpeedButton(pl, "btnUnLoadReady", QStringLiteral("取消"), 437, 14, 49, 24);
    btnSure = SpeedButton(pl, "btnSure", QStringLiteral("确认"), 488, 14, 49, 24);

    ShellTreeView1 = ui::Place(new seldir::ShellTreeView(pl), "ShellTreeView1", 18, 41, 514, 192);
    ShellTreeView1->setRootIsDecorated(false);  // no lines or button at the computer
    ShellTreeView1->setIndentation(19);
    ShellTreeView1->setFont(ui::PixelFont({QStringLiteral("宋体"), QStringLiteral("SimSun")}, 12));

    QWidget::setTabOrder(edFileDir, ShellTreeView1);
}

void TFrmSelDir::BindEvents()
{
    connect(ShellTreeView1, &seldir::ShellTreeView::Change, this,
            [this] { ui::Guarded([this] { ShellTreeView1Change(); }); });
    connect(btnSure, &QToolButton::clicked, this, [this] { ui::Guarded([this] { btnSureClick(); }); });
    connect(btnUnLoadReady, &QToolButton::clicked, this, [this] { ui::Guarded([this] { btnUnLoadReadyClick(); }); });
}

void TFrmSelDir::ShowModal()
{
    exec();
}

QString TFrmSelDir::Text() const
{
    return edFileDir->text();
}

void TFrmSelDir::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps FormShow tied to real openings.
    if (!event->spontaneous())
        ui::Guarded([this] { FormShow(); });
}

void TFrmSelDir::FormCreate()
{
    pl->move(0, 0);
    // The panel's 545 by 257 pixels replace the 552 by 273 set in BuildLayout.
    setFixedSize(pl->width(), pl->height());
}

void TFrmSelDir::FormShow()
{
    Tag = 0;
}

void TFrmSelDir::ShellTreeView1Change()
{
    // This link runs one way: a new selection overwrites typed text, while typing leaves the tree
    // where it is.
    edFileDir->setText(ShellTreeView1->Path());
}

void TFrmSelDir::btnSureClick()
{
    // Tag stays 1 after the dialog closes, until the next showing, so the caller can read
    // Accepted() once ShowModal returns.
    Tag = 1;
    close();
}

void TFrmSelDir::btnUnLoadReadyClick()
{
    close();
}
