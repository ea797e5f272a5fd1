#include "masterdata/lookups/BasePickers.h"

#include "masterdata/lookups/CardsInfoEdit.h"
#include "masterdata/lookups/CashierEdit.h"
#include "masterdata/lookups/ShopInfoEdit.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/SupplierEdit.h"

#include <QPushButton>
#include <QTreeWidget>

namespace masterdata {

namespace {

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// caption, template, key / code / name, category table: id, code, name, tree caption, rights module, editor template
const PickerSettings ClientSettings{"选择客户", "SQLSelectClient", "ClientNo", "ClientCode", "ClientName",
                                   "JBClientType", "TypeNo", "TypeCode", "TypeName", "客户类别",
                                   "frmClientInfo", "SQLClient"};
const PickerSettings SupplierSettings{"选择供应商", "SQLSelectSupplier", "SupplierNo", "SupplierCode", "SupplierName",
                                     "JBSupplierType", "SupplierTypeNo", "SupplierTypeCode", "SupplierTypeName", "供应商类别",
                                     "frmSupplierInfo", "SQLSupplier"};
const PickerSettings RePaySettings{"选择结算帐户", "SQLSelectRePay", "AccSubjectNo", "AccSubjectCode", "AccSubjectName",
                                  "", "", "", "", "", "frmRePayTypeInfo", ""};
const PickerSettings StoreSettings{"选择仓库", "SQLSelectStore", "StoreNo", "StoreCode", "StoreName",
                                  "", "", "", "", "", "frmStoreInfo", ""};
const PickerSettings ShopSettings{"选择零售店", "SQLSelectQTShop", "ShopNo", "ShopCode", "ShopNAme",
                                 "", "", "", "", "", "frmShopInfo", ""};
const PickerSettings CashierSettings{"选择收银员", "SQLSelectCashier", "CashierNo", "CashierCode", "CashierName",
                                    "", "", "", "", "", "frmCashierInfo", ""};
const PickerSettings WCenterSettings{"选择工作中心", "SQLSelectWCenter", "WCenterNo", "WCenterCode", "WCenterName",
                                    "", "", "", "", "", "frmWCenter", ""};
const PickerSettings ProcessSettings{"选择工序", "SQLSelectProcess", "ProcessNo", "ProcessCode", "ProcessName",
                                    "", "", "", "", "", "frmProcess", ""};
const PickerSettings CardsSettings{"选择会员卡/储值卡", "SQLSelectCards", "CardNo", "CardsCode", "HolderNAme",
                                  "", "", "", "", "", "frmCardsInfo", ""};
const PickerSettings TableNameSettings{"选择表单名", "SQLSelectTableName", "BillName", "BillName", "Memo",
                                      "", "", "", "", "", "", ""};

} // namespace

const PickerSettings EmployeePickerSettings{"选择员工", "SQLSelectEmployee", "EmployeeNo", "EmployeeCode", "EmployeeName",
                                           "JBDepartMent", "DepartmentNo", "DepartmentCode", "DepartmentName", "部门类别",
                                           "frmEmployeeInfo", ""};
const PickerSettings ExpensePickerSettings{"选择费用/收入项目", "SQLSelectExpense", "ExpenseNo", "ExpenseCode", "ExpenseName",
                                          "JBExpenseType", "TypeNo", "TypeCode", "TypeName", "项目类别",
                                          "frmExpenseInfo", ""};
const PickerSettings GoodsPickerSettings{"选择商品", "SQLSelectGoods", "GoodsNo", "GoodsCode", "GoodsName",
                                        "JBGoodsType", "GoodsTypeNo", "GoodsTypeCode", "GoodsTypeName", "商品类别",
                                        "frmGoodsInfo", "SQLGoods"};

void ApplyPickerSettings(forms::TfrmSelect& picker, const PickerSettings& s)
{
    picker.setWindowTitle(text(s.caption));
    picker.DataNo = text(s.dataNo);
    picker.KeyField = text(s.keyField);
    picker.CodeField = text(s.codeField);
    picker.NameField = text(s.nameField);
    picker.TypeTable = text(s.typeTable);
    picker.TypeIdField = text(s.typeIdField);
    picker.TypeCodeField = text(s.typeCodeField);
    picker.TypeNameField = text(s.typeNameField);
    picker.TypeParentField = picker.TypeTable.isEmpty() ? QString() : QStringLiteral("ParentNo");
    picker.TypeTreeCaption = text(s.treeCaption);
    picker.EditModuleNo = text(s.editModuleNo);
    picker.EditDataNo = text(s.editDataNo);
}

TfrmSelectEmployee::TfrmSelectEmployee(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectEmployee"), owner)
{
    ApplyPickerSettings(*this, EmployeePickerSettings);
}

TfrmSelectClient::TfrmSelectClient(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectClient"), owner)
{
    ApplyPickerSettings(*this, ClientSettings);
    EditForm = new partners::TfrmClientEdit(this);
    btnEdit->setVisible(false);
}

TfrmSelectSupplier::TfrmSelectSupplier(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectSupplier"), owner)
{
    ApplyPickerSettings(*this, SupplierSettings);
    EditForm = new partners::TfrmSupplierEdit(this);
}

TfrmSelectRePay::TfrmSelectRePay(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectRePay"), owner)
{
    ApplyPickerSettings(*this, RePaySettings);
}

TfrmSelectStore::TfrmSelectStore(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectStore"), owner)
{
    ApplyPickerSettings(*this, StoreSettings);
}

TfrmSelectGoodsOne::TfrmSelectGoodsOne(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectGoodsOne"), owner)
{
    ApplyPickerSettings(*this, GoodsPickerSettings);
    EditModuleNo.clear();
}

TfrmSelectQTShop::TfrmSelectQTShop(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectQTShop"), owner)
{
    ApplyPickerSettings(*this, ShopSettings);
    EditForm = new TfrmShopInfoEdit(this);
}

TfrmSelectCashier::TfrmSelectCashier(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectCashier"), owner)
{
    ApplyPickerSettings(*this, CashierSettings);
    EditForm = new TfrmCashierEdit(this);
}

TfrmSelectWCenter::TfrmSelectWCenter(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectWCenter"), owner)
{
    ApplyPickerSettings(*this, WCenterSettings);
}

TfrmSelectProcess::TfrmSelectProcess(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectProcess"), owner)
{
    ApplyPickerSettings(*this, ProcessSettings);
}

TfrmSelectCards::TfrmSelectCards(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectCards"), owner)
{
    ApplyPickerSettings(*this, CardsSettings);
    EditForm = new TfrmCardsInfoEdit(this);
}

TfrmSelectTableName::TfrmSelectTableName(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectTableName"), owner)
{
    ApplyPickerSettings(*this, TableNameSettings);
    btnAdd->setVisible(false);
    btnEdit->setVisible(false);
    tvType->setVisible(true);
}

} // namespace masterdata
