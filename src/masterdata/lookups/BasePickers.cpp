/*
 * Builds one table of picker rows on first use and finds rows in it by form name. Each constructor
 * at the end fetches its row and hands it to the shared TfrmSelect, so the pickers differ by data
 * and hardly by code. Two of the rows are copies of the employee and goods rows under other form
 * names, with a few fields changed. Once built the table is not modified, so references to its
 * rows stay valid for as long as the static table lives.
 */
#include "masterdata/lookups/BasePickers.h"

#include <QPushButton>
#include <QTreeWidget>
#include <stdexcept>

namespace masterdata {

namespace {

// Kept as a named constant because it serves twice: as the row of frmSelectEmployee and as the
// source of the frmselectMutilEmploy copy. Designated initializers must follow the member order of
// PickerSetup, and a member left out, such as editDataNo here, takes its default.
const forms::PickerSetup EmployeePicker{
    .formName = "frmSelectEmployee", .caption = "选择员工", .dataNo = "SQLSelectEmployee", .keyField = "EmployeeNo",
    .codeField = "EmployeeCode", .nameField = "EmployeeName", .typeTable = "JBDepartMent",
    .typeIdField = "DepartmentNo", .typeCodeField = "DepartmentCode", .typeNameField = "DepartmentName",
    .treeCaption = "部门类别", .editModuleNo = "frmEmployeeInfo", .editorClass = "TfrmEmployeeEdit"};

// Also the source of the frmSelectGoodsOne row, so a change to a column, the template or the
// category tree here reaches both goods pickers.
const forms::PickerSetup GoodsPicker{
    .formName = "frmSelectGoods", .caption = "选择商品", .dataNo = "SQLSelectGoods", .keyField = "GoodsNo",
    .codeField = "GoodsCode", .nameField = "GoodsName", .typeTable = "JBGoodsType", .typeIdField = "GoodsTypeNo",
    .typeCodeField = "GoodsTypeCode", .typeNameField = "GoodsTypeName", .treeCaption = "商品类别",
    .editModuleNo = "frmGoodsInfo", .editDataNo = "SQLGoods", .editorClass = "TfrmGoodsEdit"};

// The same list as another row under its own name.
forms::PickerSetup renamed(forms::PickerSetup setup, const char* formName)
{
    // The row came in by value, so the constant it was copied from keeps its own name; the other
    // fields carry over until the caller overwrites them.
    setup.formName = formName;
    return setup;
}

// The lambda runs once, at the first call, and later calls return the same vector. Form names have
// to stay unique, since PickerSetupOf stops at the first match and would never reach a second row
// of the same name. A new picker needs a row here before its constructor can find one.
const std::vector<forms::PickerSetup>& pickerSetups()
{
    static const std::vector<forms::PickerSetup> table = [] {
        std::vector<forms::PickerSetup> rows = {
            EmployeePicker,
            {.formName = "frmSelectClient", .caption = "选择客户", .dataNo = "SQLSelectClient", .keyField = "ClientNo",
             .codeField = "ClientCode", .nameField = "ClientName", .typeTable = "JBClientType", .typeIdField = "TypeNo",
             .typeCodeField = "TypeCode", .typeNameField = "TypeName", .treeCaption = "客户类别",
             .editModuleNo = "frmClientInfo", .editDataNo = "SQLClient", .editorClass = "TfrmClientEdit",
             .showsEdit = false},
            {.formName = "frmSelectSupplier", .caption = "选择供应商", .dataNo = "SQLSelectSupplier",
             .keyField = "SupplierNo", .codeField = "SupplierCode", .nameField = "SupplierName",
             .typeTable = "JBSupplierType", .typeIdField = "SupplierTypeNo", .typeCodeField = "SupplierTypeCode",
             .typeNameField = "SupplierTypeName", .treeCaption = "供应商类别", .editModuleNo = "frmSupplierInfo",
             .editDataNo = "SQLSupplier", .editorClass = "TfrmSupplierEdit"},
            {.formName = "frmSelectRePay", .caption = "选择结算帐户", .dataNo = "SQLSelectRePay",
             .keyField = "AccSubjectNo", .codeField = "AccSubjectCode", .nameField = "AccSubjectName",
             .editModuleNo = "frmRePayTypeInfo", .editorClass = "TfrmRePayEdit"},
            {.formName = "frmSelectStore", .caption = "选择仓库", .dataNo = "SQLSelectStore", .keyField = "StoreNo",
             .codeField = "StoreCode", .nameField = "StoreName", .editModuleNo = "frmStoreInfo",
             .editorClass = "TfrmStoreEdit"},
            {.formName = "frmSelectQTShop", .caption = "选择零售店", .dataNo = "SQLSelectQTShop", .keyField = "ShopNo",
             .codeField = "ShopCode", .nameField = "ShopNAme", .editModuleNo = "frmShopInfo",
             .editorClass = "TfrmShopInfoEdit"},
            {.formName = "frmSelectCashier", .caption = "选择收银员", .dataNo = "SQLSelectCashier",
             .keyField = "CashierNo", .codeField = "CashierCode", .nameField = "CashierName",
             .editModuleNo = "frmCashierInfo", .editorClass = "TfrmCashierEdit"},
            {.formName = "frmSelectWCenter", .caption = "选择工作中心", .dataNo = "SQLSelectWCenter",
             .keyField = "WCenterNo", .codeField = "WCenterCode", .nameField = "WCenterName",
             .editModuleNo = "frmWCenter", .editorClass = "TfrmWCenterEdit"},
            {.formName = "frmSelectProcess", .caption = "选择工序", .dataNo = "SQLSelectProcess",
             .keyField = "ProcessNo", .codeField = "ProcessCode", .nameField = "ProcessName",
             .editModuleNo = "frmProcess", .editorClass = "TfrmProcessEdit"},
            {.formName = "frmSelectCards", .caption = "选择会员卡/储值卡", .dataNo = "SQLSelectCards",
             .keyField = "CardNo", .codeField = "CardsCode", .nameField = "HolderNAme", .editModuleNo = "frmCardsInfo",
             .editorClass = "TfrmCardsInfoEdit"},
            // Document types: no buttons, the tree panel empty.
            {.formName = "frmSelectTableName", .caption = "选择表单名", .dataNo = "SQLSelectTableName",
             .keyField = "BillName", .codeField = "BillName", .nameField = "Memo", .showsAdd = false,
             .showsEdit = false},
            {.formName = "frmSelectExpense", .caption = "选择费用/收入项目", .dataNo = "SQLSelectExpense",
             .keyField = "ExpenseNo", .codeField = "ExpenseCode", .nameField = "ExpenseName",
             .typeTable = "JBExpenseType", .typeIdField = "TypeNo", .typeCodeField = "TypeCode",
             .typeNameField = "TypeName", .treeCaption = "项目类别", .editModuleNo = "frmExpenseInfo",
             .editorClass = "TfrmExepenseEdit"},
            GoodsPicker,
        };
        // Single goods: no editor, no rights module.
        forms::PickerSetup one = renamed(GoodsPicker, "frmSelectGoodsOne");
        // The copy starts with the editor and rights module of GoodsPicker, so both have to be
        // overwritten explicitly. The fields not touched here, dataNo and editDataNo among them,
        // stay as in the goods row.
        one.editModuleNo = "";
        one.editorClass = "";
        rows.push_back(one);
        // Employees marked or by whole department.
        forms::PickerSetup marked = renamed(EmployeePicker, "frmselectMutilEmploy");
        // Apart from the form name, the tree caption is the one field that differs from the
        // employee row. Callers must ask for this row with exactly this spelling, small "s"
        // included.
        marked.treeCaption = "部门";
        rows.push_back(marked);
        return rows;
    }();
    return table;
}

} // namespace

// Gives read access to the whole table, including the rows that no constructor below asks for; the
// order is that of the initializer, followed by the two derived rows.
const std::vector<forms::PickerSetup>& PickerSetups()
{
    return pickerSetups();
}

// Scans the rows in order and compares with case: "frmSelectStore" finds the store row,
// "frmselectstore" throws std::invalid_argument. The result refers into the static table, so
// callers may keep the reference and must not expect a private copy.
const forms::PickerSetup& PickerSetupOf(const QString& formName)
{
    for (const forms::PickerSetup& setup : pickerSetups())
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no picker " + formName.toStdString());
}

// The row is looked up while the base class is being initialized. A form name without a row
// therefore shows up at run time, as an exception that leaves the constructor, and not at compile
// time; the same holds for the constructors below.
TfrmSelectEmployee::TfrmSelectEmployee(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectEmployee")), owner) {}
TfrmSelectClient::TfrmSelectClient(QWidget* owner) : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectClient")), owner) {}
TfrmSelectSupplier::TfrmSelectSupplier(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectSupplier")), owner) {}
// This row names no category table or type columns, and neither do those of the store, shop,
// cashier, work center, process, card and document type pickers.
TfrmSelectRePay::TfrmSelectRePay(QWidget* owner) : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectRePay")), owner) {}
TfrmSelectStore::TfrmSelectStore(QWidget* owner) : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectStore")), owner) {}
// Uses the derived goods row, so the list is that of GoodsPicker while the editor and module
// fields are overwritten.
TfrmSelectGoodsOne::TfrmSelectGoodsOne(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectGoodsOne")), owner) {}
TfrmSelectQTShop::TfrmSelectQTShop(QWidget* owner) : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectQTShop")), owner) {}
TfrmSelectCashier::TfrmSelectCashier(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectCashier")), owner) {}
TfrmSelectWCenter::TfrmSelectWCenter(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectWCenter")), owner) {}
TfrmSelectProcess::TfrmSelectProcess(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectProcess")), owner) {}
TfrmSelectCards::TfrmSelectCards(QWidget* owner) : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectCards")), owner) {}

TfrmSelectTableName::TfrmSelectTableName(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectTableName")), owner)
{
    // Runs after the base constructor and so overrides whatever visibility that gave the tree. The
    // row names no typeTable for the tree to be filled from.
    tvType->setVisible(true);
}

} // namespace masterdata
