#include "framework/posting/GeneratedDocuments.h"

#include "common/DocumentNumbers.h"
#include "common/GoodsQueries.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/OrderProgress.h"
#include "platform/db/Connection.h"

namespace posting {

namespace {

db::Value dateValue(const QDateTime& d)
{
    return d.isValid() ? db::Value(d) : db::Value();
}

// A reference to other records: none when empty.
db::Value keyValue(const QString& key)
{
    return key.isEmpty() ? db::Value() : db::Value(key);
}

db::Value serverDate(db::Connection& connection)
{
    return db::Value(QDateTime(common::GetServerTime(connection).date(), QTime(0, 0)));
}

void insertStockMaster(db::Connection& connection, const QString& table, const QString& partnerColumn, bool isReturn,
                       const Source& source, const QString& orderNo, const QString& memo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("OrderDate"), dateValue(source.orderDate));
    p.set(QStringLiteral("SupplierNo"), keyValue(source.partnerNo));
    p.set(QStringLiteral("StoreNo"), keyValue(source.storeNo));
    p.set(QStringLiteral("InOutTypeNo"), isReturn ? 2 : 1);
    p.set(QStringLiteral("BillOrderNo"), source.orderNo);
    p.set(QStringLiteral("DepartmentNo"), keyValue(source.departmentNo));
    p.set(QStringLiteral("EmployeeNo"), keyValue(source.employeeNo));
    p.set(QStringLiteral("Operator"), source.operatorName);
    p.set(QStringLiteral("PayAmount"), 0.0);
    p.set(QStringLiteral("Amount"), source.amount);
    p.set(QStringLiteral("CKAmount"), source.ckAmount);
    p.set(QStringLiteral("PatchAmount"), 0.0);
    p.set(QStringLiteral("CheckFlag"), 1);
    p.set(QStringLiteral("CheckDate"), serverDate(connection));
    p.set(QStringLiteral("CheckMan"), common::CurrentUserName);
    p.set(QStringLiteral("RePayType"), keyValue(source.rePayType));
    p.set(QStringLiteral("RecordCount"), source.recordCount);
    p.set(QStringLiteral("Memo"), memo);
    p.set(QStringLiteral("RedFlag"), source.redFlag ? 1 : 0);
    p.set(QStringLiteral("RedDate"), dateValue(source.redDate));
    p.set(QStringLiteral("RedMan"), source.redMan);
    p.set(QStringLiteral("CollateType"), source.settleTypeFlag == 3 ? 1 : 0);
    connection.execute(
        QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,StoreNo,InOutTypeNo,BillOrderNo,DepartmentNo, EmployeeNo,Operator,"
                       "PayAmount,Amount,CKAmount,PatchAmount,CheckFlag,CheckDate, CheckMan,RePayType,RecordCount,Memo,RedFlag,"
                       "RedDate,RedMan,CollateType) Values(:OrderNo,:OrderDate,:SupplierNo,:StoreNo,:InOutTypeNo,:BillOrderNo,"
                       ":DepartmentNo, :EmployeeNo,:Operator,:PayAmount,:Amount,:CKAmount,:PatchAmount,:CheckFlag,:CheckDate, "
                       ":CheckMan,:RePayType,:RecordCount,:Memo,:RedFlag,:RedDate,:RedMan,:CollateType)")
            .arg(table, partnerColumn),
        &p);
}

void insertStockLines(db::Connection& connection, const QString& table, const QString& amountColumn, bool atCost,
                      const Lines& lines, const QString& orderNo)
{
    const QString text = QStringLiteral("Insert %1(OrderNo,SerialNo,GoodsNo,Quantity, OrigPrice,Price,DisCount,%2,TaxRate,"
                                        "TaxAmount,Amount,CKPrice,CKAmount, PatchPrice,PatchAmount,Unit,MixUnit,UnitRate,"
                                        "RelatedOrderNo,OrderSerialNo,Memo ) Values(:OrderNo,:SerialNo,:GoodsNo,:Quantity, "
                                        ":OrigPrice,:Price,:DisCount,:GoodsAmount,:TaxRate,:TaxAmount,:Amount,:CKPrice,"
                                        ":CKAmount, :PatchPrice,:PatchAmount,:Unit,:MixUnit,:UnitRate,:RelatedOrderNo,"
                                        ":OrderSerialNo,:Memo)")
                             .arg(table, amountColumn);
    db::Parameters p;
    for (const Line& line : lines) {
        p.set(QStringLiteral("OrderNo"), orderNo);
        p.set(QStringLiteral("SerialNo"), line.serialNo);
        p.set(QStringLiteral("GoodsNo"), line.goodsNo);
        p.set(QStringLiteral("Quantity"), line.quantity);
        p.set(QStringLiteral("OrigPrice"), line.origPrice);
        p.set(QStringLiteral("Price"), line.price.value_or(0));
        p.set(QStringLiteral("DisCount"), line.discount ? db::Value(*line.discount) : db::Value());
        p.set(QStringLiteral("GoodsAmount"), line.goodsAmount);
        p.set(QStringLiteral("TaxRate"), line.taxRate);
        p.set(QStringLiteral("TaxAmount"), line.taxAmount);
        p.set(QStringLiteral("Amount"), line.amount);
        if (atCost) {
            const double cost = common::GetGoodsPrice(connection, QString(), line.goodsNo, 1);
            p.set(QStringLiteral("CKPrice"), cost);
            p.set(QStringLiteral("CKAmount"), cost * line.quantity);
        } else {
            p.set(QStringLiteral("CKPrice"), line.price.value_or(0));
            p.set(QStringLiteral("CKAmount"), line.goodsAmount);
        }
        p.set(QStringLiteral("PatchPrice"), 0.0);
        p.set(QStringLiteral("PatchAmount"), 0.0);
        p.set(QStringLiteral("Unit"), line.unit);
        p.set(QStringLiteral("MixUnit"), line.mixUnit);
        p.set(QStringLiteral("UnitRate"), line.unitRate);
        p.set(QStringLiteral("RelatedOrderNo"), line.orderNo);
        p.set(QStringLiteral("OrderSerialNo"), line.serialNo);
        p.set(QStringLiteral("Memo"), line.memo);
        connection.execute(text, &p);
    }
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("update %1 set    CKAmount=(       select sum(IsNull(CKAmount,0)) from %2 b       "
                                      "where b.OrderNo=a.OrderNo),    Amount=(       select sum(Amount) from %2 c       "
                                      "where c.OrderNo=a.OrderNo) from %1 a where OrderNo=:OrderNo")
                           .arg(table.left(table.size() - 6), table),
                       &key);
}

void insertPayMaster(db::Connection& connection, const QString& table, const QString& partnerColumn,
                     const Source& source, const QString& orderNo, const QString& memo, int payType, bool increase)
{
    const double amount = payType == 2 ? source.preAmount : source.amount;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("OrderDate"), dateValue(source.orderDate));
    p.set(QStringLiteral("Partner"), keyValue(source.partnerNo));
    p.set(QStringLiteral("DepartmentNo"), keyValue(source.departmentNo));
    p.set(QStringLiteral("EmployeeNo"), keyValue(source.employeeNo));
    p.set(QStringLiteral("Operator"), source.operatorName);
    p.set(QStringLiteral("PayType"), payType);
    p.set(QStringLiteral("RePayType"), keyValue(source.rePayType));
    p.set(QStringLiteral("CheckFlag"), 1);
    p.set(QStringLiteral("CheckMan"), common::CurrentUserName);
    p.set(QStringLiteral("CheckDate"), serverDate(connection));
    p.set(QStringLiteral("LastAmount"), 0.0);
    p.set(QStringLiteral("Amount"), increase ? amount : -amount);
    p.set(QStringLiteral("RecordCount"), 1);
    p.set(QStringLiteral("Memo"), memo);
    p.set(QStringLiteral("RedFlag"), source.redFlag ? 1 : 0);
    p.set(QStringLiteral("RedDate"), dateValue(source.redDate));
    p.set(QStringLiteral("RedMan"), source.redMan);
    p.set(QStringLiteral("BillOrderNo"), source.orderNo);
    connection.execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,DepartmentNo,EmployeeNo,Operator,PayType,RePayType, "
                                      "CheckFlag,CheckMan,CheckDate,LastAmount,Amount,RecordCount,Memo,RedFlag,RedDate,RedMan,"
                                      "BillOrderNo) Values(:OrderNo,:OrderDate,:Partner,:DepartmentNo,:EmployeeNo,:Operator,"
                                      ":PayType,:RePayType, :CheckFlag,:CheckMan,:CheckDate,:LastAmount,:Amount,:RecordCount,"
                                      ":Memo,:RedFlag,:RedDate,:RedMan,:BillOrderNo)")
                           .arg(table, partnerColumn),
                       &p);
}

void insertPayLine(db::Connection& connection, const QString& table, const Source& source, const QString& orderNo,
                   const QString& payOrderNo, const QString& memo, bool increase, int tableType)
{
    const double amount = increase ? source.amount : -source.amount;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("SerialNo"), 1);
    p.set(QStringLiteral("PayOrderNo"), payOrderNo);
    p.set(QStringLiteral("TableType"), tableType);
    p.set(QStringLiteral("NowCollated"), amount);
    p.set(QStringLiteral("Adjust"), 0.0);
    p.set(QStringLiteral("Amount"), amount);
    p.set(QStringLiteral("Memo"), memo);
    connection.execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Adjust,Amount,Memo)  "
                                      "Values(:OrderNo,:SerialNo,:PayOrderNo,:TableType,:NowCollated,:Adjust,:Amount,:Memo)")
                           .arg(table),
                       &p);
}

void addPaid(db::Connection& connection, const QString& table, const QString& orderNo, double payAmount, double adjustAmount)
{
    db::Parameters p;
    p.set(QStringLiteral("PayAmount"), payAmount);
    p.set(QStringLiteral("AdjustAmount"), adjustAmount);
    p.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("Update %1 Set PayAmount=IsNull(PayAmount,0)+:PayAmount,"
                                      "AdjustAmount=IsNull(AdjustAmount,0)+:AdjustAmount Where OrderNo=:OrderNo")
                           .arg(table),
                       &p);
}

void applyLines(db::Connection& connection, const QStringList& tables, const std::vector<PayLine>& lines, bool increase)
{
    for (const PayLine& line : lines) {
        if (line.tableType < 1 || line.tableType > tables.size())
            throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid TableType %1 of the line paying %2.")
                                                            .arg(line.tableType)
                                                            .arg(line.payOrderNo));
        const double sign = increase ? 1 : -1;
        addPaid(connection, tables[line.tableType - 1], line.payOrderNo, sign * line.nowCollated, sign * line.adjust);
    }
}

QString returnQuantity(const Line& line, bool increase)
{
    return QString::number(increase ? line.quantity : -line.quantity, 'g', 15);
}

} // namespace

QString takeGeneratedNumber(db::Connection& connection, const QString& billName)
{
    const QString number = common::NextDocumentNumber(connection, billName, 1);
    if (number.isEmpty())
        throw framework::DocumentRefusal(QStringLiteral("取单号失败！"));
    return number;
}

void deleteGeneratedDocument(db::Connection& connection, const QString& table, const QString& lineTable,
                             const QString& number)
{
    if (!number.isEmpty())
        framework::DeleteOrderRows(connection, table, {lineTable}, QStringLiteral("OrderNo"), number,
                                   framework::RowDeletion::AuditedToo);
}

void insertCKJHCheck(db::Connection& connection, bool fromReturn, const Source& source, const QString& orderNo,
                     const QString& memo)
{
    insertStockMaster(connection, QStringLiteral("CKJHCheck"), QStringLiteral("SupplierNo"),
                      fromReturn, source, orderNo, memo);
}

void insertCKJHCheckDetail(db::Connection& connection, bool fromReturn, const Lines& lines, const QString& orderNo)
{
    insertStockLines(connection, QStringLiteral("CKJHCheckDetail"), QStringLiteral("BuyAmount"),
                     fromReturn, lines, orderNo);
}

void insertCKXSCheck(db::Connection& connection, bool fromReturn, const Source& source, const QString& orderNo,
                     const QString& memo)
{
    insertStockMaster(connection, QStringLiteral("CKXSCheck"), QStringLiteral("ClientNo"),
                      fromReturn, source, orderNo, memo);
}

void insertCKXSCheckDetail(db::Connection& connection, const Lines& lines, const QString& orderNo)
{
    insertStockLines(connection, QStringLiteral("CKXSCheckDetail"), QStringLiteral("SaleAmount"), true, lines, orderNo);
}

void insertJHPay(db::Connection& connection, const Source& source, const QString& orderNo, const QString& memo,
                 int payType, bool increase)
{
    insertPayMaster(connection, QStringLiteral("JHPay"), QStringLiteral("SupplierNo"), source, orderNo, memo, payType, increase);
}

void insertXSReceive(db::Connection& connection, const Source& source, const QString& orderNo, const QString& memo,
                     int payType, bool increase)
{
    insertPayMaster(connection, QStringLiteral("XSReceive"), QStringLiteral("ClientNo"), source, orderNo, memo, payType, increase);
}

void insertJHPayDetail(db::Connection& connection, const Source& source, const QString& orderNo,
                       const QString& payOrderNo, const QString& memo, bool increase, int tableType)
{
    insertPayLine(connection, QStringLiteral("JHPayDetail"), source, orderNo, payOrderNo, memo, increase, tableType);
}

void insertXSReceiveDetail(db::Connection& connection, const Source& source, const QString& orderNo,
                           const QString& payOrderNo, const QString& memo, bool increase, int tableType)
{
    insertPayLine(connection, QStringLiteral("XSReceiveDetail"), source, orderNo, payOrderNo, memo, increase, tableType);
}

void addPaidToCKJHCheck(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount)
{
    addPaid(connection, QStringLiteral("CkJHCheck"), orderNo, payAmount, adjustAmount);
}

void addPaidToWWInStore(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount)
{
    addPaid(connection, QStringLiteral("WWInStoreOrder"), orderNo, payAmount, adjustAmount);
}

void addPaidToCKXSCheck(db::Connection& connection, const QString& orderNo, double payAmount, double adjustAmount)
{
    addPaid(connection, QStringLiteral("CkXSCheck"), orderNo, payAmount, adjustAmount);
}

void applyPayLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase)
{
    applyLines(connection, {QStringLiteral("CKJHCheck"), QStringLiteral("JHExpense"), QStringLiteral("WWInStoreOrder")},
               lines, increase);
}

void applyReceiveLines(db::Connection& connection, const std::vector<PayLine>& lines, bool increase)
{
    applyLines(connection, {QStringLiteral("CKXSCheck"), QStringLiteral("XSExpense")}, lines, increase);
}

void setPaidAmount(db::Connection& connection, const QString& table, const QString& orderNo, double amount, bool increase)
{
    const QString known = checkedName(QStringLiteral("table name"), table,
                                      {"CKJHCheck", "CKXSCheck", "WWInStoreOrder", "JHExpense", "XSExpense"});
    db::Parameters p;
    p.set(QStringLiteral("PayAmount"), increase ? amount : -amount);
    p.set(QStringLiteral("OrderNo"), orderNo);
    connection.execute(QStringLiteral("Update %1 Set PayAmount=:PayAmount,AdjustAmount=0 Where OrderNo=:OrderNo").arg(known), &p);
}

void updateReturnQty(db::Connection& connection, int kind, const Lines& lines, bool increase)
{
    const QString table = kind == 1 ? QStringLiteral("JHOrderDetail") : kind == 2 ? QStringLiteral("XSOrderDetail") : QString();
    if (table.isEmpty() && !lines.empty())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid return kind %1.").arg(kind));
    db::Parameters p;
    for (const Line& line : lines) {
        p.set(QStringLiteral("RelateOrderNo"), line.relateOrderNo);
        p.set(QStringLiteral("OrderSerialNo"), QString::number(line.orderSerialNo));
        connection.execute(QStringLiteral("Update %1 Set ReturnQty=IsNull(ReturnQty,0)+%2 Where OrderNo=:RelateOrderNo And "
                                          "SerialNo=:OrderSerialNo")
                               .arg(table, returnQuantity(line, increase)),
                           &p);
    }
}

void updateReturnQtyViaReturnOrder(db::Connection& connection, int kind, const Lines& lines, bool increase)
{
    if (kind != 1 && kind != 2)
        return;
    const QString orderLines = kind == 1 ? QStringLiteral("JHOrderDetail") : QStringLiteral("XSOrderDetail");
    const QString returnLines = kind == 1 ? QStringLiteral("JHReORderDetail") : QStringLiteral("XSReORderDetail");
    db::Parameters p;
    for (const Line& line : lines) {
        p.set(QStringLiteral("R"), line.relatedOrderNo);
        p.set(QStringLiteral("S"), line.orderSerialNo);
        connection.execute(QStringLiteral(" UpDate %1 Set ReturnQty=ISNull(ReturnQty,0)+%3    Where OrderNo=(Select "
                                          "RelateOrderNo From %2 Where OrderNo=:R And SerialNo=:S) And          "
                                          "SerialNo=(Select OrderSerialNo From  %2 Where OrderNo=:R And SerialNo=:S)")
                               .arg(orderLines, returnLines, returnQuantity(line, increase)),
                           &p);
    }
}

} // namespace posting
