/*
 * Fills the test account with one fixed month of production documents and lets tests run costing
 * over it, either by executing the procedures directly or by driving the wizard. SetUp enters
 * goods and expense items first, then orders, then the documents that refer to the orders'
 * material rows and steps by number, so the numbers built in order() must match those passed
 * later. Tests can add documents or change the options before they call run() or allotRates(). The
 * wizard helpers queue a handler that does its work once the window under test opens the dialog.
 */
#pragma once
// A month of production in one department, 装配车间 D1, for two products,
// with every figure chosen so that each allocation method splits differently:
//
//   自行车 A (CP01)  order SC1: 10 ordered, 8 received; routing time 3 a piece
//   童车   B (CP02)  order SC2: 20 ordered, 12 received; routing time 1 a piece
//
//   direct material   钢管 issued A 10 (100.00), B 20 (200.00); B returns 2 (20.00)
//                     螺栓 5 (30.00) issued outside any production order
//   work reports      A 10 pieces at 3 + 6 h at 5 = 60; B 20 at 1 + 18 h at 5 = 110
//   other expenses    辅料 200 (indirect material), 管理工资 400 (indirect
//                     labour), 水电费 1000 (overhead), 差旅费 50 (no cost type)
//
// Every document is audited and dated in March 2024 (the period
// 2024-03-01 to 2024-03-31 23:59:59); the weights of A and B are
//   evenly 1:1, work time 6:18, routing time 30:20, received 8:12.

#include "production/bom/tests/BomFixture.h"

#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"
#include "support/FormFixture.h"
#include "support/Text.h"

#include <QDateTime>

namespace costingtest {

using testing_support::u;

inline const QString ProductA = bomfixture::Bicycle;
inline const QString ProductB = bomfixture::Tricycle;
inline const QDateTime MarchBegin(QDate(2024, 3, 1), QTime(0, 0));
// The period includes both ends, so it stops one second before midnight; a document dated 1 April
// at 00:00 stays outside.
inline const QDateTime MarchEnd(QDate(2024, 3, 31), QTime(23, 59, 59));

// Changing a figure in SetUp shifts the weights listed above and with them the amounts that tests
// expect, so new cases are better built from extra documents than from altered ones.
struct CostingFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Adds the goods that the orders and material lines below name.
        bomfixture::addGoods(account);
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        // CostType decides the pool an expense falls into: 1 indirect material, 2 indirect labour,
        // 3 overhead. The last item has 0, so its 50 must not turn up in any cost.
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X1','X1','辅料',1)"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X2','X2','管理工资',2)"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X3','X3','水电费',3)"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X4','X4','差旅费',0)"));
        // Routing weights come from quantity times time a piece: 10 x 3 = 30 for A against 20 x 1
        // = 20 for B.
        order(QStringLiteral("SC1"), ProductA, 10, 3);
        order(QStringLiteral("SC2"), ProductB, 20, 1);
        // The last argument of a line is the number order() gave the material row, which ties the
        // issue to its product. The bolts have none and so belong to no product directly.
        issue(QStringLiteral("SCTakeMaterial"), QStringLiteral("LL1"), QStringLiteral("2024-03-03"),
              {{bomfixture::Tube, 10, 100, QStringLiteral("SC1-1-1")},
               {bomfixture::Tube, 20, 200, QStringLiteral("SC2-1-1")},
               {bomfixture::Bolt, 5, 30, QString()}});
        // The return lowers B's direct material from 200 to 180 and its tubes from 20 to 18.
        issue(QStringLiteral("SCReturnMaterial"), QStringLiteral("TL1"), QStringLiteral("2024-03-04"),
              {{bomfixture::Tube, 2, 20, QStringLiteral("SC2-1-1")}});
        // Labour is pieces times piece price plus hours times hourly rate: 10 x 3 + 6 x 5 = 60
        // here, and 20 x 1 + 18 x 5 = 110 for B below.
        report(QStringLiteral("HB1"), QStringLiteral("2024-03-10"), QStringLiteral("SC1-1-P"), 10, 3, 6, 5);
        report(QStringLiteral("HB2"), QStringLiteral("2024-03-10"), QStringLiteral("SC2-1-P"), 20, 1, 18, 5);
        expense(QStringLiteral("FY1"), QStringLiteral("2024-03-15"),
                {{"X1", 200}, {"X2", 400}, {"X3", 1000}, {"X4", 50}});
        // Less is received than was ordered, 8 of 10 and 12 of 20, so 2 and 8 pieces are left for
        // the work-in-progress methods to tell apart.
        stockIn(QStringLiteral("RK1"), QStringLiteral("2024-03-20"), {{ProductA, 8, "SC1"}, {ProductB, 12, "SC2"}});
    }

    // An audited production order of one line with one material row
    // (<order>-1-1, 钢管) and one step (<order>-1-P) of the routing time given.
    void order(const QString& orderNo, const QString& goodsNo, double quantity, double routingTime)
    {
        account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo,DepartmentName,CheckFlag) "
                       "Values('%1','2024-03-02','D1','装配车间',1)")
                         .arg(orderNo));
        account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('%1',1,'%2',%3)")
                         .arg(orderNo, goodsNo)
                         .arg(quantity));
        // The text arguments are filled in one call and the number in a second, which takes the
        // lowest marker still open. For SC1 the row number becomes SC1-1-1, the one issue() refers
        // to.
        account.exec(QStringLiteral("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,"
                                    "Quantity) Values('%1','%1-1-1',1,1,'%2','%3',%4)")
                         .arg(orderNo, goodsNo, bomfixture::Tube)
                         .arg(quantity));
        // The step takes the full ordered quantity, not the received one, and its time is for one
        // piece. Its number, such as SC1-1-P, is what report() expects as its step.
        account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,"
                                    "ProcessNo,Quantity,BWorkTime) Values('%1','%1-1-P',1,1,'%2',10,'%3',%4,%5)")
                         .arg(orderNo, goodsNo, bomfixture::Assembly)
                         .arg(quantity)
                         .arg(routingTime));
    }

    // The amount is the line's total; issue() derives the unit price from it, so the quantity must
    // not be zero.
    struct MaterialLine {
        QString goodsNo;
        double quantity;
        double amount;
        QString autoOrderNo;   // empty: outside any production order
    };

    // Serves issues and returns alike, because both tables have the same columns and a line table
    // named with the suffix Detail. Returns are entered with positive figures. Pass checkFlag 0
    // for a document that is not audited.
    void issue(const QString& table, const QString& orderNo, const QString& date, const std::vector<MaterialLine>& lines,
               int checkFlag = 1)
    {
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('%2','%3','D1',%4)")
                         .arg(table, orderNo, date)
                         .arg(checkFlag));
        int serial = 0;
        // Lines are numbered from 1 in the order given. The price is amount over quantity, 30 / 5
        // = 6 for the bolts, and an empty order number is written as Null without quotes, not as
        // an empty string.
        for (const MaterialLine& l : lines)
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,AutoOrderNo) "
                                        "Values('%2',%3,'%4',%5,%6,%7,%8)")
                             .arg(table, orderNo)
                             .arg(++serial)
                             .arg(l.goodsNo)
                             .arg(l.quantity)
                             .arg(l.amount / l.quantity)
                             .arg(l.amount)
                             .arg(l.autoOrderNo.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + l.autoOrderNo + QLatin1Char('\'')));
    }

    // Enters a report with a single line whose figures repeat the header's totals. All pieces
    // count as qualified, since the same quantity fills both columns. Note the order of the last
    // numbers: piece price, hours, hourly rate.
    void report(const QString& orderNo, const QString& date, const QString& step, double qualified, double onePrice,
                double workTime, double labourRate, int checkFlag = 1)
    {
        account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,AutoOrder,TQuantity,TQualifiedQty,TWorkTime,CheckFlag) "
                                    "Values('%1','%2','%3',%4,%4,%5,%6)")
                         .arg(orderNo, date, step)
                         .arg(qualified)
                         .arg(workTime)
                         .arg(checkFlag));
        // The markers follow the columns and not the parameters: the hourly rate is filled before
        // the piece price, so swapping two arg() calls would silently exchange them.
        account.exec(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,Quantity,QualifiedQty,WorkTime,LabourRate,OnePrice) "
                                    "Values('%1',1,%2,%2,%3,%4,%5)")
                         .arg(orderNo)
                         .arg(qualified)
                         .arg(workTime)
                         .arg(labourRate)
                         .arg(onePrice));
    }

    // Each line pairs an ExpenseNo with its amount; the item's CostType, not anything on this
    // document, says which kind of cost it is. The item is read as Latin-1, so keep it to plain
    // codes such as X1.
    void expense(const QString& orderNo, const QString& date, const std::vector<std::pair<const char*, double>>& lines,
                 int checkFlag = 1)
    {
        account.exec(QStringLiteral("Insert Into CWExpense(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('%1','%2','D1',%3)")
                         .arg(orderNo, date)
                         .arg(checkFlag));
        int serial = 0;
        for (const auto& [item, amount] : lines)
            account.exec(QStringLiteral("Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('%1',%2,'%3',%4)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(QLatin1StringView(item))
                             .arg(amount));
    }

    struct Received {
        QString goodsNo;
        double quantity;
        const char* orderNo;
    };

    void stockIn(const QString& orderNo, const QString& date, const std::vector<Received>& lines)
    {
        account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('%1','%2','D1',1)")
                         .arg(orderNo, date));
        int serial = 0;
        for (const Received& l : lines)
            account.exec(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,RelatedOrderNo,"
                                        "OrderSerialNo) Values('%1',%2,'%3',%4,'%5',1)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(l.goodsNo)
                             .arg(l.quantity)
                             .arg(QLatin1StringView(l.orderNo)));
    }

    // The first three arguments take AllotMethod values and onProductCost a ProgressMethod value.
    // Every option is written on each call, so one left out returns to its default here (rate 50,
    // no allotment of unlinked issues) and does not keep an earlier setting. It updates an
    // existing row and adds none.
    void setOptions(int jjcl, int rg, int zz, int onProductCost, double allotRate = 50, bool noSCTakeAllot = false)
    {
        account.exec(QStringLiteral("Update CBSysSet Set JJCLAllot=%1,RGAllot=%2,ZZAllot=%3,OnProductCost=%4,AllotRate=%5,"
                                    "NoSCTakeAllot=%6")
                         .arg(jjcl)
                         .arg(rg)
                         .arg(zz)
                         .arg(onProductCost)
                         .arg(allotRate)
                         .arg(noSCTakeAllot ? 1 : 0));
    }

    // The rows a procedure gives for the period, keyed by column name.
    struct Rows {
        std::vector<QString> columns;
        std::vector<std::vector<db::Value>> rows;
        // Finds a column by name, ignoring case. An unknown column fails the test and yields an
        // empty value so that the test can go on, while a row past the end throws from rows.at().
        db::Value at(std::size_t row, const QString& column) const
        {
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
                    return rows.at(row)[i];
            ADD_FAILURE() << "no column " << column.toStdString();
            return {};
        }
    };

    // The statement has to name its parameters :BeginDate and :EndDate, since those are the names
    // bound here. Without a result set the returned Rows is empty, and a later at() reports the
    // column as missing.
    Rows run(const QString& exec, const QDateTime& begin = MarchBegin, const QDateTime& end = MarchEnd)
    {
        db::Parameters params;
        params.set(QStringLiteral("BeginDate"), db::Value(begin));
        params.set(QStringLiteral("EndDate"), db::Value(end));
        Rows out;
        const auto result = db::query(c(), exec, &params);
        if (!result)
            return out;
        for (const auto& column : result->columns)
            out.columns.push_back(column.name);
        out.rows = result->rows;
        return out;
    }

    // Uses the same two dates for both periods the procedure takes, by naming :B and :E twice. It
    // returns nothing, so it is called for its effect on the account.
    void allotRates(int onProductCost, double rate = 50, const QDateTime& begin = MarchBegin, const QDateTime& end = MarchEnd)
    {
        db::Parameters params;
        params.set(QStringLiteral("B"), db::Value(begin));
        params.set(QStringLiteral("E"), db::Value(end));
        params.set(QStringLiteral("M"), onProductCost);
        params.set(QStringLiteral("R"), rate);
        c().execute(QStringLiteral("Exec P_GetCBAllotRate :B,:E,:B,:E,:M,:R"), &params);
    }

    double goodsCost(const QString& goodsNo)
    {
        return number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goodsNo));
    }

    // Works for any table with an OrderNo column; the name is put into the statement as text
    // because a table cannot be a bound parameter.
    double rowsOf(const QString& table, const QString& orderNo)
    {
        return number(QStringLiteral("Select Count(*) From %1 Where OrderNo='%2'").arg(table, orderNo));
    }
};

// The eight tables a calculation is stored in.
inline const char* const CostTables[] = {"CBMain",     "CBDetail", "CBZJCLCost", "CBJJCLCost",
                                         "CBZJRGCost", "CBJJRGCost", "CBZZCost", "CBProductRate"};

} // namespace costingtest

#include "production/costing/CBCalcDetail.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace costingtest {

// Walks the wizard from page 0 to the store as a clerk does (the material
// cost recalculation left out unless asked for: it is the recalculation
// dialog's), calling atPage on each step page once it shows; the store's
// "计算完毕！" is answered.
inline void walkWizard(testing_support::ScriptedDialogs& script, costing::TfrmCBCalcDetail& wizard,
                       const std::function<void(int page)>& atPage = {}, bool recalculate = false)
{
    // Set in both cases, so the walk does not depend on how the wizard opens with this box.
    wizard.cbReCalcCost->setChecked(recalculate);
    wizard.nextButtons[costing::SelectDatePage]->click();
    // Checks the page before using it, which shows that the previous click really moved on. atPage
    // runs before the next button is pressed, so what it types is there when the wizard leaves the
    // page.
    for (int page = costing::ZJCLPage; page < costing::PageCount; ++page) {
        EXPECT_EQ(wizard.PageControl->currentIndex(), page);
        if (atPage)
            atPage(page);
        // The last page is left out because its button stores the calculation and raises a
        // message; the answer to that must be queued first, as done below the loop.
        if (page + 1 < costing::PageCount)
            wizard.nextButtons[std::size_t(page)]->click();
    }
    script.answer(ui::Answer::Ok, u("计算完毕！"));
    wizard.nextButtons[costing::ProductPage]->click();
}

// The wizard the cost document shows next, walked to the store.
inline void scriptWizard(testing_support::ScriptedDialogs& script, const std::function<void(int page)>& atPage = {},
                         const std::function<void(costing::TfrmCBCalcDetail&)>& first = {}, bool recalculate = false)
{
    // The callbacks are copied into the handler because this function returns before the dialog
    // opens; a reference to the default arguments would dangle by then. The script is held by
    // reference and must outlive the dialog.
    script.modal([&script, atPage, first, recalculate](QDialog& frame) {
        frame.show();
        // Lets pending events run, so that the wizard has finished showing itself before it is
        // searched for and clicked.
        QApplication::processEvents();
        auto* wizard = frame.findChild<costing::TfrmCBCalcDetail*>();
        EXPECT_NE(wizard, nullptr);
        // EXPECT_NE does not stop the handler, so this guard keeps a missing wizard from being
        // dereferenced.
        if (wizard) {
            // Runs on the wizard as it opened, before any button is pressed, which is the place to
            // read what it shows at the start.
            if (first)
                first(*wizard);
            walkWizard(script, *wizard, atPage, recalculate);
        }
        // The result is 0 here as in a cancelled run, so what tells the two apart is whether the
        // walk stored the calculation, not this value.
        return 0;
    });
}

} // namespace costingtest
