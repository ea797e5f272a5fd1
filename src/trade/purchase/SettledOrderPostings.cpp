#include "trade/purchase/SettledOrderPostings.h"

#include "common/DocumentNumbers.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/FollowUps.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"

#include <stdexcept>

namespace purchase {

namespace {

using framework::GetDocumentField;
using framework::IsFlagSetByBillOrderNo;
using framework::SetDocumentField;
using posting::Issue;
using posting::Receipt;

const QString StockTable = QStringLiteral("CKJHCheck");
const QString StockLines = QStringLiteral("CKJHCheckDetail");
const QString PayTable = QStringLiteral("JHPay");
const QString PayLines = QStringLiteral("JHPayDetail");
const QString StockLink = QStringLiteral("CKJHCheckOrderNO");
const QString PayLink = QStringLiteral("JHPayOrderNO");
const QString ModuleOrder = QStringLiteral("frmBuyOrder");
const QString ModuleReturn = QStringLiteral("frmBuyReturnOrder");

QString take(db::Connection& connection, const QString& billName)
{
    const QString number = common::NextDocumentNumber(connection, billName, 1);
    if (number.isEmpty())
        throw std::runtime_error("取单号失败！");
    return number;
}

// The memo of a generated document: "由进货订单《JH…》的<清货>方式生成".
QString memo(bool isReturn, bool red, const QString& orderNo, const char* way)
{
    return QStringLiteral("由") + (red ? QStringLiteral("冲红") : QString())
           + (isReturn ? QStringLiteral("进货退回单《") : QStringLiteral("进货订单《")) + orderNo
           + QStringLiteral("》的<") + QString::fromUtf8(way) + QStringLiteral(">方式生成");
}

const char* wayOf(int settleType)
{
    return settleType == 1 ? "清货" : settleType == 2 ? "预付" : "货款结清";
}

// P_UpMrpBuy for every line taken from an MRP purchase suggestion.
void updateMrpBuy(db::Connection& connection, const QString& orderNo, int addFlag)
{
    struct Taken {
        QString bill;
        int serial;
        double quantity;
    };
    std::vector<Taken> taken;
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(connection,
                   QStringLiteral("Select OrderBill, SerialBill, Quantity From JHOrderDetail Where OrderNo=:OrderNo And "
                                  "IsNull(OrderBill,'')<>'' And SerialBill Is Not Null And GoodsCode Is Not Null"),
                   [&](const db::Row& row) {
                       taken.push_back({row.toString(0), static_cast<int>(row.toInt(1)), row.toDouble(2)});
                   },
                   &key);
    db::Parameters p;
    for (const Taken& t : taken) {
        p.set(QStringLiteral("OrderNo"), t.bill);
        p.set(QStringLiteral("SerialNo"), t.serial);
        p.set(QStringLiteral("Quantity"), t.quantity);
        p.set(QStringLiteral("Addflag"), addFlag);
        connection.execute(QStringLiteral("Exec P_UpMrpBuy :OrderNo,:SerialNo,:Quantity,:Addflag,0"), &p);
    }
}

void deleteGenerated(db::Connection& connection, const QString& table, const QString& lines, const QString& number)
{
    if (!number.isEmpty())
        framework::DeleteOrderRows(connection, table, {lines}, QStringLiteral("OrderNo"), number,
                                   framework::RowDeletion::AuditedToo);
}

// The stored document as the postings read it.
struct Stored {
    posting::Source source;
    posting::Lines lines;
    posting::StockPosting stock;
    QString returnOrderNo;   // the return's purchase order
    QString stockNo, payNo;  // the links to generated documents
};

} // namespace

QString SettledOrderPostings::mainTable() const
{
    return isReturn_ ? QStringLiteral("JHReOrder") : QStringLiteral("JHOrder");
}

QString SettledOrderPostings::detailTable() const
{
    return isReturn_ ? QStringLiteral("JHReOrderDetail") : QStringLiteral("JHOrderDetail");
}

bool HasStockedLines(db::Connection& connection, const QString& detailTable, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(connection,
                             QStringLiteral("Select OrderNo from %1 Where OrderNo=:OrderNo And IsNull(InStoreQty,0)<>0")
                                 .arg(detailTable),
                             &p);
    return r && !r->rows.empty();
}

bool HasPurchaseInspection(db::Connection& connection, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r =
        db::query(connection, QStringLiteral("Select OrderNo from ZJJHCheck  Where IsNull(JHOrderNo,'')=:OrderNo "), &p);
    return r && !r->rows.empty();
}

void SettledOrderPostings::saved(db::Connection& connection, const QString& orderNo)
{
    if (!isReturn_)
        framework::UpdateLineQtyCheckOK(connection, detailTable(), QStringLiteral("CGQtyCheck"), orderNo);
}

namespace {

Stored readStored(db::Connection& connection, const QString& table, const QString& lineTable, const QString& module,
                  const QString& orderNo)
{
    Stored s;
    s.source = posting::readSource(connection, table, QStringLiteral("SupplierNo"), orderNo);
    s.lines = posting::readLines(connection, lineTable, orderNo, QStringLiteral("GoodsCode Is Not Null"));
    s.stock = posting::withAccountOptions(module, s.source.storeNo);
    if (table == QStringLiteral("JHReOrder"))
        s.returnOrderNo = GetDocumentField(connection, table, QStringLiteral("ReturnOrderNo"), orderNo);
    s.stockNo = GetDocumentField(connection, table, StockLink, orderNo);
    s.payNo = GetDocumentField(connection, table, PayLink, orderNo);
    return s;
}

} // namespace

void SettledOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const Stored s = readStored(connection, mainTable(), detailTable(), isReturn_ ? ModuleReturn : ModuleOrder, orderNo);
    const posting::Source& src = s.source;
    // Goods coming in are expected receipts; goods going back lower them.
    const int in = isReturn_ ? Issue : Receipt;
    const int out = isReturn_ ? Receipt : Issue;
    const double sign = isReturn_ ? -1 : 1;
    posting::postStockMovement(connection, s.lines, s.stock, in, false, posting::WillInQty);
    if (!isReturn_) {
        framework::UpdateQtyCheckFlag(connection, mainTable(), detailTable(), orderNo);
        updateMrpBuy(connection, orderNo, 0);
    }
    const int settle = src.settleTypeFlag;
    const QString text = memo(isReturn_, false, orderNo, wayOf(settle));
    QString ck;
    if (settle == 1 || settle == 3) {
        ck = take(connection, StockTable);
        posting::insertCKJHCheck(connection, isReturn_, src, ck, text);
        posting::insertCKJHCheckDetail(connection, isReturn_, s.lines, ck);
        SetDocumentField(connection, mainTable(), orderNo, StockLink, ck);
        posting::postStockMovement(connection, s.lines, s.stock, in, true, posting::Quantity);
        posting::postStockMovement(connection, s.lines, s.stock, out, false, posting::WillInQty);
        if (settle == 1)
            posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, !isReturn_);
        posting::updateOrderFinish(connection, s.lines, 0, isReturn_ ? 1 : 0, posting::OwnLine);
        if (!isReturn_)
            posting::updateLastBuyPrice(connection, s.lines, src.orderDate.date());
        else if (!s.returnOrderNo.isEmpty())
            posting::updateReturnQty(connection, 1, s.lines, true);
    }
    if (settle == 2) {
        const QString pay = take(connection, PayTable);
        posting::insertJHPay(connection, src, pay, text, 2, !isReturn_);
        SetDocumentField(connection, mainTable(), orderNo, PayLink, pay);
        posting::updateAccountBalance(connection, src.rePayType, isReturn_, src.preAmount);
        posting::updateSupplierBalance(connection, src.partnerNo, 1, src.preAmount, !isReturn_);
    } else if (settle == 3) {
        const QString pay = take(connection, PayTable);
        posting::insertJHPay(connection, src, pay, text, 1, !isReturn_);
        posting::insertJHPayDetail(connection, src, pay, ck, QString(), !isReturn_, posting::StockDocument);
        SetDocumentField(connection, mainTable(), orderNo, PayLink, pay);
        SetDocumentField(connection, StockTable, ck, PayLink, pay);
        posting::updateAccountBalance(connection, src.rePayType, isReturn_, src.amount);
        // The stock document counts as paid by the sign of its paying line.
        posting::addPaidToCKJHCheck(connection, ck, sign * src.amount, 0);
    }
}

QString SettledOrderPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const int settle = static_cast<int>(GetDocumentField(connection, mainTable(), QStringLiteral("SettleTypeFlag"), orderNo).toDouble());
    // Types 0 and 2 leave the goods to stock documents: once one moved a
    // line, taking the reservation back would release it twice.
    if ((settle == 0 || settle == 2) && HasStockedLines(connection, detailTable(), orderNo))
        return QStringLiteral("该单已入库，不能反审核！");
    if (!isReturn_ && HasPurchaseInspection(connection, orderNo))
        return QStringLiteral("该单已采购质检，不能反审核！");
    return posting::followUpRefusal(connection, posting::PurchaseFollowUps,
                                     GetDocumentField(connection, mainTable(), StockLink, orderNo),
                                     GetDocumentField(connection, mainTable(), PayLink, orderNo));
}

void SettledOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const Stored s = readStored(connection, mainTable(), detailTable(), isReturn_ ? ModuleReturn : ModuleOrder, orderNo);
    const posting::Source& src = s.source;
    const int in = isReturn_ ? Issue : Receipt;
    const int out = isReturn_ ? Receipt : Issue;
    posting::postStockMovement(connection, s.lines, s.stock, out, false, posting::WillInQty);
    if (!isReturn_) {
        framework::UpdateQtyCheckFlag(connection, mainTable(), detailTable(), orderNo);
        updateMrpBuy(connection, orderNo, 1);
    }
    const int settle = src.settleTypeFlag;
    if (settle == 1 || settle == 3) {
        deleteGenerated(connection, StockTable, StockLines, s.stockNo);
        SetDocumentField(connection, mainTable(), orderNo, StockLink, QString());
        posting::postStockMovement(connection, s.lines, s.stock, out, true, posting::Quantity);
        posting::postStockMovement(connection, s.lines, s.stock, in, false, posting::WillInQty);
        if (settle == 1)
            posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, isReturn_);
        posting::updateOrderFinish(connection, s.lines, 1, isReturn_ ? 1 : 0, posting::OwnLine);
        if (isReturn_ && !s.returnOrderNo.isEmpty())
            posting::updateReturnQty(connection, 1, s.lines, false);
    }
    if (settle == 2 || settle == 3) {
        deleteGenerated(connection, PayTable, PayLines, s.payNo);
        SetDocumentField(connection, mainTable(), orderNo, PayLink, QString());
        const double amount = settle == 2 ? src.preAmount : src.amount;
        posting::updateAccountBalance(connection, src.rePayType, !isReturn_, amount);
        if (settle == 2)
            posting::updateSupplierBalance(connection, src.partnerNo, 1, src.preAmount, isReturn_);
    }
}

void SettledOrderPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const QString module = isReturn_ ? ModuleReturn : ModuleOrder;
    const Stored s = readStored(connection, mainTable(), detailTable(), module, red.redNo);
    const posting::Source& src = s.source;   // negated amounts and quantities
    const int in = isReturn_ ? Issue : Receipt;
    const double sign = isReturn_ ? -1 : 1;
    // What the reversed document still reserves is released: nothing will
    // receive (or ship) it any more.
    const posting::Lines open = posting::readOpenLines(connection, detailTable(), red.orderNo, QStringLiteral("InStoreQty"));
    posting::postStockMovement(connection, open, s.stock, isReturn_ ? Receipt : Issue, false, posting::WillInQty);

    const int settle = src.settleTypeFlag;
    const QString text = memo(isReturn_, true, red.redNo, wayOf(settle));
    QString ck;
    if (settle == 1 || settle == 3) {
        ck = take(connection, StockTable);
        if (!IsFlagSetByBillOrderNo(connection, StockTable, QStringLiteral("HasRed"), red.orderNo)) {
            posting::insertCKJHCheck(connection, isReturn_, src, ck, text);
            posting::insertCKJHCheckDetail(connection, isReturn_, s.lines, ck);
            posting::postStockMovement(connection, s.lines, s.stock, in, true, posting::Quantity);
            if (settle == 1)
                posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, !isReturn_);
            framework::MarkHasRed(connection, StockTable, GetDocumentField(connection, mainTable(), StockLink, red.orderNo));
        }
        posting::updateOrderFinish(connection, s.lines, 0, isReturn_ ? 1 : 0, posting::OwnLine);
        if (isReturn_ && !s.returnOrderNo.isEmpty())
            posting::updateReturnQty(connection, 1, s.lines, true);
    }
    if (settle == 2 || settle == 3) {
        const QString pay = take(connection, PayTable);
        if (!IsFlagSetByBillOrderNo(connection, PayTable, QStringLiteral("HasRed"), red.orderNo)) {
            posting::insertJHPay(connection, src, pay, text, settle == 2 ? 2 : 1, !isReturn_);
            if (settle == 3) {
                posting::insertJHPayDetail(connection, src, pay, ck, QString(), !isReturn_, posting::StockDocument);
                posting::addPaidToCKJHCheck(connection, ck, sign * src.amount, 0);
            }
            framework::MarkHasRed(connection, PayTable, GetDocumentField(connection, mainTable(), PayLink, red.orderNo));
            posting::updateAccountBalance(connection, src.rePayType, isReturn_, settle == 2 ? src.preAmount : src.amount);
            if (settle == 2)
                posting::updateSupplierBalance(connection, src.partnerNo, 1, src.preAmount, !isReturn_);
        }
    }
}

} // namespace purchase
