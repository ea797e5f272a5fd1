/*
 * Sets the shared partner editor up for suppliers. The constructor hands TfrmPartnerEdit the
 * supplier's columns and captions, and CreateTypeDialog gives it the category dialog to open.
 */
#include "masterdata/partners/SupplierEdit.h"

#include "masterdata/basefamily/CategoryDialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace partners {

// Designated initializers must follow the order in which PartnerColumns declares its fields, so a
// new field goes in at the same place in both.
TfrmSupplierEdit::TfrmSupplierEdit(QWidget* owner)
    : TfrmPartnerEdit(QStringLiteral("frmSupplierEdit"), QStringLiteral("供应商资料编辑"),
                      {.codeField = QStringLiteral("SupplierCode"),
                       .nameField = QStringLiteral("SupplierName"),
                       .codeCaption = QStringLiteral("供应商编号"),
                       .nameCaption = QStringLiteral("供应商名称"),
                       .typeField = QStringLiteral("SupplierTypeNo"),
                       .typeNameField = QStringLiteral("SupplierTypeName"),
                       .balanceField = QStringLiteral("NeedPay"),
                       .dayMaxField = QStringLiteral("PDayMax"),
                       .amountMaxField = QStringLiteral("PAmountMax"),
                       .countField = QStringLiteral("BuyCount"),
                       .amountField = QStringLiteral("BuyAmount"),
                       .countCaption = QStringLiteral("采购总次数"),
                       .amountCaption = QStringLiteral("采购总金额"),
                       .preAmountCaption = QStringLiteral("期初应付"),
                       .priceLevelCaption = QStringLiteral("进价级别"),
                       .priceLevelItem = QStringLiteral("进价级别"),
                       .sendAddressCaption = QStringLiteral("收货地址")},
                      owner)
{
    // The salesman box takes Enter as a click on its button.
    edtEmployee->setReadOnly(false);
    // Enter goes through the button's click, so typing and clicking share one path, and a disabled
    // button ignores both.
    connect(edtEmployee, &QLineEdit::returnPressed, btnEmployee, &QPushButton::click);
}

forms::TfrmTypeBase* TfrmSupplierEdit::CreateTypeDialog()
{
    // Each call makes a new dialog, which the caller owns. The qualifier picks basefamily's class,
    // as partners declares one of the same name.
    return new basefamily::TfrmSupplierType(this);
}

} // namespace partners
