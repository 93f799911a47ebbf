#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QShowEvent;
class QToolButton;

namespace seldir {
class ShellTreeView;
}

// The folder chooser: a modal dialog in which the user picks the output folder from the folder tree or
// types a path. Created once at start-up (hidden) and reused, so its text, the tree's selection and its
// expanded branches stay as they were between openings. It validates nothing: Text() is whatever the
// edit holds. Accepted() is set only by OK and cleared at each showing; cancel, the close box and Esc
// close the dialog with it cleared. The dialog's own result code is not used.
class TFrmSelDir : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelDir(QWidget* parent = nullptr);

    // Shows the dialog modally and returns when it is closed.
    void ShowModal();

    bool Accepted() const { return Tag == 1; }
    // The dialog's edit text.
    QString Text() const;

    // Controls, in their designer order.
    QFrame* pl = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* edFileDir = nullptr;
    QToolButton* btnUnLoadReady = nullptr;
    QToolButton* btnSure = nullptr;
    seldir::ShellTreeView* ShellTreeView1 = nullptr;

    // Handlers.
    void FormCreate();
    void FormShow();
    void ShellTreeView1Change();
    void btnSureClick();
    void btnUnLoadReadyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void BindEvents();

    // The result flag: 0 = not accepted, 1 = accepted.
    int Tag = 0;
};
