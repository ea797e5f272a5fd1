#pragma once
// An account with three employees, a settlement account of 5000, and helpers
// that store wage items, audited sheets and wage documents as their windows
// leave them.

#include "payroll/wages/WageFormulas.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementLog.h"
#include "support/FormFixture.h"

#include <optional>
#include <tuple>

#include <QString>

namespace wages_test {

struct WagesFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        account.exec({
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('E1','001','张三',2000)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('E2','002','李四',1800)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) Values('E3','003','王五',0)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,Amount) Values('A1','101','现金',5000)",
        });
    }

    // Statements over the columns of wage items, which the program adds at
    // run time, are left out of the translator's corpus once a test adds
    // one: the account schema the corpus prepares them on has none.
    std::optional<db::StatementLog::Pause> runTimeColumns;

    // A wage item with a column in GZWageOrderDetail and TextGX.
    void addItem(int id, const QString& field, const QString& name, int addFlag, const QString& expr = {}, int calcId = 0)
    {
        if (!runTimeColumns)
            runTimeColumns.emplace();
        db::Parameters p;
        p.set(QStringLiteral("Id"), db::Value(std::int64_t(id)));
        p.set(QStringLiteral("F"), field);
        p.set(QStringLiteral("N"), name);
        p.set(QStringLiteral("E"), expr.isEmpty() ? db::Value() : db::Value(expr));
        p.set(QStringLiteral("A"), db::Value(std::int64_t(addFlag)));
        p.set(QStringLiteral("C"), db::Value(std::int64_t(expr.isEmpty() ? 0 : 1)));
        p.set(QStringLiteral("O"), db::Value(std::int64_t(calcId)));
        c().execute(QStringLiteral("Insert Into GZWageItem(WageItemId,SFieldName,WageCode,WageName,EXPR,ADDFLAG,ISCALC,CALCID,CLOSED,ISBase,SerialNoID) "
                                   "Values(:Id,:F,:F,:N,:E,:A,:C,:O,0,0,:Id)"),
                    &p);
        wages::addItemColumn(c(), field);
        QStringList fields;
        for (const wages::WageItem& item : wages::allItems(c()))
            fields << item.field;
        wages::rebuildScratchTable(c(), fields);
    }

    // An audited (or not) piece-rate sheet with lines (employee, time wage, piece wage).
    void pieceSheet(const QString& orderNo, std::initializer_list<std::tuple<const char*, double, double>> lines, int checkFlag = 1)
    {
        account.exec(QStringLiteral("Insert Into GZJSJJOrder(OrderNo,OrderDate,CheckFlag) Values('%1','2024-03-01',%2)").arg(orderNo).arg(checkFlag));
        int serial = 0;
        for (const auto& [employee, time, piece] : lines)
            account.exec(QStringLiteral("Insert Into GZJSJJOrderDetail(OrderNo,SerialNo,EmployeeNo,TimeWage,OneWage,TotalWage) "
                                        "Values('%1',%2,'%3',%4,%5,%6)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(QLatin1String(employee))
                             .arg(time)
                             .arg(piece)
                             .arg(time + piece));
    }

    // An audited (or not) attendance sheet with lines (employee, fines).
    void attendanceSheet(const QString& orderNo, std::initializer_list<std::pair<const char*, double>> lines, int checkFlag = 1)
    {
        account.exec(QStringLiteral("Insert Into GZKQOrder(OrderNo,OrderDate,CheckFlag) Values('%1','2024-03-01',%2)").arg(orderNo).arg(checkFlag));
        int serial = 0;
        for (const auto& [employee, fines] : lines)
            account.exec(QStringLiteral("Insert Into GZKQOrderDetail(OrderNo,SerialNo,EmployeeNo,LaterAmerce,TotalAmount) Values('%1',%2,'%3',%4,%4)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(QLatin1String(employee))
                             .arg(fines));
    }

    // A stored, unaudited wage document paying from A1, a line per
    // (employee, time wage, piece wage, fines, net pay).
    void wageDocument(const QString& orderNo, std::initializer_list<std::tuple<const char*, double, double, double, double>> lines)
    {
        double total = 0;
        for (const auto& line : lines)
            total += std::get<4>(line);
        account.exec(QStringLiteral("Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,RePayName,Amount,CheckFlag) "
                                    "Values('%1','2024-03-05','A1','现金',%2,0)")
                         .arg(orderNo)
                         .arg(total));
        int serial = 0;
        for (const auto& [employee, time, piece, fines, net] : lines)
            account.exec(QStringLiteral("Insert Into GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,TimeWage,OneWage,Checkamt,Payamt,Minusamt,Truepayamt) "
                                        "Values('%1',%2,'%3',%4,%5,%6,%7,%6,%8)")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(QLatin1String(employee))
                             .arg(time)
                             .arg(piece)
                             .arg(fines)
                             .arg(time + piece)
                             .arg(net));
        account.exec(QStringLiteral("Update GZWageOrderDetail Set EmployeeCode=(Select EmployeeCode From JBEmployee e Where "
                                    "e.EmployeeNo=GZWageOrderDetail.EmployeeNo), EmployeeName=(Select EmployeeName From JBEmployee e "
                                    "Where e.EmployeeNo=GZWageOrderDetail.EmployeeNo) Where OrderNo='%1'")
                         .arg(orderNo));
    }

    // The piece lines as "sheet/line:wage document/line:paid", by sheet and line.
    QStringList pieceLinks()
    {
        return account.column(QStringLiteral("Select OrderNo+'/'+Convert(varchar(5),SerialNo)+':'+IsNull(RelatedOrder,'')+'/'"
                                             "+Convert(varchar(5),IsNull(RelatedSerialNo,0))+':'+Convert(varchar(1),IsNull(IsPay,0)) "
                                             "From GZJSJJOrderDetail Order By OrderNo, SerialNo"));
    }
    QStringList attendanceLinks()
    {
        return account.column(QStringLiteral("Select OrderNo+'/'+Convert(varchar(5),SerialNo)+':'+IsNull(OrderBill,'')+'/'"
                                             "+Convert(varchar(5),IsNull(SerialBill,0))+':'+Convert(varchar(1),IsNull(IsPay,0)) "
                                             "From GZKQOrderDetail Order By OrderNo, SerialNo"));
    }
    double balance() { return number(QStringLiteral("Select Amount From JBAccountDetail Where AccSubjectNo='A1'")); }
};

} // namespace wages_test
