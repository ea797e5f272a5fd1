// The work report window as a clerk uses it: a typed dispatch number fills
// the header and a line per worker, the parts of a line follow each other,
// a line whose parts are wrong is refused with the worker's name, and the
// audit moves the step's counters.
#include "ShopfloorFixture.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "production/shopfloor/ShopfloorDocuments.h"
#include "production/shopfloor/ShopfloorPostings.h"
#include "support/Screenshots.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace shopfloortest {
namespace {

using shopfloor::TfrmSCHB;

struct WorkReportWindow : ShopfloorFixture {
    void SetUp() override
    {
        ShopfloorFixture::SetUp();
        order(QStringLiteral("SC1"), {{10, 3}});
        // The step has received all 10 pieces, so a report of the full dispatch, 6 + 4, does not
        // exceed what was received.
        account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=10 Where AutoOrderNo='SC1-1-1'"));
        shopfloor::DispatchPostings dispatch;
        ShopfloorFixture::dispatch(dispatch, QStringLiteral("PG1"), step("SC1", 1, 1), {{"E1", 6}, {"E2", 4}});
        markAudited(QStringLiteral("SCProcess"), QStringLiteral("PG1"), true);
    }

    TfrmSCHB* openNew()
    {
        auto* form = openByName<TfrmSCHB>(QStringLiteral("TfrmSCHB"));
        form->bAdd->trigger();
        return form;
    }

    // Writes to the current row of either the header or the lines, so a line must be located
    // first. Setting the field runs its handlers, which is how a typed value fills or adjusts the
    // others.
    static void set(db::DataSet& set, const QString& field, const QVariant& value)
    {
        ui::beginEditing(set);
        set.fieldByName(field).setValue(db::Value::fromVariant(value));
    }

    // Rows without a worker are skipped, since the grid is padded with empty ones: of 20 rows only
    // the two workers' lines come back. Rows are read by index.
    static QStringList lineTexts(TfrmSCHB* form, const QStringList& fields)
    {
        QStringList out;
        db::DataSet& lines = *form->dtsDetail;
        for (int row = 0; row < lines.recordCount(); ++row) {
            if (lines.value(row, lines.fieldIndex(QStringLiteral("EmployeeNo"))).toString().isEmpty())
                continue;
            QStringList values;
            for (const QString& f : fields)
                values << lines.value(row, lines.fieldIndex(f)).toString();
            out << values.join('|');
        }
        return out;
    }
};

TEST_F(WorkReportWindow, ATypedDispatchFillsTheReportAndItsAuditMovesTheStep)
{
    auto* form = openNew();
    set(*form->dtsMain, QStringLiteral("ProcessOrderNo"), QStringLiteral("PG1"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("AutoOrderNo")).asString(), QStringLiteral("SC1-1-1"));
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName(QStringLiteral("TWorkQuantity")).asFloat(), 10);
    // Each line starts with all its dispatched pieces reported as good, and points back to the
    // dispatch's line it came from.
    EXPECT_EQ(lineTexts(form, {"EmployeeCode", "Quantity", "QualifiedQty", "LabourRate", "OnePrice", "RelatedOrder", "RelatedSerialNo"}),
              (QStringList{QStringLiteral("E1|6|6|1.5|0.8|PG1|1"), QStringLiteral("E2|4|4|1.5|0.8|PG1|2")}));
    EXPECT_EQ(form->dtsDetail->recordCount(), 20) << "padded to 20 rows";

    // E1: 1 bad and 1 scrapped of 6 leave 4 good; then 3 good make 2 bad.
    db::DataSet& lines = *form->dtsDetail;
    // The edits below go to whichever row is current, so E1's line has to be found first.
    ASSERT_TRUE(lines.locate(QStringLiteral("EmployeeNo"), QStringLiteral("E1")));
    set(lines, QStringLiteral("UnQualifiedQty"), 1);
    set(lines, QStringLiteral("ScrapQty"), 1);
    // The quantity stays at 6 while the good pieces give way: 6 - 1 - 1 = 4.
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("QualifiedQty")).asFloat(), 4);
    set(lines, QStringLiteral("QualifiedQty"), 3);
    // When the good pieces are typed, the bad ones take up the difference and the scrap stays: 6 -
    // 3 - 1 = 2.
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("UnQualifiedQty")).asFloat(), 2);
    lines.post();
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_report_filled"));

    form->bSave->trigger();
    EXPECT_DOUBLE_EQ(figure("Select TQuantity From SCHB"), 10);
    // E1's 3 good pieces and E2's untouched 4.
    EXPECT_DOUBLE_EQ(figure("Select TQualifiedQty From SCHB"), 7);
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-1", "HBQuantity"), 0) << "the save posts nothing";
    form->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select CheckFlag From SCHB").toInt(), 1);
    // Only the audit brings the saved totals to the step, and the same 10 to the dispatch.
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-1", "HBQuantity"), 10);
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-1", "QualifiedQty"), 7);
    EXPECT_DOUBLE_EQ(figure("Select OpQuantity From SCProcess Where OrderNo='PG1'"), 10);
    testing_support::saveScreenshot(form, QStringLiteral("shopfloor_report_audited"));
    EXPECT_TRUE(script.allUsed());

    // 入库, where the red action is, does nothing: no question, no red copy, no log line.
    EXPECT_EQ(form->toolButton(form->bRed)->text(), u("入库"));
    // Counted before the click, so that any entries from the save and the audit don't matter.
    const double logLines = figure("Select Count(*) From XTUserLog");
    form->bRed->trigger();
    EXPECT_DOUBLE_EQ(figure("Select Count(*) From SCHB"), 1);
    EXPECT_DOUBLE_EQ(figure("Select IsNull(HasRed,0) From SCHB"), 0);
    EXPECT_DOUBLE_EQ(stepFigure("SC1-1-1", "HBQuantity"), 10);
    EXPECT_DOUBLE_EQ(figure("Select Count(*) From XTUserLog"), logLines);
}

TEST_F(WorkReportWindow, ALineWhosePartsAreWrongIsRefusedWithTheWorkersName)
{
    struct Case {
        double quantity, qualified;
        const char* message;
    };
    // The first line reports nothing at all. The second has 7 good pieces in a quantity of 6, so
    // its parts do not add up.
    const Case cases[] = {{0, 0, "操作工：[张三]汇报数量不能为0，请检查！"},
                          {6, 7, "操作工：[张三]汇报数量必须合格数量+不合格数量+报废数量，请检查！"}};
    auto* form = openNew();
    set(*form->dtsMain, QStringLiteral("ProcessOrderNo"), QStringLiteral("PG1"));
    db::DataSet& lines = *form->dtsDetail;
    // The same unsaved report is used for both cases; each one overwrites the quantity and the
    // good pieces left by the one before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        ASSERT_TRUE(lines.locate(QStringLiteral("EmployeeNo"), QStringLiteral("E1")));
        {
            // While this object lives, the handlers of the two fields are off. Otherwise typing
            // one figure would adjust the others, and the line would not keep the wrong values the
            // case needs. The block ends before the save, so the save runs with the handlers back
            // in place.
            framework::FieldHandlers::Detached quiet(*form->lineHandlers, {QStringLiteral("Quantity"), QStringLiteral("QualifiedQty")});
            set(lines, QStringLiteral("Quantity"), k.quantity);
            set(lines, QStringLiteral("QualifiedQty"), k.qualified);
            lines.post();
        }
        // The answer is queued before the save, because the message comes up while the trigger is
        // still running.
        script.answer(ui::Answer::Ok, u(k.message));
        form->bSave->trigger();
        // A refusal must store no header, and the window keeps the report open for the next case.
        EXPECT_EQ(account.scalar("Select Count(*) From SCHB").toInt(), 0);
    }
    EXPECT_TRUE(script.allUsed());
}

} // namespace
} // namespace shopfloortest
