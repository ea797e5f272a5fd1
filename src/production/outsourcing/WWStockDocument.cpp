/*
 * Builds the setups of the three outsourcing stock documents, issue, return and receipt, and holds
 * the one window class that serves them. Issue and return share materialSetup and take their
 * source through the base class with a line picker, whereas the receipt is filled from a whole
 * order by FillFromWWOrder. The kind selects the schedule and the postings in the setup, and the
 * window keeps it to choose its path in PickSource and its extra check in ValidateDocument.
 * registerWWStockDocuments ties the setups to window names and registers the finders and pickers
 * they refer to.
 */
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

// The common last step of the three setups. One kind feeds the setup, the schedule and the
// postings, so these cannot disagree about which document they serve. sourceField names the header
// field that holds the outsourcing order's number.
WWStockSetup withSchedule(WWStockKind kind, framework::BillSetup bill, const QString& sourceField)
{
    WWStockSetup setup;
    setup.kind = kind;
    setup.schedule = wwStockSchedule(kind);
    // Has to be set before the bill is moved into the setup on the next line.
    bill.document.postings = std::make_shared<WWStockPostings>(kind);
    setup.bill = std::move(bill);
    setup.sourceField = sourceField;
    setup.sourceButton = QStringLiteral(".......");
    setup.costByRight = false;
    setup.redReversal = false;
    return setup;
}

// Issue and return have the same header, totals and rules. They differ in captions, finder, line
// picker and the two settings derived from issue: an issue keeps lines with quantity 0, and a
// return is marked as returning.
WWStockSetup materialSetup(WWStockKind kind)
{
    const bool issue = kind == WWStockKind::Issue;
    const QString table = mainTableOf(kind);
    framework::DocumentSetup document = framework::documentOfTable(
        moduleOf(kind), issue ? QStringLiteral("委外领料") : QStringLiteral("委外退料"),
        issue ? QStringLiteral("委 外 领 料 单") : QStringLiteral("委 外 退 料 单"), table);
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount"), QStringLiteral("CAmount")};
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    document.finder = issue ? QStringLiteral("frmSelectWWTakeMaterial") : QStringLiteral("frmSelectWWReture");
    document.addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("部门车间"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(issue ? QStringLiteral("领料人") : QStringLiteral("退料人"), QStringLiteral("EmployeeName"),
                        QStringLiteral("Employee"))
        .addHeaderInput(QStringLiteral("委外订单号"), QStringLiteral("WWOrderNo"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    document.validation = {
        framework::ValidationRule::orderDate(),
        {.field = QStringLiteral("StoreNo"), .message = QStringLiteral("仓库不能为空！ "), .focus = QStringLiteral("StoreName")},
        {.field = QStringLiteral("DepartmentNo"), .message = QStringLiteral("部门车间不能为空！ "),
         .focus = QStringLiteral("DepartmentName")},
        framework::ValidationRule::lines(QStringLiteral("GoodsNo"), framework::ValidationRule::Blank::After),
    };
    // The issue's cap sets a line typed by hand to 0 (its order allows it
    // nothing); the line stays, moving nothing.
    framework::BillSetup bill{.document = std::move(document), .keepsZeroQuantities = issue};
    // The bill and its line rules each carry this setting, and both take it from issue. It has to
    // be made before the bill is moved away below.
    bill.lineRules.keepsZeroQuantities = issue;
    WWStockSetup setup = withSchedule(kind, std::move(bill), QStringLiteral("WWOrderNo"));
    // The two pickers share their header query and differ in the detail query, so the same orders
    // come up with different lines to tick.
    setup.linePicker = issue ? QStringLiteral("frmSelectWWOrderMaterial") : QStringLiteral("frmSelectWWOrderReturn");
    setup.returning = !issue;
    return setup;
}

} // namespace

// The setups are functions without parameters, because registerDocument takes their address; the
// kind is therefore fixed in here.
WWStockSetup takeMaterialSetup()
{
    return materialSetup(WWStockKind::Issue);
}

WWStockSetup returnMaterialSetup()
{
    return materialSetup(WWStockKind::Return);
}

WWStockSetup inStoreSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(QStringLiteral("frmWWInStore"), QStringLiteral("委外入库单"),
                                                                   QStringLiteral("委 外 入 库 单"), QStringLiteral("WWInStoreOrder"));
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("CKAmount"),
                          QStringLiteral("BuyAmount")};
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")}, {QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    // The same goods filter as on the order, so a receipt typed by hand offers the same products.
    document.goodsFilter = QStringLiteral(" IsNull(IsOutWork,0)=1 ");
    document.finder = QStringLiteral("frmSelectWWInstore");
    document.addHeaderInput(QStringLiteral("供应商"), QStringLiteral("SupplierName"), QStringLiteral("Supplier"))
        .addHeaderInput(QStringLiteral("仓    库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("订单号"), QStringLiteral("InOrderNo"))
        .addHeaderInput(QStringLiteral("委外部门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("委外业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("合同号"), QStringLiteral("ContractNo"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    // There is no rule on the lines here, unlike in materialSetup; this goes together with
    // requiresLines being switched off below.
    document.validation = {
        framework::ValidationRule::orderDate(),
        {.field = QStringLiteral("StoreNo"), .message = QStringLiteral("仓库不能为空！ "), .focus = QStringLiteral("StoreName")},
        {.field = QStringLiteral("DepartmentNo"), .message = QStringLiteral("部门不能为空！ "), .focus = QStringLiteral("DepartmentName")},
    };
    // The receipt is the one of the three with a settlement, which is why ValidateDocument checks
    // the settlement account for this kind alone.
    WWStockSetup setup = withSchedule(
        WWStockKind::Receipt, {.document = std::move(document), .settlement = framework::SettlementOptions::Collate},
        QStringLiteral("InOrderNo"));
    setup.requiresLines = false;
    return setup;
}

// The setup is handed to the base as an lvalue and not moved, since kind is still read from it
// afterwards.
TfrmWWStockDocument::TfrmWWStockDocument(WWStockSetup setup) : TfrmMaterialDocument(setup), kind(setup.kind)
{
    // The receipt's memo names the whole order it was filled from: it takes
    // the rest of its row.
    if (kind != WWStockKind::Receipt)
        return;
    ui::DBEdit* memo = headerInput(QStringLiteral("Memo"));
    // Without a memo input, or with one that does not sit directly in a grid layout, the header
    // stays as the base laid it out.
    auto* grid = memo ? qobject_cast<QGridLayout*>(memo->parentWidget()->layout()) : nullptr;
    if (!grid || grid->indexOf(memo) < 0)
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(memo), &row, &column, &rows, &columns);
    // The memo is taken out before it is added again at the same place with a wider span. In a
    // grid of 6 columns with the memo in column 1 it then covers 6 - 1 = 5 columns, up to the
    // right edge.
    grid->removeWidget(memo);
    grid->addWidget(memo, row, column, 1, grid->columnCount() - column);
}

void TfrmWWStockDocument::PickSource(db::Field field)
{
    // A receipt takes the whole order at once, with the field's text as the number to try first.
    // Issue and return leave the choice to the base class.
    if (kind == WWStockKind::Receipt)
        FillFromWWOrder(field.asString().trimmed());
    else
        TfrmMaterialDocument::PickSource(field);
}

void TfrmWWStockDocument::FillFromWWOrder(const QString& typed)
{
    // What a line may still receive: exempt lines (免检) count from Quantity, the others from HGQty.
    // With Quantity 100, HGQty 60 and InStoreQty 40 that is 60 or 20. In this text a stands for
    // the order line; in the finder's header condition below a is the order, so the test is
    // written out again there without the prefix. A change to the rule has to reach both and the
    // quantity worked out in fillLine.
    const QString receivable = QStringLiteral("(Case when a.WWQtyCheck='免检' then a.Quantity-isnull(InStoreQty,0) else "
                                              "isnull(HGQty,0)-isnull(InStoreQty,0)end) >0");
    QString number;
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), typed);
    // A typed number is accepted if the order is audited, unfinished and not stopped. Whether
    // anything is left to receive is not tested here, so an order received in full gets through
    // and ends in the filled == 0 case.
    if (!typed.isEmpty())
        db::forEachRow(connection(),
                       QStringLiteral("Select a.OrderNo From WWOrder a Where a.OrderNo=:OrderNo And IsNull(CheckFlag,0)=1 And "
                                      "IsNull(IsFinish,0)=0 And IsNull(a.StopFlag,0)=0"),
                       [&](const db::Row& row) { number = row.toString(0); }, &p);
    // Reached when nothing was typed or the typed number did not qualify; the user then chooses
    // from the list, which does leave out orders with nothing to receive. An empty answer leads to
    // the branch that clears the header.
    if (number.isEmpty())
        number = framework::SelectOrder(
            connection(), QStringLiteral("frmSelectWWOrder"),
            QStringLiteral(" CheckFlag=1 And IsNull(a.StopFlag,0)=0  And  IsNull(IsFinish,0)=0  and a.OrderNo in(Select OrderNo from "
                           "WWOrderDetail where a.OrderNo=OrderNo and (Case when WWQtyCheck='免检' then Quantity-isnull(InStoreQty,0) "
                           "else isnull(HGQty,0)-isnull(InStoreQty,0)end) >0)"),
            this, QStringLiteral("  ") + receivable);
    // Lives until the method returns, so the writes to these header fields below, including the
    // clearing at the end, do not set off their change handlers.
    framework::FieldHandlers::Detached quietMaster(*masterHandlers, {QStringLiteral("InOrderNo"), QStringLiteral("SupplierName"), QStringLiteral("StoreName"),
                                                                     QStringLiteral("DepartmentName"), QStringLiteral("EmployeeName")});
    int filled = 0;
    // The emptiness test comes first, so no fill is tried without a number. fillLine captures by
    // reference, including number and the window, and is meant to run within this call.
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
                                                                    // Has to follow the same rule as receivable, which
                                                                    // lets through only lines where this comes out above
                                                                    // 0. With Quantity 100, HGQty 60 and 40 already
                                                                    // received, an exempt line proposes 60 and an
                                                                    // inspected one 20.
                                                                    const double qty =
                                                                        line.value(QStringLiteral("WWQtyCheck")).toString() == QStringLiteral("免检")
                                                                            ? v("Quantity") - in
                                                                            : v("HGQty") - in;
                                                                    const double buy = stored(qty * v("Price"), 2);
                                                                    // The names differ in case, DisCount on the receipt
                                                                    // and Discount on the source line, so the value is
                                                                    // copied here by hand.
                                                                    target.fieldByName(QStringLiteral("DisCount")).setValue(line.value(QStringLiteral("Discount")));
                                                                    // Together with OrderSerialNo this points the
                                                                    // receipt line at the order line it came from; the
                                                                    // order number alone would not tell two lines of one
                                                                    // order apart.
                                                                    target.fieldByName(QStringLiteral("RelatedOrderNo")).setAsString(number);
                                                                    target.fieldByName(QStringLiteral("OrderSerialNo")).setValue(line.value(QStringLiteral("SerialNo")));
                                                                    target.fieldByName(QStringLiteral("CKPrice")).setAsFloat(v("Price"));
                                                                    target.fieldByName(QStringLiteral("Quantity")).setAsFloat(qty);
                                                                    // Quantity keeps the unit the order counts in, and
                                                                    // UnitQuantity is the same amount expressed in the
                                                                    // line's own unit.
                                                                    target.fieldByName(QStringLiteral("UnitQuantity")).setAsFloat(line.inLineUnit(qty));
                                                                    target.fieldByName(QStringLiteral("BuyAmount")).setAsFloat(buy);
                                                                    // Worked out from buy, which has already been
                                                                    // through stored, so the tax agrees with the
                                                                    // BuyAmount on the line. A quantity of 20 at 3.5
                                                                    // gives 70, and a TaxRate of 13 gives 13 * 70 / 100
                                                                    // = 9.1.
                                                                    target.fieldByName(QStringLiteral("TaxAmount")).setAsFloat(stored(v("TaxRate") * buy / 100, 2));
                                                                    target.fieldByName(QStringLiteral("Amount")).setAsFloat(stored(qty * v("CKPrice"), 2));
                                                                    target.fieldByName(QStringLiteral("CKAmount")).setAsFloat(stored(qty * v("CKPrice"), 2));
                                                                    target.fieldByName(QStringLiteral("SCQuantity")).setAsFloat(qty);
                                                                    // What the order line had received before this
                                                                    // receipt, as read at the time of filling.
                                                                    target.fieldByName(QStringLiteral("HasInStoreQty")).setAsFloat(in);
                                                                },
                                                            .padTo = 20},
                                                           &filled);
    if (!found) {
        // This branch works on the header alone, which has to be in editing before its fields can
        // be cleared.
        ui::beginEditing(*dtsMain);
        // Numbers and names are cleared in pairs, so that no name stays behind with its key gone.
        for (const char* field : {"SupplierNo", "SupplierName", "StoreNo", "StoreName", "DepartmentNo", "DepartmentName", "EmployeeNo",
                                  "EmployeeName", "BillOrderNo", "ContractNo"})
            dtsMain->fieldByName(QString::fromLatin1(field)).clear();
        dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由委外订单《") + number + QStringLiteral("》生成"));
        dtsMain->fieldByName(QStringLiteral("InOrderNo")).clear();
        return;
    }
    // An order with nothing left to receive still gives the header its
    // processor, store and people, but the receipt names no order.
    dtsMain->fieldByName(QStringLiteral("BillOrderNo")).setAsString(number);
    // The order was found but gave no line, for instance when 100 of 100 are already received.
    // BillOrderNo keeps the number while InOrderNo, the link field of the fill, is emptied again.
    if (filled == 0)
        dtsMain->fieldByName(QStringLiteral("InOrderNo")).clear();
}

void TfrmWWStockDocument::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // The base checks run first and their message is kept; the account check is made only when
    // they pass, and only for a receipt whose CollateType is 1.
    TfrmMaterialDocument::ValidateDocument(master, lines, errorText);
    // 结款 pays from its settlement account: none, and it would pay from nothing.
    if (errorText.isEmpty() && kind == WWStockKind::Receipt && master.findField(QStringLiteral("CollateType")).asInteger() == 1
        && masterText(QStringLiteral("RePayType")).isEmpty())
        refuseInput(errorText, QStringLiteral("结款时,请选择结算帐户！ "), suidbRePayType);
}

void registerWWStockDocuments()
{
    // One class stands behind three window names, and the setup function given with each makes the
    // difference.
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWTakeMaterial"), &takeMaterialSetup);
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWRetureMaterial"), &returnMaterialSetup);
    framework::registerDocument<TfrmWWStockDocument>(QStringLiteral("TfrmWWInStore"), &inStoreSetup);
    framework::registerFinder({.name = "frmSelectWWTakeMaterial", .caption = "选择委外领料单", .dataNo = "SelectWWTakeMaterial",
                               .detailDataNo = "SelectWWTakeMaterialDetail"});
    // The spelling Reture is part of the key: materialSetup names this finder the same way, so
    // both places have to change together.
    framework::registerFinder({.name = "frmSelectWWReture", .caption = "选择委外退料单", .dataNo = "SelectWWReturnMaterial",
                               .detailDataNo = "SelectWWReturnMaterialDetail"});
    framework::registerFinder({.name = "frmSelectWWInstore", .caption = "选择委外入库单", .dataNo = "SQLSelectWWInStore",
                               .detailDataNo = "SQLSelectWWInStoreDetail"});
    // Shared by the two pickers below. The prefixes e for the material and d for the product have
    // to exist as aliases in the queries of both.
    static const std::vector<framework::FilterControlSetup> panel = {
        {"e.GoodsCode", "物料编号", 23, 0}, {"e.GoodsName", "物料名称", 21, 7}, {"d.GoodsCode", "产品编号", 23, 0}, {"d.GoodsName", "产品名称", 21, 7}};
    framework::registerLinePicker({.name = "frmSelectWWOrderMaterial", .caption = "选择委外订单物料", .dataNo = "SQLSelectWWOrderMaterial",
                                   .detailDataNo = "SQLSelectWWOrderMaterialDetail", .filterPanel = panel, .tickField = "SelectFlag"});
    // Has the caption, header query and filter panel of the picker above; the detail query is what
    // makes it list lines for a return.
    framework::registerLinePicker({.name = "frmSelectWWOrderReturn", .caption = "选择委外订单物料", .dataNo = "SQLSelectWWOrderMaterial",
                                   .detailDataNo = "SQLSelectWWOrderReturnDetail", .filterPanel = panel, .tickField = "SelectFlag"});
}

} // namespace outsourcing
