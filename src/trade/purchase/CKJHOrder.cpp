#include "trade/purchase/CKJHOrder.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataControls.h"
#include "trade/purchase/PurchaseFinders.h"
#include "trade/purchase/StockInPostings.h"

#include <QComboBox>
#include <cmath>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace purchase {

namespace {

QString s(const char* latin)
{
    return QString::fromLatin1(latin);
}

const QString Receive = QStringLiteral("进货收货");
const QString GiveBack = QStringLiteral("进货退回");
// The open quantity of an order line: passed inspection less received, or
// ordered less received for lines without inspection.
const QString OpenQuantity = QStringLiteral("(Case when a.CGQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else "
                                            "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0");

// Figures at the scale their columns store: amounts to cents, prices to
// four places, so that the lines shown are the lines stored.
double cents(double value)
{
    return std::round(value * 100) / 100;
}
double places4(double value)
{
    return std::round(value * 10000) / 10000;
}

bool emptyField(db::DataSet& master, const char* name)
{
    const db::Field f = master.findField(s(name));
    return !f.isValid() || f.isNull() || f.asString().trimmed().isEmpty();
}

void setIf(db::DataSet& target, const QString& field, const db::Value& value)
{
    if (db::Field f = target.findField(field); f.isValid())
        f.setValue(value);
}

} // namespace

framework::BillSetup ckjhOrderSetup()
{
    framework::DocumentSetup document{
        .formName = s("frmCKJHOrder"),
        .caption = QStringLiteral("采购入库单"),
        .billTitle = QStringLiteral("采 购 入库单"),
        .dataNo = s("SQLCKJHCheck"),
        .detailDataNo = s("SQLCKJHCheckeDetail"),
        .mainTable = s("CKJHCheck"),
        .detailTable = s("CKJHCheckDetail"),
        .sumFields = {s("GoodsCode"), s("Quantity"), s("BuyAmount"), s("TaxAmount"), s("Amount")},
        .totalFields = {{s("Amount"), s("Amount")}, {s("CKAmount"), s("CKAmount")}},
        .copyColumns = {.masterNegated = {s("Amount"), s("CKAmount"), s("PayAmount"), s("AdjustAmount")},
                        .masterProgress = {},
                        .lineNegated = {s("Quantity"), s("Amount"), s("TaxAmount"), s("BuyAmount"), s("CKAmount")},
                        .lineProgress = {}},
        .goodsFilter = QStringLiteral(" IsNull(IsBuy,0)=1 "),
        .postings = std::make_shared<StockInPostings>(),
    };
    document.addHeaderInput(QStringLiteral("供应商"), s("SupplierName"), s("Supplier"))
        .addHeaderInput(QStringLiteral("仓  库"), s("StoreName"), s("Store"))
        .addHeaderInput(QStringLiteral("订 单 号"), s("BillOrderNo"))
        .addHeaderInput(QStringLiteral("部  门"), s("DepartmentName"), s("Department"))
        .addHeaderInput(QStringLiteral("业务员"), s("EmployeeName"), s("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), s("Memo"));
    return {.document = std::move(document),
            .lineDocument = framework::LineDocument::Purchase,
            .settlement = framework::SettlementOptions::Collate};
}

TfrmCKJHOrder::TfrmCKJHOrder() : TfrmRootOrderBill(ckjhOrderSetup())
{
    auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout());
    suiCmbInStoreType = new QComboBox(pnlMain);
    suiCmbInStoreType->setObjectName(s("suiCmbInStoreType"));
    suiCmbInStoreType->addItems({Receive, GiveBack});
    suiCmbInStoreType->setCurrentIndex(-1);
    suiCmbInStoreType->setEnabled(false);
    bt = pickerButton(pnlMain, s("bt"));
    bt->setToolTip(QStringLiteral("选择源单"));
    for (ui::DBEdit* edit : headerInputs) {
        if (edit->objectName() != QStringLiteral("dbHeaderBillOrderNo") || !grid)
            continue;
        edit->setReadOnly(true);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(edit), &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(edit);
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(edit, 1);
        cell->addWidget(bt);
        grid->addLayout(cell, row, column);
    }
    if (grid) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("入库类型"), pnlMain), row, 0, Qt::AlignRight);
        grid->addWidget(suiCmbInStoreType, row, 1);
    }
    connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
}

int TfrmCKJHOrder::chosenKind() const
{
    const QString text = suiCmbInStoreType->currentText().trimmed();
    return text == Receive ? 1 : text == GiveBack ? 2 : 0;
}

void TfrmCKJHOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    const auto refuse = [&](const QString& text, QWidget* focus) {
        errorText = text;
        common::ShowError(text);
        if (focus)
            focus->setFocus();
    };
    const auto input = [&](const QString& field) -> QWidget* {
        for (ui::DBEdit* edit : headerInputs)
            if (edit->objectName() == QStringLiteral("dbHeader") + field)
                return edit;
        return nullptr;
    };
    if (emptyField(master, "OrderDate"))
        return refuse(QStringLiteral("开单日期不能为空！"), dbOrderDate);
    // Without a kind the save would reserve nothing and the audit post nothing.
    if (master.fieldByName(s("InOutTypeNo")).asInteger() != 1 && master.fieldByName(s("InOutTypeNo")).asInteger() != 2)
        return refuse(QStringLiteral("请选择入库类型"), suiCmbInStoreType);
    if (emptyField(master, "SupplierNo"))
        return refuse(QStringLiteral("供应商不能为空！ "), input(s("SupplierName")));
    if (emptyField(master, "StoreNo"))
        return refuse(QStringLiteral("仓库不能为空！"), input(s("StoreName")));
    bool anyLine = false;
    const int goods = lines.fieldIndex(s("GoodsNo"));
    for (int row = 0; goods >= 0 && row < lines.rowCount() && !anyLine; ++row)
        anyLine = !lines.value(row, goods).toString().trimmed().isEmpty();
    if (!anyLine)
        return refuse(QStringLiteral("单据明细不能为空！ "), nullptr);
    if (master.fieldByName(s("CollateType")).asInteger() == 1 && emptyField(master, "RePayType"))
        return refuse(QStringLiteral("结款时,请选择结算帐户！ "), suidbRePayType);
    if (const common::LotCheck lot = common::CheckLotNumbers(lines, s("LotNo"), s("GoodsName")); !lot.ok)
        return refuse(lot.message, nullptr);
}

void TfrmCKJHOrder::SaveDocument(int flag, QString& errorText)
{
    if (const int kind = chosenKind(); kind != 0 && dtsMain->isOpen() && !dtsMain->isEmpty())
        dtsMain->fieldByName(s("InOutTypeNo")).setAsInteger(kind);
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    if (errorText.isEmpty())
        suiCmbInStoreType->setEnabled(false);
}

void TfrmCKJHOrder::AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (master.isOpen() && !master.isEmpty()) {
        const QString source = master.fieldByName(s("BillOrderNo")).asString().trimmed();
        if (!source.isEmpty()) {
            const QString table = chosenKind() == 2 ? s("JHReORder") : s("JHOrder");
            const auto refuse = [&](const char* text) {
                errorText = QString::fromUtf8(text);
                common::ShowInfo(errorText);
            };
            if (framework::IsDocumentFlagSet(connection(), table, s("FinishFlag"), source))
                return refuse("该单引用的进货订单已完成!，不能再入库！");
            if (framework::IsDocumentFlagSet(connection(), table, s("StopFlag"), source))
                return refuse("该单引用的进货订单已终止!，不能再入库！");
        }
    }
    TfrmRootOrderBill::AuditDocument(master, lines, errorText);
    suiCmbInStoreType->setEnabled(false);
}

void TfrmCKJHOrder::UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    TfrmRootOrderBill::UnauditDocument(master, lines, errorText);
    suiCmbInStoreType->setEnabled(false);
}

void TfrmCKJHOrder::bQueryExecute()
{
    TfrmRootOrderBill::bQueryExecute();
    const QString number = framework::SelectOrder(connection(), s("frmSelectCKJHOrder"), QStringLiteral(" 1=1 "), this);
    if (number.isEmpty())
        return;
    CurrentOrderNo = number;
    ReloadDocument();
}

void TfrmCKJHOrder::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    if (chkCollateMoney)
        chkCollateMoney->setChecked(false);
    suiCmbInStoreType->setCurrentIndex(-1);
    suiCmbInStoreType->setEnabled(true);
}

void TfrmCKJHOrder::bEditExecute()
{
    TfrmRootOrderBill::bEditExecute();
    suiCmbInStoreType->setEnabled(EditMode == framework::EditingMode);
}

void TfrmCKJHOrder::bCancelExecute()
{
    TfrmRootOrderBill::bCancelExecute();
    suiCmbInStoreType->setEnabled(false);
}

void TfrmCKJHOrder::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    if (!dtsMain->isOpen() || dtsMain->isEmpty() || dtsMain->fieldByName(s("InOutTypeNo")).isNull())
        return;
    const auto kind = dtsMain->fieldByName(s("InOutTypeNo")).asInteger();
    suiCmbInStoreType->setCurrentIndex(kind == 1 ? 0 : kind == 2 ? 1 : -1);
}

void TfrmCKJHOrder::btClick()
{
    // A saved document is browsed, whatever mode it was added in.
    if (EditMode != framework::NewMode || !document->isEnabled(framework::DocumentAction::Save)) {
        common::ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const int kind = chosenKind();
    if (kind == 0) {
        common::ShowError(QStringLiteral("请选择入库类型"));
        suiCmbInStoreType->setFocus();
        return;
    }
    QString condition = QStringLiteral(" 1=1 ");
    const QString supplier = dtsMain->fieldByName(s("SupplierNo")).asString().trimmed();
    if (!supplier.isEmpty())
        condition = QStringLiteral(" a.SupplierNo=") + db::quoted(supplier) + QStringLiteral(" ");
    const QString store = dtsMain->fieldByName(s("StoreNo")).asString().trimmed();
    if (!store.isEmpty())
        condition += QStringLiteral(" And a.StoreNo=") + db::quoted(store) + QStringLiteral(" ");
    condition += QStringLiteral(" And IsNull(FinishFlag,0)=0 And ISNull(a.StopFlag,0)=0 And CheckFlag=1 And "
                                "isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1  ");
    if (kind == 1) {
        condition += QStringLiteral(" and a.OrderNo in(Select OrderNo from JHOrderDetail where a.OrderNo=OrderNo and "
                                    "(Case when CGQtyCheck='免检' then Quantity-isnull(InStoreQty,0) else "
                                    "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0)");
        const std::unique_ptr<framework::TfrmRootSelectOrder> finder = framework::createFinder(s("frmSelectBOrder"), this);
        if (!finder)
            return;
        finder->WorkOn(connection());
        finder->MainCondition = condition;
        finder->DetailCondition = OpenQuantity;
        finder->ShowModal();
        if (!finder->SelectedOrderNo.isEmpty())
            FillFromPurchaseOrder(finder->SelectedOrderNo);
    } else {
        const QString number = framework::SelectOrder(connection(), s("frmSelectReBOrder"), condition, this);
        if (!number.isEmpty())
            FillFromPurchaseReturn(number);
    }
}

void TfrmCKJHOrder::FillFromPurchaseOrder(const QString& orderNo)
{
    fill(false, orderNo);
}

void TfrmCKJHOrder::FillFromPurchaseReturn(const QString& orderNo)
{
    fill(true, orderNo);
}

void TfrmCKJHOrder::fill(bool fromReturn, const QString& orderNo)
{
    framework::FieldHandlers::Detached header(*masterHandlers, {s("SupplierName"), s("StoreName"), s("DepartmentName"),
                                                                s("EmployeeName")});
    framework::FieldHandlers::Detached figures(
        *lineHandlers, {s("GoodsCode"), s("GoodsName"), s("OrigPrice"), s("Price"), s("UnitPrice"), s("UnitQuantity"),
                        s("Unit"), s("Discount"), s("TaxRate"), s("TaxAmount"), s("Quantity"), s("BuyAmount"), s("Amount")});
    common::DeleteAllRows(*dtsDetail);
    LastSerialNo = 0;
    db::Parameters key;
    key.set(s("OrderNo"), orderNo);
    const QString masterSql = common::GetModuleSql(connection(), fromReturn ? s("SQLJHReOrder") : s("SQLJHOrder")).value_or(QString());
    const auto master = db::query(connection(), masterSql + QStringLiteral(" Where a.OrderNo=:OrderNo"), &key);
    if (master && !master->rows.empty()) {
        for (const char* name : {"SupplierNo", "SupplierName", "StoreNo", "StoreName", "DepartMentNo", "DepartmentName",
                                 "EmployeeNo", "EmployeeName"})
            setIf(*dtsMain, s(name), master->value(0, s(name)));
        dtsMain->fieldByName(s("BillOrderNo")).setAsString(orderNo);
        dtsMain->fieldByName(s("Memo")).setAsString((fromReturn ? QStringLiteral("由进货退回单《") : QStringLiteral("由进货订单《"))
                                                    + orderNo + QStringLiteral("》生成"));
        const QString linesSql =
            common::GetModuleSql(connection(), fromReturn ? s("SQLJHReORderDetail") : s("SQLJHOrderDetail")).value_or(QString())
            + QStringLiteral(" Where a.OrderNo=:OrderNo ")
            + (fromReturn ? QStringLiteral(" And (Abs(a.Quantity)-Abs(IsNull(a.InStoreQty,0)))>0") : QStringLiteral(" and ") + OpenQuantity)
            + QStringLiteral(" Order By a.SerialNo");
        const auto lines = db::query(connection(), linesSql, &key);
        for (std::size_t row = 0; lines && row < lines->rows.size(); ++row) {
            const auto value = [&](const char* name) { return lines->value(row, s(name)); };
            dtsDetail->append();
            for (const char* name : {"GoodsNo", "GoodsCode", "GoodsName", "BarCode", "Model", "BaseUnit", "SmallUnit", "BigUnit",
                                     "BigUnitQty", "SmallUnitQty", "ProduceArea", "ProduceName", "OrigPrice", "DisCount",
                                     "TaxRate", "Unit", "MixUnit", "UnitRate", "UnitPrice"})
                setIf(*dtsDetail, s(name), value(name));
            const double price = value("Price").toDouble();
            const double received = value("InStoreQty").toDouble();
            double quantity = value("Quantity").toDouble() - received;
            double ckPrice = price;
            if (fromReturn)
                ckPrice = places4(common::GetGoodsPrice(connection(), s("0"), value("GoodsNo").toString(), 1));
            else if (value("CGQtyCheck").toString() != QStringLiteral("免检"))
                quantity = value("HGQty").toDouble() - received;
            const double buyAmount = cents(quantity * price);
            const double tax = cents(value("TaxRate").toDouble() * buyAmount / 100);
            setIf(*dtsDetail, s("Price"), price);
            setIf(*dtsDetail, s("CKPrice"), ckPrice);
            setIf(*dtsDetail, s("Quantity"), quantity);
            setIf(*dtsDetail, s("UnitQuantity"), value("Quantity").toDouble() * value("UnitRate").toDouble());
            setIf(*dtsDetail, s("BuyAmount"), buyAmount);
            setIf(*dtsDetail, s("TaxAmount"), tax);
            setIf(*dtsDetail, s("Amount"), tax + buyAmount);
            setIf(*dtsDetail, s("CKAmount"), cents(ckPrice * quantity));
            setIf(*dtsDetail, s("RelatedOrderNo"), orderNo);
            setIf(*dtsDetail, s("OrderSerialNo"), value("SerialNo"));
            dtsDetail->post();
        }
    }
    common::PadRows(*dtsDetail, 20);
    dtsDetail->first();
}

} // namespace purchase
