// The dispatch window on a real account as a clerk uses it: a typed step
// fills the header, a step with nothing left opens the picker of steps,
// a worker typed on a line takes the step's rates, times and dates, and the
// save and audit move the counters; the quantity rule refuses too much.
#include "ShopfloorFixture.h"

#include "framework/documents/FieldHandlers.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "production/shopfloor/ShopfloorDocuments.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::TfrmSCProcess;
using shopfloor::TfrmSelectSCOrderProcess;

// Works the real form through its actions and data sets. Dialogs are modal, so their answers are
// queued on script before the action that opens them.
struct DispatchWindow : ShopfloorFixture {
    // Opens the form and starts a new dispatch, ready for typeStep.
    TfrmSCProcess* openNew()
    {
        auto* form = openByName<TfrmSCProcess>(QStringLiteral("TfrmSCProcess"));
        form->bAdd->trigger();
        return form;
    }

    // Setting the field is what sets off the step's lookup: it fills the header, or opens the
    // picker when the step is unknown or has nothing left. A test expecting the picker must call
    // pickStep first.
    static void typeStep(TfrmSCProcess* form, const QString& text)
    {
        ui::beginEditing(*form->dtsMain);
        form->dtsMain->fieldByName(QStringLiteral("AutoOrderNo")).setAsString(text);
    }

    // A worker typed by code on the next line, then his quantity.
    static void typeWorker(TfrmSCProcess* form, const QString& code, double quantity)
    {
        // The code goes in before the quantity, as a clerk types them, and the post completes the
        // line. The cursor is left on the new line, so a test reading an earlier worker has to
        // locate it.
        db::DataSet& lines = *form->dtsDetail;
        lines.append();
        lines.fieldByName(QStringLiteral("EmployeeCode")).setAsString(code);
        ui::beginEditing(lines);
        lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(quantity);
        lines.post();
    }

    // Joins the fields with bars so that one comparison covers several; an empty field leaves
    // nothing between its bars, as in "||" for three.
    QString header(TfrmSCProcess* form, const QStringList& fields)
    {
        QStringList values;
        for (const QString& f : fields)
            values << form->dtsMain->fieldByName(f).asString();
        return values.join(QLatin1Char('|'));
    }

    static void showFrame(QDialog& frame)
    {
        // Pending events are handled here so that the dialog is laid out and painted before it is
        // searched or photographed.
        frame.show();
        QApplication::processEvents();
    }

    // The next step picker: the steps it lists for the first order line,
    // then the one at `row` chosen by a double click (none: 退出).
    void pickStep(int row, QStringList* listed = nullptr, const QString& shot = {})
    {
        // This only queues the handler; it runs when the dialog opens. row and shot are captured
        // by value, but listed is a bare pointer, so the caller's list must still exist by then.
        script.modal([=, this](QDialog& frame) {
            showFrame(frame);
            // The picker may sit inside the dialog frame or be the frame itself, so both are
            // tried.
            auto* picker = frame.findChild<TfrmSelectSCOrderProcess*>();
            if (!picker)
                picker = dynamic_cast<TfrmSelectSCOrderProcess*>(&frame);
            EXPECT_NE(picker, nullptr);
            // EXPECT_NE records the failure and carries on, so this return is what keeps the null
            // pointer from being used.
            if (!picker)
                return 0;
            // The listed steps belong to the current order line, so the master is put on its first
            // row before they are read.
            picker->dtsMain->first();
            QStringList steps;
            for (int r = 0; r < picker->dtsDetail->recordCount(); ++r)
                steps << picker->dtsDetail->value(r, picker->dtsDetail->fieldIndex(QStringLiteral("AutoOrderNo"))).toString();
            if (listed)
                *listed = steps;
            if (!shot.isEmpty())
                testing_support::saveScreenshot(&frame, shot);
            if (row < 0) {
                picker->btQuit->click();
                return 0;
            }
            // Record numbers start at 1 while row starts at 0: row 1 is the second step listed.
            picker->dtsDetail->setRecNo(row + 1);
            picker->btSelect->click();
            return 1;
        });
    }
};

// The plain path from typed step to audited dispatch. The step receives 10 beforehand because the
// audit would refuse 6 + 4 against anything less.
TEST_F(DispatchWindow, AClerkDispatchesAStepToTwoWorkers)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=10 Where AutoOrderNo='SC1-1-1'"));
    auto* form = openNew();
    typeStep(form, QStringLiteral("SC1-1-1"));
    EXPECT_EQ(header(form, {"AutoOrderNo", "SCOrderNo", "GoodsCode", "PrcessSerial", "ProcessName", "Quantity", "HasWorkQty"}),
              u("SC1-1-1|SC1|CP02|10|下料|10|0"));
    typeWorker(form, QStringLiteral("E1"), 6);
    typeWorker(form, QStringLiteral("E2"), 4);
    db::DataSet& lines = *form->dtsDetail;
    // The cursor still stands on E2's line, the last one typed.
    ASSERT_TRUE(lines.locate(QStringLiteral("EmployeeCode"), QStringLiteral("E1")));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("EmployeeName")).asString(), u("张三"));
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("LabourRate")).asFloat(), 1.5);
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("OnePrice")).asFloat(), 0.8);
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("BWorkTime")).asFloat(), 2);
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("WorkTime")).asFloat(), 12) << "2 hours a piece for 6 pieces";
    // Ten characters are the date part, so a time of day in the field does not matter.
    EXPECT_EQ(lines.fieldByName(QStringLiteral("BeginDate")).asString().left(10), QStringLiteral("2024-03-05"));
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_dispatch_filled"));
    form->bSave->trigger();
    EXPECT_DOUBLE_EQ(figure("Select TQuantity From SCProcess"), 10);
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-1", "HasWorkQty"), 10);
    // The save has moved HasWorkQty; the audit adds the 10 to PGQty because SC1-1-1 is the first
    // step of its line.
    form->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select CheckFlag From SCProcess").toInt(), 1);
    EXPECT_DOUBLE_EQ(lineFigure("SC1", 1, "PGQty"), 10);
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_dispatch_audited"));
    EXPECT_TRUE(script.allUsed());
}

// Goes through the picker three ways, by a used-up step, by the button and by an unknown text,
// then through the quantity rule without and with its option.
TEST_F(DispatchWindow, AStepWithNothingLeftOpensThePickerAndTooMuchIsRefused)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    // Step 1 is planned for 10 and now has 10 dispatched, so 10 - 10 = 0 is left; steps 2 and 3
    // keep 10 each and are the ones listed.
    account.exec(QStringLiteral("Update SCOrderProcess Set HasWorkQty=10 Where AutoOrderNo='SC1-1-1'"));
    auto* form = openNew();
    QStringList listed;
    pickStep(1, &listed, QStringLiteral("shopfloor_step_picker"));
    typeStep(form, QStringLiteral("SC1-1-1"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("SC1-1-2"), QStringLiteral("SC1-1-3")})) << "only steps with work left";
    EXPECT_EQ(header(form, {"AutoOrderNo", "PrcessSerial"}), QStringLiteral("SC1-1-3|30"));

    // 退出 clears the step.
    pickStep(-1);
    form->suiButton1->click();
    EXPECT_EQ(header(form, {"AutoOrderNo", "SCOrderNo", "Quantity"}), QStringLiteral("||"));

    // 11 of a step planned for 10.
    pickStep(0);
    // No step has this number, so the picker opens again and row 0 gives SC1-1-2, with 10 planned
    // and 0 dispatched.
    typeStep(form, QStringLiteral("nothing"));
    typeWorker(form, QStringLiteral("E1"), 11);
    // Queued before the save that raises it. The text carries the total, 11, which exceeds 10 - 0.
    script.answer(ui::Answer::Ok, u("该单总派工数：[11] 不能大于可派工数量=计划生产数量-已派工数量！"));
    form->bSave->trigger();
    EXPECT_DOUBLE_EQ(figure("Select Count(*) From SCProcess"), 0);
    // The refused save left the form's entries in place, so the same dispatch is saved again
    // without retyping and the step goes from 0 to 11.
    common::DispatchOverOrderQty = true;
    form->bSave->trigger();
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-2", "HasWorkQty"), 11);
    // Fails if a queued answer was left over, that is, if one of the three pickers or the quantity
    // message did not appear.
    EXPECT_TRUE(script.allUsed());
}

// The last dispatch reached by Ctrl+End (最后单) and the first by Ctrl+Home
// are audited and un-audited at the first press, as when 查询单 opens them.
TEST_F(DispatchWindow, ADispatchReachedByNavigationIsAuditedAtTheFirstPress)
{
    order(QStringLiteral("SC1"), {{10, 3}});
    // Both dispatches are of 1 piece, so 2 received covers them together and neither audit is
    // refused.
    account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=2 Where AutoOrderNo='SC1-1-1'"));
    // Two equal rounds make two dispatches. The first leaves 9 of the 10 planned, so typing the
    // step again fills the header without opening the picker.
    for (double quantity : {1, 1}) {
        auto* form = openNew();
        typeStep(form, QStringLiteral("SC1-1-1"));
        typeWorker(form, QStringLiteral("E1"), quantity);
        form->bSave->trigger();
        form->bQuit->trigger();
    }
    // The form gives the numbers itself, so they are read back; sorted, index 0 is the first
    // dispatch and index 1 the last.
    const QStringList numbers = account.column("Select OrderNo From SCProcess Order By OrderNo");
    ASSERT_EQ(numbers.size(), 2);
    // Reads the stamp from the table, so a form that merely looks audited does not pass.
    const auto audited = [&](const QString& number) {
        return account.scalar(QStringLiteral("Select CheckFlag From SCProcess Where OrderNo='%1'").arg(number)).toInt();
    };
    auto* form = openByName<TfrmSCProcess>(QStringLiteral("TfrmSCProcess"));
    form->bLastOrder->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), numbers[1]);
    // Navigation must load the step's figures as well as the master's own fields; ReciveQty is the
    // 2 set on the step above.
    EXPECT_EQ(header(form, {"AutoOrderNo", "SCOrderNo", "ReciveQty"}), QStringLiteral("SC1-1-1|SC1|2"));
    form->bCheck->trigger();
    EXPECT_EQ(audited(numbers[1]), 1);
    form->bFirOrder->trigger();
    form->bCheck->trigger();
    EXPECT_EQ(audited(numbers[0]), 1);
    // Returns to the last dispatch, audited earlier, to show that the un-audit also works at one
    // press after moving between documents.
    form->bLastOrder->trigger();
    form->bUnCheck->trigger();
    EXPECT_EQ(audited(numbers[1]), 0);
    // No dialog may have appeared on the way; if one did, its text is printed with the failure.
    EXPECT_TRUE(script.shown().empty()) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace shopfloortest
