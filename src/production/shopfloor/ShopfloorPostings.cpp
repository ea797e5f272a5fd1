#include "production/shopfloor/ShopfloorPostings.h"

#include "common/GoodsQueries.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/SingleValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/GeneratedDocuments.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"

namespace shopfloor {

namespace {

QString stepWhere(const QString& autoOrderNo)
{
    return QStringLiteral(" AutoOrderNo=") + db::quoted(autoOrderNo) + QStringLiteral(" ");
}

QString orderLineWhere(const QString& orderNo, int serialNo)
{
    return QStringLiteral("OrderNo=") + db::quoted(orderNo) + QStringLiteral(" And SerialNo=") + QString::number(serialNo);
}

bool hasRow(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    bool any = false;
    db::forEachRow(connection, sql, [&](const db::Row&) { any = true; }, &params);
    return any;
}

void dispatchedOnFirstStep(db::Connection& connection, const DispatchHeader& d, bool add)
{
    if (common::IsFirstProcess(connection, d.autoOrderNo, d.scOrderNo))
        common::AddToField(connection, QStringLiteral("SCOrderDetail"), QStringLiteral("PGQty"),
                           orderLineWhere(d.scOrderNo, d.gSerialNo), add, d.tQuantity);
}

} // namespace

DispatchHeader readDispatch(db::Connection& connection, const QString& orderNo)
{
    DispatchHeader d;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select a.OrderNo,IsNull(a.AutoOrderNo,''),IsNull(p.OrderNo,''),IsNull(p.GSerialNo,0),"
                       "IsNull(a.TQuantity,0),IsNull(a.LabourRate,0),IsNull(a.OnePrice,0) From SCProcess a "
                       "Left Join SCOrderProcess p On p.AutoOrderNo=a.AutoOrderNo Where a.OrderNo=:OrderNo"),
        [&](const db::Row& row) {
            d = {.orderNo = row.toString(0).trimmed(),
                 .autoOrderNo = row.toString(1).trimmed(),
                 .scOrderNo = row.toString(2).trimmed(),
                 .gSerialNo = int(row.toInt(3)),
                 .tQuantity = row.toDouble(4),
                 .labourRate = row.toDouble(5),
                 .onePrice = row.toDouble(6),
                 .found = true};
        },
        &params);
    return d;
}

const std::vector<DispatchStep>& DispatchPostings::auditSteps()
{
    static const std::vector<DispatchStep> steps = {DispatchStep::CreateWorkReport, DispatchStep::FirstStepDispatched};
    return steps;
}

void DispatchPostings::saved(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    if (!d.autoOrderNo.isEmpty())
        common::AddToField(connection, QStringLiteral("SCOrderProcess"), QStringLiteral("HasWorkQty"),
                           stepWhere(d.autoOrderNo), true, d.tQuantity);
}

void DispatchPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    if (!d.autoOrderNo.isEmpty())
        common::AddToField(connection, QStringLiteral("SCOrderProcess"), QStringLiteral("HasWorkQty"),
                           stepWhere(d.autoOrderNo), false, d.tQuantity);
}

QString DispatchPostings::auditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (common::SkipProcessHandover || common::DispatchOverReceivedQty)
        return {};
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    if (hasRow(connection,
               QStringLiteral("Select p.AutoOrderNo From SCProcess a Inner Join SCOrderProcess p On p.AutoOrderNo=a.AutoOrderNo "
                              "Where a.OrderNo=:OrderNo And IsNull(p.HasWorkQty,0)-IsNull(p.ReciveQty,0)>0"),
               params))
        return QStringLiteral("总派工数量不能大于接受数量！");
    return {};
}

void DispatchPostings::audit(db::Connection& connection, const QString& orderNo)
{
    if (const QString refusal = auditRefusal(connection, orderNo); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    const DispatchHeader d = readDispatch(connection, orderNo);
    for (const DispatchStep step : auditSteps()) {
        switch (step) {
        case DispatchStep::CreateWorkReport:
            if (common::AutoReportOnDispatch)
                createWorkReport(connection, d);
            break;
        case DispatchStep::FirstStepDispatched:
            dispatchedOnFirstStep(connection, d, true);
            break;
        }
    }
}

QString DispatchPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (common::ReportOverDispatchQty)
        return {};
    const DispatchHeader d = readDispatch(connection, orderNo);
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), d.autoOrderNo);
    params.set(QStringLiteral("TQuantity"), d.tQuantity);
    if (hasRow(connection,
               QStringLiteral("Select OrderNo from SCOrderProcess Where AutoOrderNo=:AutoOrderNo "
                              "And IsNull(HasWorkQty,0)-:TQuantity-IsNull(HBQuantity,0)<0"),
               params))
        return QStringLiteral("反审核后 工序汇报数量大于工序派工数量，不能反审核。");
    return {};
}

void DispatchPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    const std::vector<DispatchStep>& steps = auditSteps();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // The work report it wrote stays: an ordinary work report of its own.
        if (*step == DispatchStep::FirstStepDispatched)
            dispatchedOnFirstStep(connection, d, false);
    }
}

QString DispatchPostings::createWorkReport(db::Connection& connection, const DispatchHeader& d)
{
    const QString number = posting::takeGeneratedNumber(connection, QStringLiteral("SCHB"));
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    params.set(QStringLiteral("OrderDate"), common::GetServerTime(connection).date().toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("ProcessOrderNo"), d.orderNo);
    params.set(QStringLiteral("AutoOrder"), d.autoOrderNo);
    params.set(QStringLiteral("TQuantity"), d.tQuantity);
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    params.set(QStringLiteral("Memo"), QStringLiteral("由派工单[") + d.orderNo + QStringLiteral("]生成！"));
    params.set(QStringLiteral("LabourRate"), d.labourRate);
    params.set(QStringLiteral("OnePrice"), d.onePrice);
    connection.execute(
        QStringLiteral("Insert into SCHB(OrderNo,OrderDate,ProcessOrderNo,AutoOrder,TQuantity,TQualifiedQty,TUnQualifiedQty,"
                       "TScrapQty,LabourRate,OnePrice,Operator,CheckFlag,Memo) Values(:OrderNo,:OrderDate,:ProcessOrderNo,"
                       ":AutoOrder,:TQuantity,:TQuantity,0,0,:LabourRate,:OnePrice,:Operator,0,:Memo)"),
        &params);
    params.set(QStringLiteral("Dispatch"), d.orderNo);
    connection.execute(
        QStringLiteral("Insert into SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,SUnitQuantity,"
                       "MUnitQuantity,UnitQuantity,Quantity,QualifiedQty,UnQualifiedQty,ScrapQty,BeginDate,EndDate,"
                       "RelatedOrder,RelatedSerialNo,LabourRate,OnePrice,WageFlag) "
                       "Select :OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,SUnitQuantity,MUnitQuantity,"
                       "UnitQuantity,Quantity,Quantity,0,0,BeginDate,EndDate,OrderNo,SerialNo,:LabourRate,:OnePrice,0 "
                       "From SCProcessDetail Where OrderNo=:Dispatch And IsNull(EmployeeNo,'')<>'' Order By SerialNo"),
        &params);
    return number;
}

} // namespace shopfloor
