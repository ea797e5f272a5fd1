/*
 * Builds the window for the dialogs derived from it and wires its buttons to the two click methods
 * they supply. A derived action passes its path to acceptPath, goes on only when that returns
 * true, and puts its work between showProgress and hideProgress.
 */
#include "admin/maintenance/BackupFileDialog.h"

#include "admin/maintenance/BackupPaths.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

TfrmBackupFileDialog::TfrmBackupFileDialog(const QString& formName, const QString& caption,
                                           const char* actionCaption, QWidget* parent)
    : TfrmRootDialog(formName, parent)
{
    setWindowTitle(caption);
    resize(420, 190);

    lblAccount = new QLabel(this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    btDir = makeButton("btDir", ".......");
    btDir->setFixedWidth(60);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    suibtackUp = makeButton("suibtackUp", actionCaption);
    btnCancel = makeButton("btnCancel", "取    消");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("当前帐套："), this), 0, 0);
    grid->addWidget(lblAccount, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("备份路径："), this), 1, 0, 1, 3);
    grid->addWidget(edtPath, 2, 0, 1, 2);
    grid->addWidget(btDir, 2, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suibtackUp);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ProgressBar1);
    layout->addStretch();
    layout->addLayout(buttons);

    // The lambdas call the virtual methods at click time, so the derived class's override runs
    // although the connection is made here, where both are still pure virtual.
    connect(btDir, &QPushButton::clicked, this, [this] { btDirClick(); });
    connect(suibtackUp, &QPushButton::clicked, this, [this] { suibtackUpClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmBackupFileDialog::FormShow()
{
    TfrmRootDialog::FormShow();
    // Read at show time, not in the constructor, so the label has the account that is current when
    // the dialog appears.
    lblAccount->setText(common::CurrentAccountName);
}

void TfrmBackupFileDialog::showProgress(int position)
{
    ProgressBar1->setValue(position);
    ProgressBar1->setVisible(true);
    // repaint() draws at once; update() would wait for the event loop, which does not run while
    // the caller's work blocks this thread.
    ProgressBar1->repaint();
}

void TfrmBackupFileDialog::hideProgress()
{
    ProgressBar1->setVisible(false);
}

bool TfrmBackupFileDialog::acceptPath(const QString& path, const QString& emptyMessage)
{
    switch (CheckBackupPath(path)) {
    case PathCheck::Empty:
        common::ShowInfo(emptyMessage);
        edtPath->setFocus();
        return false;
    case PathCheck::MissingFolder:
        common::ShowError(QStringLiteral("您输入的文件路径不存在！"));
        edtPath->setFocus();
        return false;
    // A bare name such as a.dat has no folder to test, so the operator decides: any answer but Yes
    // returns false and leaves the typed path as it is.
    case PathCheck::NoFolder:
        return ui::ask(QStringLiteral("提示"), QStringLiteral("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？"),
                       ui::MessageIcon::Information, ui::MessageButtons::YesNo, ui::Answer::No)
            == ui::Answer::Yes;
    case PathCheck::Ok:
        break;
    }
    return true;
}

} // namespace maintenance
