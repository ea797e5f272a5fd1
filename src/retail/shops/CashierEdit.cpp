#include "retail/shops/CashierEdit.h"

#include "common/Messages.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QRadioButton>

namespace shops {

TfrmCashierEdit::TfrmCashierEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmCashierEdit"), owner)
{
    setWindowTitle(QStringLiteral("收银员资料编辑"));
    edtCashierCode = addEdit(QStringLiteral("收银员代码"), QStringLiteral("CashierCode"), "edtCashierCode");
    edtCashierName = addEdit(QStringLiteral("收银员名称"), QStringLiteral("CashierName"), "edtCashierName");
    cbxShop = new masterdata::RecordChoice(QStringLiteral("Select ShopNo,ShopNAme From QTShop"));
    cbxShop->setObjectName(QStringLiteral("cbxShop"));
    cbxShop->setDataField(dtsBaseInfo, QStringLiteral("ShopNo"));
    addInput(QStringLiteral("所属零售店"), cbxShop);
    edtPassword = addEdit(QStringLiteral("收银员密码"), QStringLiteral("Password"), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    auto* basis = new QWidget;
    rbGross = new QRadioButton(QStringLiteral("毛销售额"), basis);
    rbGross->setObjectName(QStringLiteral("rbGross"));
    rbNet = new QRadioButton(QStringLiteral("净销售额"), basis);
    rbNet->setObjectName(QStringLiteral("rbNet"));
    auto* basisLayout = new QHBoxLayout(basis);
    basisLayout->setContentsMargins(0, 0, 0, 0);
    basisLayout->addWidget(rbGross);
    basisLayout->addWidget(rbNet);
    basisLayout->addStretch(1);
    addInput(QStringLiteral("奖金 依据"), basis);
    edtPremiumRate = addEdit(QStringLiteral("奖金率(%)"), QStringLiteral("PremiumRate"), "edtPremiumRate");
    auto writeBasis = [this](bool) {
        if (!dtsBaseInfo->isOpen() || EditMode == ViewMode)
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("PremiumType")).setAsInteger(rbNet->isChecked() ? 1 : 0);
    };
    connect(rbGross, &QRadioButton::clicked, this, writeBasis);
    connect(rbNet, &QRadioButton::clicked, this, writeBasis);
}

void TfrmCashierEdit::InitForm()
{
    TfrmRootSet::InitForm();
    cbxShop->reload();
    cbxShop->setEnabled(EditMode != ViewMode);
    const bool net = fieldText(QStringLiteral("PremiumType")) == QLatin1String("1");
    (net ? rbNet : rbGross)->setChecked(true);
    rbGross->setEnabled(EditMode != ViewMode);
    rbNet->setEnabled(EditMode != ViewMode);
}

void TfrmCashierEdit::AfterNewRecord()
{
    cbxShop->reload();
}

bool TfrmCashierEdit::CheckInputs()
{
    auto refuse = [](const QString& text, QWidget* input) {
        common::ShowInfo(text);
        input->setFocus();
        return false;
    };
    if (fieldText(QStringLiteral("CashierCode")).isEmpty())
        return refuse(QStringLiteral("收银员代码不能为空!"), edtCashierCode);
    if (fieldText(QStringLiteral("CashierName")).isEmpty())
        return refuse(QStringLiteral("收银员名称不能为空!"), edtCashierName);
    if (fieldText(QStringLiteral("Password")).isEmpty())
        return refuse(QStringLiteral("密码不能为空!"), edtPassword);
    if (fieldText(QStringLiteral("ShopNo")).isEmpty())
        return refuse(QStringLiteral("零售店不能为空!"), cbxShop);
    return true;
}

void TfrmCashierEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    db::Field basis = dtsBaseInfo->fieldByName(QStringLiteral("PremiumType"));
    if (basis.isNull())
        basis.setAsInteger(rbNet->isChecked() ? 1 : 0);
}

} // namespace shops
