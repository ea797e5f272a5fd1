#include "production/outsourcing/WWStockDocument.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"

#include "platform/db/SqlQuote.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace outsourcing {

namespace {

QString fieldText(db::DataSet& set, const QString& field)
{
    const db::Field f = set.findField(field);
    return f.isValid() ? f.asString().trimmed() : QString();
}

double fieldNumber(db::DataSet& set, const QString& field)
{
    const db::Field f = set.findField(field);
    return f.isValid() ? f.asFloat() : 0;
}

framework::BillSetup materialSetup(WWStockKind kind)
{
    const bool issue = kind == WWStockKind::Issue;
    const QString table = mainTableOf(kind);
    framework::DocumentSetup document = framework::documentOfTable(
        moduleOf(kind), issue ? QStringLiteral("委外领料") : QStringLiteral("委外退料"),
        issue ? QStringLiteral("委 外 领 料 单") : QStringLiteral("委 外 退 料 单"), table);
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("CAmount")};
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    document.finder = issue ? QStringLiteral("frmSelectWWTakeMaterial") : QStringLiteral("frmSelectWWReture");
    document.postings = std::make_shared<WWStockPostings>(kind);
    document.addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部门车间"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(issue ? QStringLiteral("领料人") : QStringLiteral("退料人"), QStringLiteral("EmployeeName"),
                        QStringLiteral("Employee"))
        .addHeaderInput(QStringLiteral("委外订单号"), QStringLiteral("WWOrderNo"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    // The issue's cap sets a line typed by hand to 0 (its order allows it
    // nothing); the line stays, moving nothing.
    framework::BillSetup bill{.document = std::move(document), .keepsZeroQuantities = issue};
    bill.lineRules.keepsZeroQuantities = issue;
    return bill;
}

} // namespace

WWStockSetup takeMaterialSetup()
{
    return {WWStockKind::Issue, materialSetup(WWStockKind::Issue)};
}

WWStockSetup returnMaterialSetup()
{
    return {WWStockKind::Return, materialSetup(WWStockKind::Return)};
}

WWStockSetup inStoreSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(QStringLiteral("frmWWInStore"), QStringLiteral("委外入库单"),
                                                                   QStringLiteral("委 外 入 库 单"), QStringLiteral("WWInStoreOrder"));
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("CKAmount"),
                          QStringLiteral("BuyAmount")};
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    document.goodsFilter = QStringLiteral(" IsNull(IsOutWork,0)=1 ");
    document.finder = QStringLiteral("frmSelectWWInstore");
    document.postings = std::make_shared<WWStockPostings>(WWStockKind::Receipt);
    document.addHeaderInput(QStringLiteral("供应商"), QStringLiteral("SupplierName"), QStringLiteral("Supplier"))
        .addHeaderInput(QStringLiteral("仓    库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("订单号"), QStringLiteral("InOrderNo"))
        .addHeaderInput(QStringLiteral("委外部门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("委外业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("合同号"), QStringLiteral("ContractNo"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    return {WWStockKind::Receipt, {.document = std::move(document), .settlement = framework::SettlementOptions::Collate}};
}

TfrmWWStockDocument::TfrmWWStockDocument(WWStockSetup setup) : TfrmRootOrderBill(std::move(setup.bill)), kind(setup.kind)
{
    if (ui::DBEdit* input = headerInput(sourceField())) {
        suiButton1 = new QPushButton(QStringLiteral("......."), input->parentWidget());
        suiButton1->setObjectName(QStringLiteral("suiButton1"));
        suiButton1->setFixedWidth(36);
        if (auto* cell = input->parentWidget()->layout())
            if (auto* grid = qobject_cast<QGridLayout*>(cell)) {
                const int at = grid->indexOf(input);
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
                auto* box = new QHBoxLayout;
                box->setSpacing(0);
                grid->removeWidget(input);
                box->addWidget(input, 1);
                box->addWidget(suiButton1);
                grid->addLayout(box, row, column);
            }
        connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    }
}

QString TfrmWWStockDocument::sourceField() const
{
    return kind == WWStockKind::Receipt ? QStringLiteral("InOrderNo") : QStringLiteral("WWOrderNo");
}

void TfrmWWStockDocument::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    masterHandlers->bind(sourceField(), QStringLiteral("FillFromOrder"), [this](db::Field) { sourceChanged(); });
}

void TfrmWWStockDocument::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    if (kind != WWStockKind::Receipt)
        lineHandlers->bind(QStringLiteral("CPrice"), QStringLiteral("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

void TfrmWWStockDocument::suiButton1Click()
{
    ui::DBEdit* input = headerInput(sourceField());
    if (!input || input->isReadOnly() || !bSave->isEnabled())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(sourceField()).clear();
}

void TfrmWWStockDocument::sourceChanged()
{
    const QString typed = fieldText(*dtsMain, sourceField());
    if (kind == WWStockKind::Receipt) {
        FillFromWWOrder(typed);
        return;
    }
    const bool issue = kind == WWStockKind::Issue;
    std::unique_ptr<framework::TfrmRootSelectMutilOrder> picker =
        framework::createLinePicker(issue ? QStringLiteral("frmSelectWWOrderMaterial") : QStringLiteral("frmSelectWWOrderReturn"), this);
    if (!picker)
        return;
    picker->WorkOn(connection());
    picker->DetailCondition.clear();
    picker->MainCondition = QStringLiteral(" CheckFlag=1 And IsNull(a.StopFlag,0)=0  And  (a.OrderNo like ") +
                            db::quoted(QStringLiteral("%") + typed + QStringLiteral("%")) + QStringLiteral(")  ") +
                            (issue ? QStringLiteral(" And IsNull(IsFinish,0)<>1  ") : QStringLiteral(" And IsNull(IsFinish,0)<>0  "));
    picker->ShowModal();
    FillFromOrderMaterials(picker->SelectedOrderNo, picker->PickedLines());
}

void TfrmWWStockDocument::FillFromOrderMaterials(const QString& orderNo, const std::vector<QVariantMap>& picked)
{
    db::DataSet& lines = *dtsDetail;
    framework::FieldHandlers::Detached quietMaster(*masterHandlers, {sourceField()});
    lines.disableControls();
    {
        framework::FieldHandlers::Detached quiet(*lineHandlers, {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName")});
        common::DeleteAllRows(lines);
        LastSerialNo = 0;
        ui::beginEditing(*dtsMain);
        if (orderNo.isEmpty() || picked.empty()) {
            dtsMain->fieldByName(sourceField()).clear();
        } else {
            dtsMain->fieldByName(sourceField()).setAsString(orderNo);
            for (const QVariantMap& row : picked) {
                lines.append();
                lines.fieldByName(QStringLiteral("SerialNo")).setAsInteger(++LastSerialNo);
                for (const char* field : {"GoodsNo", "AutoOrderNo", "GoodsCode", "GoodsName", "Model", "BaseUnit"})
                    lines.fieldByName(QString::fromLatin1(field)).setAsString(row.value(QString::fromLatin1(field)).toString());
                lines.fieldByName(QStringLiteral("CKPrice")).setAsFloat(row.value(QStringLiteral("CostPrice")).toDouble());
                lines.fieldByName(QStringLiteral("CPrice")).setAsFloat(row.value(QStringLiteral("CostPrice")).toDouble());
                lines.fieldByName(QStringLiteral("RelatedOrderNo")).setAsString(row.value(QStringLiteral("OrderNo")).toString());
                lines.fieldByName(QStringLiteral("OrderSerialNo")).setAsInteger(row.value(QStringLiteral("SerialNo")).toInt());
                // Through the arithmetic: the amounts, and the issue's cap.
                lines.fieldByName(QStringLiteral("Quantity"))
                    .setAsFloat(row.value(kind == WWStockKind::Issue ? QStringLiteral("NotTakeQty") : QStringLiteral("TakeQty")).toDouble());
                lines.post();
            }
        }
        common::PadRows(lines, 20);
    }
    lines.first();
    lines.enableControls();
}

void TfrmWWStockDocument::FillFromWWOrder(const QString& typed)
{
    const QString receivable = QStringLiteral("(Case when a.WWQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else "
                                              "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0");
    QString number;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), typed);
    if (!typed.isEmpty())
        db::forEachRow(connection(),
                       QStringLiteral("Select a.OrderNo From WWOrder a Where a.OrderNo=:OrderNo And IsNull(CheckFlag,0)=1 And "
                                      "IsNull(IsFinish,0)=0 And IsNull(a.StopFlag,0)=0"),
                       [&](const db::Row& row) { number = row.toString(0); }, &p);
    if (number.isEmpty())
        number = framework::SelectOrder(
            connection(), QStringLiteral("frmSelectWWOrder"),
            QStringLiteral(" CheckFlag=1 And IsNull(a.StopFlag,0)=0  And  IsNull(IsFinish,0)=0  and a.OrderNo in(Select OrderNo from "
                           "WWOrderDetail where a.OrderNo=OrderNo and (Case when WWQtyCheck='免检' then Quantity-isnull(InStoreQty,0) "
                           "else isnull(HGQty,0)-isnull(InStoreQty,0)end) >0)"),
            this, QStringLiteral("  ") + receivable);
    framework::FieldHandlers::Detached quietMaster(*masterHandlers, {sourceField(), QStringLiteral("SupplierName"), QStringLiteral("StoreName"),
                                                                     QStringLiteral("DepartmentName"), QStringLiteral("EmployeeName")});
    int filled = 0;
    const bool found = !number.isEmpty() && FillFromSource({.dataNo = QStringLiteral("SQLSelectWWInOrder"),
                                                            .detailDataNo = QStringLiteral("SQLSelectWWInOrderDetail"),
                                                            .number = number,
                                                            .lineCondition = QStringLiteral(" And ") + receivable,
                                                            .headerFields = {QStringLiteral("SupplierNo"), QStringLiteral("SupplierName"),
                                                                             QStringLiteral("StoreNo"), QStringLiteral("StoreName"),
                                                                             QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName"),
                                                                             QStringLiteral("EmployeeNo"), QStringLiteral("EmployeeName"),
                                                                             QStringLiteral("ContractNo")},
                                                            .linkField = QStringLiteral("InOrderNo"),
                                                            .memo = QStringLiteral("由委外订单《") + number + QStringLiteral("》生成"),
                                                            .lineFields = {QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"),
                                                                           QStringLiteral("GoodsName"), QStringLiteral("BarCode"),
                                                                           QStringLiteral("Model"), QStringLiteral("BaseUnit"),
                                                                           QStringLiteral("SmallUnit"), QStringLiteral("BigUnit"),
                                                                           QStringLiteral("BigUnitQty"), QStringLiteral("SmallUnitQty"),
                                                                           QStringLiteral("ProduceArea"), QStringLiteral("ProduceName"),
                                                                           QStringLiteral("OrigPrice"), QStringLiteral("Price"),
                                                                           QStringLiteral("TaxRate"), QStringLiteral("Unit"),
                                                                           QStringLiteral("MixUnit"), QStringLiteral("UnitRate"),
                                                                           QStringLiteral("UnitPrice")},
                                                            .fillLine =
                                                                [&](const SourceLine& line, db::DataSet& target) {
                                                                    const auto v = [&](const char* f) {
                                                                        return line.value(QString::fromLatin1(f)).toDouble();
                                                                    };
                                                                    const double in = v("InStoreQty");
                                                                    const double qty =
                                                                        line.value(QStringLiteral("WWQtyCheck")).toString() == QStringLiteral("免检")
                                                                            ? v("Quantity") - in
                                                                            : v("HGQty") - in;
                                                                    const double buy = stored(qty * v("Price"), 2);
                                                                    target.fieldByName(QStringLiteral("DisCount")).setValue(line.value(QStringLiteral("Discount")));
                                                                    target.fieldByName(QStringLiteral("RelatedOrderNo")).setAsString(number);
                                                                    target.fieldByName(QStringLiteral("OrderSerialNo")).setValue(line.value(QStringLiteral("SerialNo")));
                                                                    target.fieldByName(QStringLiteral("CKPrice")).setAsFloat(v("Price"));
                                                                    target.fieldByName(QStringLiteral("Quantity")).setAsFloat(qty);
                                                                    target.fieldByName(QStringLiteral("UnitQuantity")).setAsFloat(qty * v("UnitRate"));
                                                                    target.fieldByName(QStringLiteral("BuyAmount")).setAsFloat(buy);
                                                                    target.fieldByName(QStringLiteral("TaxAmount")).setAsFloat(stored(v("TaxRate") * buy / 100, 2));
                                                                    target.fieldByName(QStringLiteral("Amount")).setAsFloat(stored(qty * v("CKPrice"), 2));
                                                                    target.fieldByName(QStringLiteral("CKAmount")).setAsFloat(stored(qty * v("CKPrice"), 2));
                                                                    target.fieldByName(QStringLiteral("SCQuantity")).setAsFloat(qty);
                                                                    target.fieldByName(QStringLiteral("HasInStoreQty")).setAsFloat(in);
                                                                },
                                                            .padTo = 20},
                                                           &filled);
    if (!found || filled == 0) {
        ui::beginEditing(*dtsMain);
        for (const char* field : {"SupplierNo", "SupplierName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName", "EmployeeNo",
                                  "EmployeeName", "BillOrderNo", "ContractNo"})
            dtsMain->fieldByName(QString::fromLatin1(field)).clear();
        dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由委外订单《") + number + QStringLiteral("》生成"));
        dtsMain->fieldByName(QStringLiteral("InOrderNo")).clear();
        return;
    }
    dtsMain->fieldByName(QStringLiteral("BillOrderNo")).setAsString(number);
}

double TfrmWWStockDocument::RemainingToIssue(const QString& autoOrderNo)
{
    double qty = 0;
    db::Parameters p;
    p.set(QStringLiteral("AutoOrderNo"), autoOrderNo);
    db::forEachRow(connection(),
                   QStringLiteral("Select (IsNull(Quantity,0)-ISNull(TakeQty,0))AS Qty From WWOrderMaterial Where AutoOrderNo=:AutoOrderNo"),
                   [&](const db::Row& row) { qty = row.toDouble(0); }, &p);
    return qty;
}

double TfrmWWStockDocument::RemainingToReceive(const QString& orderNo, int serialNo)
{
    double qty = 0;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("SerialNo"), serialNo);
    db::forEachRow(connection(),
                   QStringLiteral("Select (IsNull(Quantity,0)-ISNull(InStoreQty,0))AS Qty From WWOrderDetail Where OrderNo=:OrderNo "
                                  "And SerialNo=:SerialNo"),
                   [&](const db::Row& row) { qty = row.toDouble(0); }, &p);
    return qty;
}

void TfrmWWStockDocument::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    db::DataSet& row = lines();
    const QString name = field.name();
    const bool quantity = name.compare(QStringLiteral("Quantity"), Qt::CaseInsensitive) == 0;
    if (kind != WWStockKind::Receipt && (quantity || name.compare(QStringLiteral("CPrice"), Qt::CaseInsensitive) == 0))
        row.fieldByName(QStringLiteral("CAmount"))
            .setAsFloat(stored(fieldNumber(row, QStringLiteral("Quantity")) * fieldNumber(row, QStringLiteral("CPrice")), 2));
    if (!quantity || kind == WWStockKind::Return)
        return;
    const bool allowed = kind == WWStockKind::Issue ? common::AllowOverIssue : common::AllowOverOrderReceipt;
    if (allowed)
        return;
    const double remaining = kind == WWStockKind::Issue
                                 ? RemainingToIssue(fieldText(row, QStringLiteral("AutoOrderNo")))
                                 : RemainingToReceive(fieldText(row, QStringLiteral("RelatedOrderNo")),
                                                      int(fieldNumber(row, QStringLiteral("OrderSerialNo"))));
    if (fieldNumber(row, QStringLiteral("Quantity")) <= remaining)
        return;
    framework::FieldHandlers::Detached quiet(handlers(), {QStringLiteral("Quantity")});
    common::ShowInfo((kind == WWStockKind::Issue ? QStringLiteral("不允许超额领用，最大可领用数为[")
                                                 : QStringLiteral("不允许超委外订单入库，最大可入库数为["))
                     + QString::number(remaining) + QStringLiteral("]！"));
    row.fieldByName(QStringLiteral("Quantity")).setAsFloat(remaining);
    TfrmRootOrderBill::RecalcLineAmounts(field);
    if (kind == WWStockKind::Issue)
        row.fieldByName(QStringLiteral("CAmount")).setAsFloat(stored(remaining * fieldNumber(row, QStringLiteral("CPrice")), 2));
}

void TfrmWWStockDocument::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (fieldText(master, QStringLiteral("OrderDate")).isEmpty())
        return refuseInput(errorText, QStringLiteral("开单日期不能为空！"), dbOrderDate);
    if (fieldText(master, QStringLiteral("StoreNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("仓库不能为空！ "), QStringLiteral("StoreName"));
    if (kind == WWStockKind::Receipt) {
        if (fieldText(master, QStringLiteral("DepartmentNo")).isEmpty())
            return refuseInput(errorText, QStringLiteral("部门不能为空！ "), QStringLiteral("DepartmentName"));
        // 结款 pays from its settlement account: none, and it would pay from nothing.
        if (master.findField(QStringLiteral("CollateType")).asInteger() == 1 && fieldText(master, QStringLiteral("RePayType")).isEmpty())
            return refuseInput(errorText, QStringLiteral("结款时,请选择结算帐户！ "), suidbRePayType);
        return;
    }
    if (fieldText(master, QStringLiteral("DepartmentNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("部门车间不能为空！ "), QStringLiteral("DepartmentName"));
    if (!anyLineWith(lines, QStringLiteral("GoodsNo")))
        return refuseInput(errorText, QStringLiteral("单据明细不能为空！ "));
    if (const common::LotCheck lots = common::CheckLotNumbers(lines, QStringLiteral("LotNo"), QStringLiteral("GoodsName")); !lots.ok)
        return refuseInput(errorText, lots.message);
}

void registerWWStockDocuments()
{
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWTakeMaterial"), &takeMaterialSetup);
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWRetureMaterial"), &returnMaterialSetup);
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWInStore"), &inStoreSetup);
    framework::registerFinder({.name = "frmSelectWWTakeMaterial", .caption = "选择委外领料单", .dataNo = "SelectWWTakeMaterial",
                               .detailDataNo = "SelectWWTakeMaterialDetail"});
    framework::registerFinder({.name = "frmSelectWWReture", .caption = "选择委外退料单", .dataNo = "SelectWWReturnMaterial",
                               .detailDataNo = "SelectWWReturnMaterialDetail"});
    framework::registerFinder({.name = "frmSelectWWInstore", .caption = "选择委外入库单", .dataNo = "SQLSelectWWInStore",
                               .detailDataNo = "SQLSelectWWInStoreDetail"});
    static const std::vector<framework::FilterControlSetup> panel = {
        {"e.GoodsCode", "物料编号", 23, 0}, {"e.GoodsName", "物料名称", 21, 7}, {"d.GoodsCode", "产品编号", 23, 0}, {"d.GoodsName", "产品名称", 21, 7}};
    framework::registerLinePicker({.name = "frmSelectWWOrderMaterial", .caption = "选择委外订单物料", .dataNo = "SQLSelectWWOrderMaterial",
                                   .detailDataNo = "SQLSelectWWOrderMaterialDetail", .filterPanel = panel, .tickField = "SelectFlag"});
    framework::registerLinePicker({.name = "frmSelectWWOrderReturn", .caption = "选择委外订单物料", .dataNo = "SQLSelectWWOrderMaterial",
                                   .detailDataNo = "SQLSelectWWOrderReturnDetail", .filterPanel = panel, .tickField = "SelectFlag"});
}

} // namespace outsourcing
