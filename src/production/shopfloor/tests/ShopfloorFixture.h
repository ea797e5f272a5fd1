#pragma once
// An account for the shop floor: the goods, processes (下料 P01, 焊接 P02,
// 装配 P03) and work centre of the bill fixture, three workers (E1 张三,
// E2 李四, E3 王五), the store 成品库 S1, the department 装配车间 D1 and audited production orders of 童车 whose lines run
// their own routing of steps 10, 20, 30… (AutoOrderNo "<order>-<line>-<k>",
// each step planned for the line's quantity, rate 1.5, piece price 0.8,
// base times 1, 2 and 0.5, planned 2024-03-05 to 2024-03-09).
//
//   order("SC1", {{10, 3}});            // one line of 10 over three steps
//   order("SC2", {{10, 3}, {6, 5}});    // two lines, routings 1-3 and 1-5
//   dispatch("PG1", step("SC1", 1, 1), {{"E1", 6}, {"E2", 4}});

#include "production/bom/tests/BomFixture.h"

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/documents/DocumentPostings.h"
#include "production/orders/SCOrder.h"
#include "platform/db/Connection.h"
#include "support/FormFixture.h"
#include "support/Text.h"

#include <QDate>
#include <utility>
#include <vector>

namespace shopfloortest {

using testing_support::u;

struct Line {
    double quantity;
    int steps;
};

struct Worker {
    QString employeeNo;   // empty: a line without a worker
    double quantity;
};

struct ShopfloorFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        account.exec(u("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','E1','张三')"));
        account.exec(u("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E2','E2','李四')"));
        account.exec(u("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E3','E3','王五')"));
        resetOptions();
    }

    void TearDown() override
    {
        resetOptions();
        WindowFixture::TearDown();
    }

    static void resetOptions()
    {
        for (bool* option : {&common::DispatchOverOrderQty, &common::DispatchOverReceivedQty, &common::ReportOverDispatchQty,
                             &common::ReportOverReceivedQty, &common::SkipProcessHandover, &common::AutoDispatchOnHandover,
                             &common::AutoReceiptOnCompletion, &common::AutoReportOnDispatch, &common::AutoHandoverOnReport})
            *option = false;
    }

    static QString step(const QString& orderNo, int line, int k)
    {
        return orderNo + QStringLiteral("-%1-%2").arg(line).arg(k);
    }

    double figure(const QString& sql) { return account.scalar(sql).toDouble(); }
    double stepFigure(const QString& autoOrderNo, const QString& column)
    {
        return figure(QStringLiteral("Select IsNull(%1,0) From SCOrderProcess Where AutoOrderNo='%2'").arg(column, autoOrderNo));
    }
    double lineFigure(const QString& orderNo, int line, const QString& column)
    {
        return figure(QStringLiteral("Select IsNull(%1,0) From SCOrderDetail Where OrderNo='%2' And SerialNo=%3")
                          .arg(column, orderNo)
                          .arg(line));
    }

    template <class F>
    void inTransaction(F&& step)
    {
        c().beginTrans();
        try {
            step();
        } catch (...) {
            c().rollbackTrans();
            throw;
        }
        c().commitTrans();
    }

    // An audited order of 童车 dated on the server's day (the pickers list the last 15 days).
    void order(const QString& orderNo, const std::vector<Line>& lines)
    {
        const QString today = common::GetServerTime(account.connection()).date().toString(QStringLiteral("yyyy-MM-dd"));
        account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,DepartmentName,Operator,"
                       "CheckFlag,CheckMan,CheckDate) Values('%1','%2','普通订单','S1','D1','装配车间','Admin',1,'Admin','%2')")
                         .arg(orderNo, today));
        const QString processes[] = {QStringLiteral("1111000001"), QStringLiteral("1111000002"), QStringLiteral("1111000003")};
        int line = 0;
        for (const Line& l : lines) {
            ++line;
            account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                        "BeginDate,EndDate) Select '%1',%2,GoodsNo,GoodsCode,GoodsName,%3,'2024-03-05',"
                                        "'2024-03-09' From JBGoods Where GoodsNo='%4'")
                             .arg(orderNo)
                             .arg(line)
                             .arg(l.quantity)
                             .arg(bomfixture::Tricycle));
            for (int k = 1; k <= l.steps; ++k)
                account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,"
                                            "PrcessSerial,ProcessNo,FGoodsQty,Quantity,BLabourRate,BOnePrice,BReadyTime,"
                                            "BWorkTime,BMoveTime,LabourRate,OnePrice,BeginDate,EndDate,WCenterNo) "
                                            "Values('%1','%2',%3,%4,'%5',%6,'%7',%8,%8,1.5,0.8,1,2,0.5,1.5,0.8,"
                                            "'2024-03-05','2024-03-09','1111000001')")
                                 .arg(orderNo, step(orderNo, line, k))
                                 .arg(line)
                                 .arg(k)
                                 .arg(bomfixture::Tricycle)
                                 .arg(k * 10)
                                 .arg(processes[(k - 1) % 3])
                                 .arg(l.quantity));
        }
        // Audited: its products are expected in its store.
        orders::PostOrderReservation(account.connection(), QStringLiteral("SCOrder"), orderNo, 1);
    }

    // A stored (unaudited) document's rows written as its save writes them,
    // then the postings' saved() in one transaction.
    void dispatch(framework::DocumentPostings& postings, const QString& orderNo, const QString& autoOrderNo,
                  const std::vector<Worker>& workers)
    {
        double total = 0;
        int serial = 0;
        for (const Worker& w : workers) {
            total += w.quantity;
            account.exec(QStringLiteral("Insert Into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,"
                                        "Quantity,BeginDate,EndDate) Values('%1',%2,%3,%3,(Select EmployeeName From "
                                        "JBEmployee Where EmployeeNo='%4'),%5,'2024-03-05','2024-03-09')")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(w.employeeNo.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + w.employeeNo + QLatin1Char('\''),
                                  w.employeeNo)
                             .arg(w.quantity));
        }
        account.exec(QStringLiteral("Insert Into SCProcess(OrderNo,OrderDate,AutoOrderNo,TQuantity,Operator,LabourRate,"
                                    "OnePrice,CheckFlag) Values('%1','2024-03-05','%2',%3,'Admin',1.5,0.8,0)")
                         .arg(orderNo, autoOrderNo)
                         .arg(total));
        inTransaction([&] { postings.saved(c(), orderNo); });
    }

    void markAudited(const QString& table, const QString& orderNo, bool audited)
    {
        account.exec(QStringLiteral("Update %1 Set CheckFlag=%2 Where OrderNo='%3'").arg(table).arg(audited ? 1 : 0).arg(orderNo));
    }

    // The audit frame as the document window runs it: the postings' audit and
    // the stamp in one transaction, or the refusal's text.
    QString auditFrame(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        try {
            inTransaction([&] {
                postings.audit(c(), orderNo);
                markAudited(table, orderNo, true);
            });
        } catch (const framework::DocumentRefusal& refusal) {
            return refusal.text();
        }
        return {};
    }

    // The un-audit frame: the refusal checked first, then the postings'
    // un-audit and the stamp taken back in one transaction.
    QString unauditFrame(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        if (const QString refusal = postings.unauditRefusal(c(), orderNo); !refusal.isEmpty())
            return refusal;
        inTransaction([&] {
            postings.unaudit(c(), orderNo);
            markAudited(table, orderNo, false);
        });
        return {};
    }
};

} // namespace shopfloortest
