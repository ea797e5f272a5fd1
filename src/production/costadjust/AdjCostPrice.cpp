/*
 * Gates the recalculation of material costs behind a rights check and a confirmation, then runs it
 * and reports how it ended. Both gates return before the progress window or the transaction
 * exists, so a refusal leaves nothing to undo. Success and failure each take the progress window
 * down before their message appears.
 */
#include "production/costadjust/AdjCostPrice.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/ProgressForm.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace costadjust {

// Takes an exception_ptr so that a catch-all handler can pass on an error of whatever type;
// exceptionText turns it into the words shown.
void ShowRecalculationFailure(std::exception_ptr error)
{
    ui::ask(QStringLiteral("错误"), QStringLiteral("重算失败！原因：") + ui::Application::exceptionText(error),
            ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok);
}

TfrmAdjCostPrice::TfrmAdjCostPrice(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmAdjCostPrice"), parent)
{
    setWindowTitle(QStringLiteral("重算材料成本"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("注意："), this));
    for (const char* note : {" 1、重算成本之后，系统将对所有的原材料商品（非自制）的成本重新核算。所有的原材料商品（非自制）的成本将更新，请确认。",
                             "2、重算成本之后，所有原材料商品（非自制）销售单、零售单的商品成本将更新为最新成本价与成本金额。",
                             "3、重算成本后，所有原材料商品（非自制）商品的销售毛利与利润重新核算"}) {
        auto* label = new QLabel(QString::fromUtf8(note), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
    suiButton1 = makeButton("suiButton1", "开始重算");
    suiButton2 = makeButton("suiButton2", "取消");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    layout->addLayout(buttons);
    resize(460, 230);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmAdjCostPrice::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmAdjCostPrice::suiButton1Click()
{
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
        return;
    }
    // An answer other than Yes ends here, with the stored costs untouched.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"),
                ui::MessageIcon::Information)
        != ui::Answer::Yes)
        return;
    // The dialog is its parent, but the unique_ptr deletes it first, on an early exit by exception
    // too.
    auto progress = std::make_unique<forms::TfrmProgressForm>(this);
    progress->ShowCentred();
    db::Connection& connection = this->connection();
    connection.beginTrans();
    try {
        connection.execute(QStringLiteral("  Exec P_MaterialCostAdj"));
        // Sent only once the procedure has returned; six steps of 10 and two of 20 make 100.
        for (int step : {10, 10, 10, 10, 10, 10, 20, 20})
            ui::sendFormMessage(progress.get(), ui::ProgressStep, step);
        connection.commitTrans();
    } catch (...) {
        // The error may come from the commit or have ended the transaction already, so roll back
        // only one still open.
        if (connection.inTransaction())
            connection.rollbackTrans();
        progress.reset();
        ShowRecalculationFailure(std::current_exception());
        return;
    }
    progress.reset();
    common::ShowInfo(QStringLiteral("重算完成!"));
}

} // namespace costadjust
