// The process transfer window as a clerk uses it: the type chosen in its
// combo decides which steps are chosen, a typed step fills the product, the
// step and the quantity left to move, a hand-over's in step is the next
// step of the same order line, the rules refuse on save, and the audit moves
// the counters; a transfer opened by its number shows its type's panels.
#include "ShopfloorFixture.h"

#include "forms/Select.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataControls.h"
#include "production/shopfloor/ProcessTransfer.h"
#include "production/shopfloor/ShopfloorDocuments.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::TfrmSCMove;
using shopfloor::TfrmSelectSCOrderProcess;

struct TransferWindow : ShopfloorFixture {
    testing_support::ProgramSkin skin;

    TfrmSCMove* openNew(int type)
    {
        auto* form = openByName<TfrmSCMove>(QStringLiteral("TfrmSCMove"));
        form->bAdd->trigger();
        form->suicmbMoveType->setCurrentIndex(type - 1);
        return form;
    }

    static void type(TfrmSCMove* form, const QString& field, const QVariant& value)
    {
        ui::beginEditing(*form->dtsMain);
        form->dtsMain->fieldByName(field).setValue(db::Value::fromVariant(value));
    }

    static QString master(TfrmSCMove* form, const QStringList& fields)
    {
        QStringList values;
        for (const QString& f : fields)
            values << form->dtsMain->fieldByName(f).asString();
        return values.join(QLatin1Char('|'));
    }

    QString counters(const QString& orderNo, int line, int steps)
    {
        QStringList v;
        for (int k = 1; k <= steps; ++k)
            v << QStringLiteral("%1/%2").arg(stepFigure(step(orderNo, line, k), "ReciveQty"))
                     .arg(stepFigure(step(orderNo, line, k), "HasMoveQty"));
        return v.join(QLatin1Char(' '));
    }

    // The form of type T a modal dialog shows, once it is shown (null: none).
    template <class T>
    static T* shownIn(QDialog& frame)
    {
        frame.show();
        QApplication::processEvents();
        T* form = frame.findChild<T*>();
        if (!form)
            form = dynamic_cast<T*>(&frame);
        EXPECT_NE(form, nullptr);
        return form;
    }

    // The next step picker: the steps it lists for the order line at
    // `orderRow`, then the one at `row` chosen with 选择.
    void pickStep(int orderRow, int row, QStringList* listed)
    {
        script.modal([=](QDialog& frame) {
            auto* picker = shownIn<TfrmSelectSCOrderProcess>(frame);
            if (!picker)
                return 0;
            picker->dtsMain->setRecNo(orderRow + 1);
            QStringList steps;
            for (int r = 0; r < picker->dtsDetail->recordCount(); ++r)
                steps << picker->dtsDetail->value(r, picker->dtsDetail->fieldIndex(QStringLiteral("AutoOrderNo"))).toString();
            *listed = steps;
            picker->dtsDetail->setRecNo(row + 1);
            picker->btSelect->click();
            return 1;
        });
    }
};

TEST_F(TransferWindow, AClerkStartsHandsOverAndDeliversAnOrderLine)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    common::AutoDispatchOnHandover = true;

    // 开工领料: the first step, with what it has left to receive; the receiver gets the dispatch.
    TfrmSCMove* form = openNew(1);
    EXPECT_FALSE(form->GrpOut->isVisibleTo(form));
    EXPECT_TRUE(form->GrpIN->isVisibleTo(form));
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=4 Where AutoOrderNo='SC1-1-1'"));
    type(form, "InAutoOrderNo", "SC1-1-1");
    EXPECT_EQ(master(form, {"SCOrderNo", "GoodsCode", "InPrcessSerial", "InProcessName", "InReciveQty", "Quantity"}),
              u("SC1|CP02|10|下料|4|6"));
    form->suidbInOPName->setText(QStringLiteral("E1"));
    form->suiButton2->click();
    EXPECT_EQ(master(form, {"InOpoperatorNo", "InEmployeeName"}), u("E1|张三"));
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_transfer_start"));
    form->bSave->trigger();
    const QString start = text("Select OrderNo From SCMove");
    EXPECT_EQ(number("Select MoveType From SCMove"), 1);
    EXPECT_FALSE(form->suicmbMoveType->isEnabled()) << "the type is chosen while the transfer is written";
    form->bCheck->trigger();
    EXPECT_EQ(number("Select CheckFlag From SCMove"), 1);
    EXPECT_EQ(counters("SC1", 1, 3), QStringLiteral("10/0 0/0 0/0"));
    EXPECT_EQ(lineFigure("SC1", 1, "LYQty"), 6);
    EXPECT_EQ(text(u("Select EmployeeNo From SCProcessDetail a Inner Join SCProcess m On m.OrderNo=a.OrderNo "
                     "Where m.Memo='由开工领料单[%1]生成！'").arg(start)),
              QStringLiteral("E1"));

    // 工序交接: the out step's good pieces to the next step of its line.
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=8 Where AutoOrderNo='SC1-1-1'"));
    form->bAdd->trigger();
    form->suicmbMoveType->setCurrentIndex(1);
    EXPECT_FALSE(form->suidbInAutoOrderNo->isEnabled()) << "the in step follows the out step";
    type(form, "OutAutoOrderNo", "SC1-1-1");
    EXPECT_EQ(master(form, {"OutPrcessSerial", "InAutoOrderNo", "InPrcessSerial", "InProcessName", "Quantity"}),
              u("10|SC1-1-2|20|焊接|8"));
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_transfer_handover"));
    form->bSave->trigger();
    form->bCheck->trigger();
    EXPECT_EQ(counters("SC1", 1, 3), QStringLiteral("10/8 8/0 0/0"));

    // 报工交料: the last step delivers.
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=5 Where AutoOrderNo='SC1-1-3'"));
    form->bAdd->trigger();
    form->suicmbMoveType->setCurrentIndex(2);
    EXPECT_FALSE(form->GrpIN->isVisibleTo(form));
    type(form, "OutAutoOrderNo", "SC1-1-3");
    EXPECT_EQ(master(form, {"OutProcessName", "InAutoOrderNo", "Quantity"}), u("装配||5"));
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_transfer_delivery"));
    form->bSave->trigger();
    const QString delivery = form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    form->bCheck->trigger();
    EXPECT_EQ(counters("SC1", 1, 3), QStringLiteral("10/8 8/0 0/5"));
    EXPECT_EQ(lineFigure("SC1", 1, "BGQty"), 5);
    EXPECT_EQ(form->toolButton(form->bRed)->text(), u("入库"));
    form->bRed->trigger();   // moves nothing and asks nothing

    // Opened by its number: the stored type with its panels, un-audited through the window.
    auto* reopened = openByName<TfrmSCMove>(QStringLiteral("TfrmSCMove"), start);
    EXPECT_EQ(reopened->suicmbMoveType->currentText(), u("开工领料"));
    EXPECT_FALSE(reopened->GrpOut->isVisibleTo(reopened));
    EXPECT_EQ(master(reopened, {"InAutoOrderNo", "InProcessName", "InEmployeeName"}), u("SC1-1-1|下料|张三"));
    auto* shown = openByName<TfrmSCMove>(QStringLiteral("TfrmSCMove"), delivery);
    shown->bUnCheck->trigger();
    EXPECT_EQ(number(QStringLiteral("Select CheckFlag From SCMove Where OrderNo='%1'").arg(delivery)), 0);
    EXPECT_EQ(counters("SC1", 1, 3), QStringLiteral("10/8 8/0 0/0"));
    EXPECT_EQ(lineFigure("SC1", 1, "BGQty"), 0);

    // 查询单 lists the unaudited transfers alone, without lines; the one chosen is shown.
    script.modal([&](QDialog& frame) {
        auto* finder = shownIn<framework::TfrmRootSelectOrder>(frame);
        if (!finder)
            return 0;
        EXPECT_EQ(finder->dtsMain->recordCount(), 1);
        EXPECT_FALSE(finder->dbgDetail->isVisibleTo(finder));
        finder->btSelect->click();
        return 1;
    });
    reopened->bQuery->trigger();
    EXPECT_EQ(reopened->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), delivery);
    EXPECT_EQ(reopened->suicmbMoveType->currentText(), u("报工交料"));
    EXPECT_FALSE(reopened->GrpIN->isVisibleTo(reopened));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(TransferWindow, TheRulesRefuseOnSaveInTheirOrder)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    TfrmSCMove* form = openNew(1);
    type(form, "InAutoOrderNo", "SC1-1-1");
    type(form, "Quantity", 11);
    script.answer(ui::Answer::Ok, u("开工领料时领料数量不能大于计划生产数量-已接受数量，请检查！"));
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From SCMove"), 0);
    EXPECT_TRUE(form->bSave->isEnabled()) << "the clerk corrects it";
    type(form, "Quantity", 0);
    script.answer(ui::Answer::Ok, u("数量不能为空！"));
    form->bSave->trigger();

    // A hand-over from the line's last step finds no next step: the in side stays empty.
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=3 Where AutoOrderNo='SC1-1-3'"));
    form->bCancel->trigger();
    form->bAdd->trigger();
    form->suicmbMoveType->setCurrentIndex(1);
    type(form, "OutAutoOrderNo", "SC1-1-3");
    EXPECT_EQ(master(form, {"OutAutoOrderNo", "InAutoOrderNo", "Quantity"}), QStringLiteral("SC1-1-3||3"));
    script.answer(ui::Answer::Ok, u("工序交接时转入工序不能为空，请检查！"));
    form->bSave->trigger();

    form->suicmbMoveType->setCurrentIndex(-1);
    script.answer(ui::Answer::Ok, u("交接类型不能为空，请选择交接类型！"));
    form->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From SCMove"), 0);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(TransferWindow, AStepWithNothingLeftOpensThePickerAndTheNextStepOfItsLineFollows)
{
    order(QStringLiteral("SC2"), {{10, 3}, {6, 5}});
    account.exec(QStringLiteral("Update SCOrderDetail Set HasCanMove=1 Where OrderNo='SC2'"));
    account.exec(QStringLiteral("Update SCOrderProcess Set QualifiedQty=6 Where AutoOrderNo In ('SC2-1-3','SC2-2-2','SC2-2-3')"));
    account.exec(QStringLiteral("Update SCOrderProcess Set HasMoveQty=6 Where AutoOrderNo='SC2-2-2'"));
    TfrmSCMove* form = openNew(2);
    QStringList listed;
    pickStep(1, 0, &listed);
    type(form, "OutAutoOrderNo", "SC2-2-2");
    EXPECT_EQ(listed, QStringList{QStringLiteral("SC2-2-3")}) << "the second line's steps with good pieces left";
    EXPECT_EQ(master(form, {"OutAutoOrderNo", "InAutoOrderNo", "InPrcessSerial", "Quantity"}), QStringLiteral("SC2-2-3|SC2-2-4|40|6"))
        << "the next step of the same order line, not the first line's";
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_transfer_picked"));
    EXPECT_TRUE(script.allUsed());
}

// Who hands the pieces over and who takes them is any active worker, a
// salesman or not; a worker who left is not offered.
TEST_F(TransferWindow, TheWorkerPickersListEveryActiveEmployee)
{
    account.exec(QStringLiteral("Update JBEmployee Set CountermanFlag=1 Where EmployeeNo='E1'"));
    account.exec(u("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,StopFlag) Values('E4','E4','赵六',1)"));
    TfrmSCMove* form = openNew(2);
    for (QPushButton* button : {form->btCounterMan, form->suiButton2}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QStringList listed;
        script.modal([&](QDialog& frame) {
            auto* picker = shownIn<forms::TfrmSelect>(frame);
            if (picker && picker->dtsSelect->isOpen())
                for (int r = 0; r < picker->dtsSelect->recordCount(); ++r)
                    listed << picker->dtsSelect->displayText(r, picker->dtsSelect->fieldIndex(QStringLiteral("EmployeeCode")));
            listed.sort();
            return 0;
        });
        button->click();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(listed, (QStringList{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3")}));
    }
}

// Leaving the step picker without a choice empties the steps and the product
// but leaves who hands the pieces over and who takes them.
TEST_F(TransferWindow, ACancelledStepPickerLeavesTheWorkers)
{
    order(QStringLiteral("SC2"), {{10, 3}});
    TfrmSCMove* form = openNew(2);
    type(form, "OutOpoperatorNo", "E1");
    type(form, "OutEmployeeName", u("张三"));
    type(form, "InOpoperatorNo", "E2");
    type(form, "InEmployeeName", u("李四"));
    script.modal([](QDialog&) { return 0; });
    type(form, "OutAutoOrderNo", "NONE");
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(master(form, {"OutAutoOrderNo", "InAutoOrderNo", "GoodsNo"}), QStringLiteral("||"));
    EXPECT_EQ(master(form, {"OutOpoperatorNo", "OutEmployeeName", "InOpoperatorNo", "InEmployeeName"}), u("E1|张三|E2|李四"));
    // A whole flow number shows in its box.
    for (ui::DBEdit* box : {form->suidbOutAutoOrderNo, form->suidbInAutoOrderNo})
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QStringLiteral("SC20240305-0001-10-10")));
}

} // namespace
} // namespace shopfloortest
