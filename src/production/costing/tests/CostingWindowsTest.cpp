// The costing options dialog and the wizard on a real account: the options
// row as shipped and as saved, page 0's refusals and question, the manual
// allocation of the indirect grids, what the store writes (typed edits,
// one set of rows however often it runs), and each work-in-progress method
// carried into the product lines.
#include "CostingFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/ui/DataGrid.h"
#include "production/costadjust/MaterialCostAdj.h"
#include "production/costing/CBSysSet.h"
#include "support/Screenshots.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace costingtest {
namespace {

using testing_support::runModal;

struct CostingWindows : CostingFixture {
    // The wizard over the March period, run modally with body.
    void wizard(const QString& orderNo, int mode, const std::function<void(costing::TfrmCBCalcDetail&)>& body)
    {
        // Each call builds a new form, so typed edits and ticked boxes do not pass from one run to
        // the next; what carries over is in the account.
        costing::TfrmCBCalcDetail form;
        form.WorkOn(c());
        form.CalcOrderNo = orderNo;
        form.CalcBeginDate = MarchBegin;
        form.CalcEndDate = MarchEnd;
        // Mode 1 is a new calculation, which shows one page at a time; mode 0 reviews a stored
        // one, with its rows loaded and its pages open to view. A body that does not walk the
        // wizard to its end has to close the form itself.
        form.WizardMode = mode;
        runModal(script, form, [&] { body(form); });
    }

    QString options()
    {
        // The row as one string: the methods for indirect material, indirect labour and overhead,
        // the work-in-progress method, its rate, and the option for issues outside production
        // orders. The rate goes through int, so a fraction in it would not show here.
        return text(QStringLiteral("Select Cast(JJCLAllot As varchar(5))+','+Cast(RGAllot As varchar(5))+','+"
                                   "Cast(ZZAllot As varchar(5))+','+Cast(OnProductCost As varchar(5))+','+"
                                   "Cast(Cast(AllotRate As int) As varchar(9))+','+Cast(NoSCTakeAllot As varchar(5)) "
                                   "From CBSysSet"));
    }
};

TEST_F(CostingWindows, TheOptionsDialogShowsTheShippedRowAndSavesWhatIsChosen)
{
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBSysSet")), 1);
    EXPECT_EQ(options(), QStringLiteral("0,0,0,0,50,0"));
    testing_support::runModalForm<costing::TfrmCBSysSet>(script, [&](costing::TfrmCBSysSet& form) {
        EXPECT_TRUE(form.rgJJCLAllot->button(0)->isChecked());
        EXPECT_EQ(form.suidbAllotRate->text(), QStringLiteral("50"));
        form.rgJJCLAllot->button(1)->click();
        form.rgZZAllot->button(3)->click();
        // Two groups were changed before the cancel, so an unchanged row afterwards shows that the
        // choices were dropped, not that there was nothing to save.
        form.suidbCancel->click();
    });
    EXPECT_EQ(options(), QStringLiteral("0,0,0,0,50,0")) << "取 消 writes nothing";
    testing_support::runModalForm<costing::TfrmCBSysSet>(script, [&](costing::TfrmCBSysSet& form) {
        // A button's number is the method stored. The three pools get different numbers, 1, 2 and
        // 3, so that a value saved into the wrong column would show in the string.
        form.rgJJCLAllot->button(1)->click();
        form.rgRGAllot->button(2)->click();
        form.rgZZAllot->button(3)->click();
        form.rgOnProductCost->button(3)->click();
        form.suidbAllotRate->setText(QStringLiteral("60"));
        form.suidbNoSCTakeAllot->setChecked(true);
        form.suidbSave->click();
    });
    EXPECT_EQ(options(), QStringLiteral("1,2,3,3,60,1"));
}

TEST_F(CostingWindows, PageZeroRefusesBadPeriodsAndStaysWhenTheOperatorStops)
{
    struct Case {
        const char* begin;
        const char* end;
        const char* message;
    };
    // A month that does not exist, a missing end, and two good dates in the wrong order. The first
    // two share one message, the third has its own.
    const Case cases[] = {{"2024-13-01", "2024-03-31", "请输入正确的开始日期与结束日期！"},
                          {"2024-03-01", "", "请输入正确的开始日期与结束日期！"},
                          {"2024-04-01", "2024-03-31", "开始日期不能大于结束日期！"}};
    wizard(QStringLiteral("CB-1"), 1, [&](costing::TfrmCBCalcDetail& form) {
        // With the recalculation off, whether the page is left depends on the dates and the
        // operator's answer alone.
        form.cbReCalcCost->setChecked(false);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.begin);
            form.dtBeginDate->setText(QString::fromLatin1(k.begin));
            form.dtEndDate->setText(QString::fromLatin1(k.end));
            // The answer is queued before the click, because the message comes up while the click
            // is still being handled. The same order holds for each question below.
            script.answer(ui::Answer::Ok, u(k.message));
            form.nextButtons[costing::SelectDatePage]->click();
            EXPECT_EQ(form.PageControl->currentIndex(), 0);
        }
        form.dtBeginDate->setText(QStringLiteral("2024-03-01"));
        form.dtEndDate->setText(QStringLiteral("2024-03-31"));
        // An unaudited issue: No stays on page 0, Yes goes on.
        issue(QStringLiteral("SCTakeMaterial"), QStringLiteral("LL9"), QStringLiteral("2024-03-05"),
              {{bomfixture::Tube, 1, 10, {}}}, 0);
        script.answer(ui::Answer::No, u("有未审核的[领料单]存在，继续计算可能会影响成本，是否继续？"));
        form.nextButtons[costing::SelectDatePage]->click();
        EXPECT_EQ(form.PageControl->currentIndex(), 0);
        // The shares are written when page 0 is left, so an empty table shows that the refusals
        // and the No all came before any calculation.
        EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBAlloteRate")), 0) << "nothing ran";
        // LL9 is still unaudited, so the second click brings the question again and needs an
        // answer of its own.
        script.answer(ui::Answer::Yes);
        form.nextButtons[costing::SelectDatePage]->click();
        EXPECT_EQ(form.PageControl->currentIndex(), int(costing::ZJCLPage));
        EXPECT_FALSE(form.PageControl->isTabVisible(0)) << "a new calculation shows one page at a time";
        EXPECT_EQ(form.stepRows(costing::ZJCLPage).recordCount(), 2);
        form.Close();
    });
    // Five answers were queued, three refusals, a No and a Yes. One left over would mean a message
    // that never appeared.
    EXPECT_TRUE(script.allUsed());
}

// 钢管 was bought at 4 in February: the recalculation makes that its cost
// (2.50 before) and the issues carry it, so the direct material of 自行车 is
// 10 x 4 and of 童车 (20 - 2) x 4; unticked, the issues keep their 10 a piece.
TEST_F(CostingWindows, TheTickedBoxRecalculatesBoughtGoodsBeforeTheMaterialIsCosted)
{
    account.exec(u("Insert Into CKJHCheck(OrderNo,OrderDate,InOutTypeNo,CheckFlag) Values('JH1','2024-02-20',1,1)"));
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH1',1,'%1',50,4)")
                     .arg(bomfixture::Tube));
    struct Case {
        bool ticked;
        double tubeCost, materialA, materialB;
    };
    // The unticked run has to come first: the ticked one rewrites the cost of 钢管 and the issues,
    // after which 2.50 and the amounts at 10 a piece (10 x 10 and 18 x 10) could no longer be
    // found.
    for (const Case k : {Case{false, 2.5, 100, 180}, Case{true, 4, 40, 72}}) {
        SCOPED_TRACE(k.ticked);
        wizard(QStringLiteral("CB-1"), 1, [&](costing::TfrmCBCalcDetail& form) {
            EXPECT_TRUE(form.cbReCalcCost->isChecked()) << "ticked when the wizard opens";
            form.cbReCalcCost->setChecked(k.ticked);
            form.nextButtons[costing::SelectDatePage]->click();
            ASSERT_EQ(form.PageControl->currentIndex(), int(costing::ZJCLPage));
            db::DataSet& rows = form.stepRows(costing::ZJCLPage);
            std::vector<double> amounts;
            for (rows.first(); !rows.eof(); rows.next())
                amounts.push_back(rows.fieldByName(QStringLiteral("Amount")).asFloat());
            // Comparing whole vectors checks the number of rows and their order too, A before B.
            EXPECT_EQ(amounts, (std::vector<double>{k.materialA, k.materialB}));
            form.Close();
        });
        // The wizard was closed on the material page without storing, yet the new cost stands: the
        // recalculation takes effect when page 0 is left and does not wait for the document.
        EXPECT_DOUBLE_EQ(goodsCost(bomfixture::Tube), k.tubeCost);
    }
}

// A recalculation that fails says why, stays on the period and changes no
// cost: the call is undone as a whole.
TEST_F(CostingWindows, AFailedRecalculationStaysOnThePeriodAndChangesNothing)
{
    // Takes the place of the procedure the wizard calls. It writes a cost of 9 before it throws,
    // so finding 2.50 afterwards proves that the write was undone; a procedure failing at once
    // would prove nothing.
    db::ProcedureRegistry::add(QStringLiteral("P_MaterialCostAdj"), {}, [](db::ProcedureCall& call) {
        call.connection().execute(QStringLiteral("Update JBGoods Set CostPrice=9 Where IsNull(IsSelfWork,0)=0"));
        throw db::Error(db::ErrorCode::BadArgument, u("成本数据有误"));
    });
    // The registry outlives this test, so the real procedure must go back in. A destructor does it
    // however the test body is left.
    struct Restore {
        ~Restore() { costadjust::registerMaterialCostAdj(); }
    } restore;
    wizard(QStringLiteral("CB-1"), 1, [&](costing::TfrmCBCalcDetail& form) {
        script.answer(ui::Answer::Ok, u("重算失败！原因：成本数据有误"));
        form.nextButtons[costing::SelectDatePage]->click();
        EXPECT_EQ(form.PageControl->currentIndex(), int(costing::SelectDatePage));
        EXPECT_FALSE(form.stepRows(costing::ZJCLPage).isOpen());
        form.Close();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_DOUBLE_EQ(goodsCost(bomfixture::Tube), 2.5);
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBAlloteRate")), 0) << "the shares were not worked out";
}

TEST_F(CostingWindows, ManualAllocationStoresWhatIsTypedAndGoingBackComputesNothing)
{
    wizard(QStringLiteral("CB-1"), 1, [&](costing::TfrmCBCalcDetail& form) {
        walkWizard(script, form, [&](int page) {
            if (page == costing::JJCLPage) {
                form.manualButtons[std::size_t(page)]->click();
                db::DataSet& rows = form.stepRows(page);
                rows.first();
                ASSERT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("Amount")).asFloat(), 200);
                // In an indirect grid the rate and the amount follow each other. Typing 0.25 gives
                // 200 x 0.25 = 50; typing 30 next turns the rate into 30 / 200 = 0.15. The last
                // one typed decides.
                rows.setValue(0, rows.fieldIndex(QStringLiteral("AllotRate")), 0.25);
                EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("AlloteAmount")).asFloat(), 50);
                rows.setValue(0, rows.fieldIndex(QStringLiteral("AlloteAmount")), 30.0);
                EXPECT_NEAR(rows.fieldByName(QStringLiteral("AllotRate")).asFloat(), 0.15, 1e-12);
                rows.post();
                rows.last();
                rows.edit();
                // With an Amount of 0 there is no rate to derive from 77, so the typed amount
                // falls back to 0 instead of being divided by zero.
                rows.fieldByName(QStringLiteral("Amount")).setAsFloat(0);
                rows.fieldByName(QStringLiteral("AlloteAmount")).setAsFloat(77);
                EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("AlloteAmount")).asFloat(), 0) << "nothing to share";
                rows.post();
                testing_support::ProgramSkin skin;
                testing_support::saveScreenshot(&form, QStringLiteral("frmCBCalcDetail-indirect-material"));
            }
            if (page == costing::ZJRGPage) {
                // Direct labour's two columns are typed each on its own; 上一步 and
                // 下一步 open the procedure's rows again.
                form.manualButtons[std::size_t(page)]->click();
                db::DataSet& rows = form.stepRows(page);
                // The rate stays at 1 although 70 is no longer 60 x 1: the two columns are not
                // tied together here as they are in the indirect grids.
                rows.setValue(0, rows.fieldIndex(QStringLiteral("AlloteAmount")), 70.0);
                rows.post();
                EXPECT_DOUBLE_EQ(rows.fieldByName(QStringLiteral("AllotRate")).asFloat(), 1);
                form.priorButtons[std::size_t(page)]->click();
                EXPECT_EQ(form.PageControl->currentIndex(), int(costing::JJCLPage));
                EXPECT_DOUBLE_EQ(form.stepRows(costing::JJCLPage).value(0, form.stepRows(costing::JJCLPage).fieldIndex(QStringLiteral("AlloteAmount"))).toDouble(), 30)
                    << "going back keeps the page as it was";
                // Only going forward runs the page's procedure, and its rows replace the typed 70
                // with the computed 60. An edit on a later page is therefore lost once the
                // operator goes back and forward over it.
                form.nextButtons[std::size_t(costing::JJCLPage)]->click();
                EXPECT_DOUBLE_EQ(rows.value(0, rows.fieldIndex(QStringLiteral("AlloteAmount"))).toDouble(), 60)
                    << "going forward again computes the page anew";
            }
        });
    });
    EXPECT_TRUE(script.allUsed());
    ASSERT_EQ(number(QStringLiteral("Select Count(*) From CBMain")), 1);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select AllotRate From CBJJCLCost Where GoodsNo='%1'").arg(ProductA)), 0.15);
    // The amounts are stored as typed. A's 30 and B's 0 do not add up to the pool of 200, and the
    // store does not even them out.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select AlloteAmount From CBJJCLCost Where GoodsNo='%1'").arg(ProductA)), 30);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select AlloteAmount From CBJJCLCost Where GoodsNo='%1'").arg(ProductB)), 0);
    // The product line takes the typed 30 and not the 100 an even split would give;
    // work-in-progress method 0 passes it on whole.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select JJCLAmount From CBDetail Where GoodsNo='%1'").arg(ProductA)), 30);
}

TEST_F(CostingWindows, StoringAgainUnderTheNumberLeavesOneSetOfRows)
{
    wizard(QStringLiteral("CB-1"), 1, [&](costing::TfrmCBCalcDetail& form) { walkWizard(script, form); });
    // The number is read back from the stored document, since the one handed to the wizard need
    // not be the one it stores under.
    const QString stored = text(QStringLiteral("Select OrderNo From CBMain"));
    std::vector<double> counts;
    for (const char* table : CostTables)
        counts.push_back(rowsOf(QString::fromLatin1(table), stored));
    // One head row, then two rows, one per product, in each of the other seven tables.
    EXPECT_EQ(counts, (std::vector<double>{1, 2, 2, 2, 2, 2, 2, 2}));
    // The review shows every page with the stored rows; storing rewrites them.
    wizard(stored, 0, [&](costing::TfrmCBCalcDetail& form) {
        EXPECT_TRUE(form.PageControl->isTabVisible(costing::ZZPage));
        EXPECT_EQ(form.stepRows(costing::ZZPage).recordCount(), 2);
        EXPECT_EQ(form.stepRows(costing::JJCLPage).fieldByName(QStringLiteral("ExpenseName")).asString(), u("辅料"));
        walkWizard(script, form);
        EXPECT_EQ(form.CalcOrderNo, stored) << "a review keeps its number";
    });
    // Rows added instead of replaced would double a count, 2 becoming 4.
    for (std::size_t i = 0; i < std::size(CostTables); ++i)
        EXPECT_EQ(rowsOf(QString::fromLatin1(CostTables[i]), stored), counts[i]) << CostTables[i];
    // The counts above look at one number only; this one covers the whole table, where a second
    // document under another number would show.
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBMain")), 1);
}

// The product lines of each work-in-progress method, over the costs of
//   A: material 100, indirect material 100, labour 60, indirect labour 200,
//      overhead 500 (960 in all); 8 received of 10
//   B: 180, 100, 110, 200, 500 (1090); 12 received of 20
TEST_F(CostingWindows, EachWorkInProgressMethodGivesTheProductsTheirCosts)
{
    struct Case {
        int method;
        double totalA, unitA;
        double totalB, unitB;
    };
    // Each unit cost divides by the pieces received, not ordered: 960 / 8 = 120. Method 1 takes
    // A's material at 100 x 0.8 and the other 860 whole, 940; method 2 takes 960 x 0.8 = 768. In
    // method 3 A's unit cost starts from the rounded 853.33, which lies within the tolerance of
    // 960 x 8/9 / 8 = 106.6667.
    const Case cases[] = {
        {0, 960, 120, 1090, 1090.0 / 12},
        {1, 940, 117.5, 1018, 1018.0 / 12},            // the share (0.8, 0.6) on material only
        {2, 768, 96, 654, 54.5},                       // on every kind
        {3, 853.33, 853.33 / 8, 817.5, 817.5 / 12},    // 8/9 and 12/16 at 50%
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        // The three zeros keep every pool evenly split, so the work-in-progress method is all that
        // changes between the cases.
        setOptions(0, 0, 0, k.method);
        QString stored;
        wizard(QStringLiteral("CB"), 1, [&](costing::TfrmCBCalcDetail& form) {
            walkWizard(script, form);
            // Each run stores a document of its own in the same account, so the lines are looked
            // up by the number the form holds after the walk.
            stored = form.CalcOrderNo;
        });
        const auto line = [&](const QString& goodsNo, const char* column) {
            return number(QStringLiteral("Select %1 From CBDetail Where OrderNo='%2' And GoodsNo='%3'")
                              .arg(QLatin1StringView(column), stored, goodsNo));
        };
        EXPECT_NEAR(line(ProductA, "TotalAmount"), k.totalA, 0.005);
        EXPECT_NEAR(line(ProductA, "CostPrice"), k.unitA, 0.0005);
        EXPECT_DOUBLE_EQ(line(ProductA, "Quantity"), 8);
        EXPECT_NEAR(line(ProductB, "TotalAmount"), k.totalB, 0.005);
        EXPECT_NEAR(line(ProductB, "CostPrice"), k.unitB, 0.0005);
    }
}

} // namespace
} // namespace costingtest
