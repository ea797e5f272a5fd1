// The cost document on a real account: 新增 and 修改 through the wizard,
// the periods one after another, a number of its own for each calculation,
// and what a delete removes or refuses (approval and withdrawal over a
// month's documents: CostingFlowTest).
#include "CostingFixture.h"

#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "production/costing/CBCalcOrder.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace costingtest {
namespace {

// Opens the cost document on the fixture's month with no calculation stored. The tests steer
// periods through the account's clock, which gives each new calculation its end.
struct CostDocument : CostingFixture {
    costing::TfrmCBCalcOrder* form = nullptr;

    void SetUp() override
    {
        // The base must run first: it enters the goods whose cost the update below changes.
        CostingFixture::SetUp();
        // March is over: the first period runs from 1 January to now.
        account.setClock(QDateTime(QDate(2024, 3, 31), QTime(18, 0)));
        // 99 is a marker no calculation here produces, so reading 99 later proves that a cost was
        // not touched.
        account.exec(QStringLiteral("Update JBGoods Set CostPrice=99 Where GoodsNo='%1'").arg(ProductA));
        form = openByName<costing::TfrmCBCalcOrder>(QStringLiteral("TfrmCBCalcOrder"));
    }

    QString shown() const { return form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(); }
    QString header(const char* column) const
    {
        return form->dtsMain->fieldByName(QString::fromLatin1(column)).asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // The wizard is modal and runs inside trigger(), so its script has to be queued beforehand.
    // allUsed() then proves that the wizard opened and that the closing message came.
    void add()
    {
        scriptWizard(script);
        form->bAdd->trigger();
        EXPECT_TRUE(script.allUsed());
    }

    // Answers No to recalculating the semi-finished goods' cost, so approval goes on without that
    // step. The answer is queued before the click that raises the question.
    void approve()
    {
        script.answer(ui::Answer::No, u("是否需要系统自动重新计算半成品成本？"));
        form->bCheck->trigger();
    }

    // Counts follow the order of CostTables: {1, 2, 2, ...} is one header row, then a row for each
    // of the two products in every other table.
    std::vector<double> rowsOfAllTables(const QString& orderNo)
    {
        std::vector<double> counts;
        for (const char* table : CostTables)
            counts.push_back(rowsOf(QString::fromLatin1(table), orderNo));
        return counts;
    }
};

TEST_F(CostDocument, NewCalculationsFollowOnePeriodAfterAnotherEachUnderItsOwnNumber)
{
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->bSave->isVisible());
    add();
    const QString first = shown();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(form->EditMode, framework::BrowseMode);
    EXPECT_EQ(header("BeginDate"), QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(header("EndDate"), QStringLiteral("2024-03-31 18:00:00"));
    EXPECT_EQ(form->dtsDetail->recordCount(), 2);
    // The views: direct and indirect material, direct and indirect labour, overhead.
    EXPECT_EQ(form->document->detail(1).recordCount(), 4);
    // Four rows are two products times two kinds of cost, direct and indirect; the overhead view
    // below has one kind and so two rows.
    EXPECT_EQ(form->document->detail(2).recordCount(), 4);
    EXPECT_EQ(form->document->detail(3).recordCount(), 2);
    EXPECT_EQ(form->NextPeriodStart(), QDateTime(QDate(2024, 3, 31), QTime(18, 0)));

    // Moving the clock gives the second period its end; its beginning comes from the stored end of
    // the first, 31 March 18:00.
    account.setClock(QDateTime(QDate(2024, 4, 30), QTime(18, 0)));
    add();
    const QString second = shown();
    EXPECT_NE(second, first);
    EXPECT_EQ(header("BeginDate"), QStringLiteral("2024-03-31 18:00:00")) << "the day the last period ended";
    EXPECT_EQ(form->dtsDetail->recordCount(), 0) << "March's documents belong to the first period";
    EXPECT_EQ(rowsOfAllTables(first), (std::vector<double>{1, 2, 2, 2, 2, 2, 2, 2})) << "the first stays as stored";
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBMain")), 2);
}

// The document and its wizard show the number the calculation will take.
TEST_F(CostDocument, ANewCalculationShowsTheNumberItWillTake)
{
    QString inWizard, inDocument;
    // The callback runs while the wizard is still open, before anything is stored, so both numbers
    // read here are the announced ones. The captured strings outlive it because trigger() returns
    // after the dialog closes.
    scriptWizard(script, {}, [&](costing::TfrmCBCalcDetail& wizard) {
        inWizard = wizard.edtOrderNo->text();
        inDocument = shown();
    });
    form->bAdd->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_FALSE(inWizard.isEmpty());
    EXPECT_EQ(inDocument, inWizard);
    EXPECT_EQ(shown(), inWizard) << "the number it took";
}

TEST_F(CostDocument, ACancelledWizardLeavesNoDocument)
{
    // The handler returns without pressing a button of the wizard, which stands for closing it
    // unfinished.
    script.modal([](QDialog&) { return 0; });
    form->bAdd->trigger();
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBMain")), 0);
    EXPECT_EQ(form->EditMode, framework::BrowseMode);
}

TEST_F(CostDocument, EditRecalculatesUnderTheSameNumber)
{
    add();
    // This local hides the fixture's number() function, hence the this-> in the last check.
    const QString number = shown();
    const auto before = rowsOfAllTables(number);
    // The review: every tab shown with the stored rows, stored again with overhead typed in.
    costing::TfrmCBCalcDetail* shownWizard = nullptr;
    // The last callback runs before the pages are walked, so shownWizard is set by the time the
    // page callback uses it.
    scriptWizard(
        script,
        [&](int page) {
            if (page == costing::ZZPage) {
                db::DataSet& overhead = shownWizard->stepRows(page);
                // The page is switched to manual entry before the rate is typed, and the row is
                // posted before the walk presses the next button.
                shownWizard->manualButtons[std::size_t(page)]->click();
                overhead.setValue(0, overhead.fieldIndex(QStringLiteral("AllotRate")), 0.1);
                overhead.post();
            }
        },
        [&](costing::TfrmCBCalcDetail& wizard) {
            shownWizard = &wizard;
            EXPECT_EQ(wizard.WizardMode, 0);
            EXPECT_TRUE(wizard.PageControl->isTabVisible(costing::ProductPage));
            // The rows are there before any button was pressed, so they are the stored ones and
            // not a new calculation.
            EXPECT_EQ(wizard.stepRows(costing::ZJCLPage).recordCount(), 2);
        });
    form->bEdit->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(shown(), number);
    EXPECT_EQ(rowsOfAllTables(number), before);
    // 0.1 of the 1000 overhead is 100; an even split would have given 500, so the typed rate did
    // reach the store.
    EXPECT_DOUBLE_EQ(this->number(QStringLiteral("Select ZZAmount From CBDetail Where GoodsNo='%1'").arg(ProductA)), 100);
}

TEST_F(CostDocument, DeleteTakesTheStepRowsAndRefusesAnApprovedDocument)
{
    add();
    const QString gone = shown();
    ASSERT_EQ(rowsOfAllTables(gone), (std::vector<double>{1, 2, 2, 2, 2, 2, 2, 2}));
    script.answer(ui::Answer::Yes);
    form->bDeleteOrder->trigger();
    // Parentheses matter here: (8, 0) is eight zeros, one for each entry of CostTables, while
    // braces would make a list of the two values 8 and 0.
    EXPECT_EQ(rowsOfAllTables(gone), (std::vector<double>(8, 0)));
    EXPECT_DOUBLE_EQ(goodsCost(ProductA), 99) << "an unapproved calculation moved no cost";

    add();
    const QString kept = shown();
    approve();
    EXPECT_FALSE(form->bDeleteOrder->isEnabled());
    // The frame refuses it too, for an approval another program made meanwhile.
    QString refusal;
    try {
        // Calls the deletion directly, past the disabled button, so that the document's own check
        // of the approval has to refuse it by throwing.
        form->document->inTransaction([&] { form->DeleteDocument(kept, 1); });
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(refusal, u("该单已审核，不允许操作！"));
    EXPECT_EQ(rowsOfAllTables(kept), (std::vector<double>{1, 2, 2, 2, 2, 2, 2, 2}));
    // 120 is what an even split gives: material 100 + 100, labour 60 + 200 and overhead 500 make
    // 960, over 8 received. The 30 of bolts outside orders is not in it.
    EXPECT_DOUBLE_EQ(goodsCost(ProductA), 120);
    EXPECT_TRUE(script.allUsed());
}

} // namespace
} // namespace costingtest
