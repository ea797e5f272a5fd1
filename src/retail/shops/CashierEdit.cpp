/*
 * Edits a cashier together with the till rights, which are rows of QTCashierRight rather than
 * fields of the record. The tick boxes hold those rights between LoadRights and SaveRights, and
 * the place of a box in rightBoxes gives its number. SaveRecord writes the record and the rights
 * in one transaction. The premium basis sits in two radio buttons that InitForm sets from
 * PremiumType; a click writes it back, and FillDefaults covers a basis that is still null.
 */
#include "retail/shops/CashierEdit.h"

#include "common/Messages.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace shops {

namespace {

// The till rights by number: the box's name and caption.
struct TillRight {
    const char* box;
    const char* caption;
};
// The position is the stored RightID, counted from 1: suichkDiscount is the eighth entry and so
// right 8. Inserting or reordering entries would give the rights already stored another meaning,
// while a new one at the end leaves them intact.
constexpr TillRight tillRights[] = {
    {"suichkCurrClass", "前台当班"},    {"suichkChangeClass", "前台交班"}, {"suichkSale", "前台销售"},
    {"siuchkQrySale", "零售查询"},      {"suiChkChangePWd", "修改密码"},   {"suichkSysSet", "参数设置"},
    {"suichkQryGoods", "浏览商品"},     {"suichkDiscount", "打折"},        {"suichkChangePrice", "改售价"},
    {"suichkReturn", "退货"},           {"suichkGive", "赠送"},            {"suichkAdd", "充减积分"},
    {"suichkOpenBox", "取钱箱款"},      {"suichkQryVIPCards", "浏览会员资料"}, {"suichkAdjustAmount", "抹零"},
    {"suiChkADDAmount", "储值卡冲值"},  {"suiChkChangeCardPsw", "修改卡密码"},
};

} // namespace

TfrmCashierEdit::TfrmCashierEdit(QWidget* owner) : TfrmRetailEdit(QStringLiteral("frmCashierEdit"), owner)
{
    setWindowTitle(QStringLiteral("收银员资料编辑"));
    edtCashierCode = addEdit(QStringLiteral("收银员代码"), QStringLiteral("CashierCode"), "edtCashierCode");
    edtCashierName = addEdit(QStringLiteral("收银员名称"), QStringLiteral("CashierName"), "edtCashierName");
    cbxShop = new masterdata::RecordChoice(QStringLiteral("Select ShopNo,ShopNAme From QTShop"));
    cbxShop->setObjectName(QStringLiteral("cbxShop"));
    cbxShop->setDataField(dtsBaseInfo, QStringLiteral("ShopNo"));
    addInput(QStringLiteral("所属零售店"), withAddButton(cbxShop, btShopName, "btShopName", {"TfrmShopInfoEdit", "QTShop", "ShopNo", "SQLShopInfo"}));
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
    // clicked, unlike toggled, is not emitted by setChecked, so InitForm can show the basis
    // without this slot putting the record into editing.
    connect(rbGross, &QRadioButton::clicked, this, writeBasis);
    connect(rbNet, &QRadioButton::clicked, this, writeBasis);

    gbRights = new QGroupBox(QStringLiteral("收银员权限设置"), pnlBody);
    gbRights->setObjectName(QStringLiteral("gbRights"));
    auto* rightsLayout = new QGridLayout(gbRights);
    int place = 0;
    for (const TillRight& right : tillRights) {
        auto* box = new QCheckBox(QString::fromUtf8(right.caption), gbRights);
        box->setObjectName(QString::fromLatin1(right.box));
        // Three boxes to a row: place 7 goes to row 2, column 1.
        rightsLayout->addWidget(box, place / 3, place % 3);
        rightBoxes.push_back(box);
        ++place;
    }
    btSelectAll = new QPushButton(QStringLiteral("全选"), gbRights);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    btClearAll = new QPushButton(QStringLiteral("全清"), gbRights);
    btClearAll->setObjectName(QStringLiteral("btClearAll"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btSelectAll);
    buttons->addWidget(btClearAll);
    // Rounds up to the first row below the boxes: 17 of them fill rows 0 to 5, and (17 + 2) / 3 =
    // 6.
    rightsLayout->addLayout(buttons, (place + 2) / 3, 0, 1, 3);
    bodyLayout->addWidget(gbRights, bodyLayout->rowCount(), 0, 1, 2);
    connect(btSelectAll, &QPushButton::clicked, this, [this] { SetAllRights(true); });
    connect(btClearAll, &QPushButton::clicked, this, [this] { SetAllRights(false); });
}

void TfrmCashierEdit::SetAllRights(bool value)
{
    // InitForm disables the boxes in view mode but not these two buttons, and setChecked works on
    // disabled boxes too, so this test keeps the shown rights as they were loaded.
    if (EditMode == ViewMode)
        return;
    for (QCheckBox* box : rightBoxes)
        box->setChecked(value);
}

std::vector<int> TfrmCashierEdit::TickedRights() const
{
    std::vector<int> ticked;
    for (std::size_t i = 0; i < rightBoxes.size(); ++i)
        if (rightBoxes[i]->isChecked())
            ticked.push_back(int(i) + 1);
    return ticked;
}

void TfrmCashierEdit::LoadRights()
{
    // Cleared first, because the query below ticks boxes and never unticks one; a new cashier has
    // no rows to read and keeps them all empty.
    for (QCheckBox* box : rightBoxes)
        box->setChecked(false);
    if (EditMode == AddMode || KeyValue.isEmpty())
        return;
    db::Parameters params;
    params.set(QStringLiteral("CashierNo"), KeyValue);
    db::forEachRow(connection(), QStringLiteral("Select RightID From QTCashierRight Where CashierNo=:CashierNo"),
                   [&](const db::Row& row) {
                       const std::int64_t right = row.toInt(0);
                       // A number without a box is passed over, which keeps the index within
                       // rightBoxes.
                       if (right >= 1 && right <= std::int64_t(rightBoxes.size()))
                           rightBoxes[std::size_t(right - 1)]->setChecked(true);
                   },
                   &params);
}

void TfrmCashierEdit::SaveRights()
{
    db::Parameters params;
    params.set(QStringLiteral("CashierNo"), fieldText(QStringLiteral("CashierNo")));
    // The whole set is replaced: with 1 and 3 stored and 1 and 8 ticked, both rows go and 1 and 8
    // are inserted. This needs the transaction of SaveRecord around it, or a failed insert could
    // leave the cashier with fewer rights than before.
    connection().execute(QStringLiteral("Delete From QTCashierRight Where CashierNo=:CashierNo"), &params);
    const std::vector<int> ticked = TickedRights();
    params.set(QStringLiteral("RightID"), 0);
    std::size_t next = 0;
    connection().executeEach(QStringLiteral("Insert Into QTCashierRight(CashierNo,RightID) Values(:CashierNo,:RightID)"),
                             params, [&] {
                                 // Each call supplies the next number and false ends the run; with
                                 // nothing ticked the first call already ends it, and no row is
                                 // inserted.
                                 if (next == ticked.size())
                                     return false;
                                 params.set(QStringLiteral("RightID"), ticked[next++]);
                                 return true;
                             });
}

void TfrmCashierEdit::SaveRecord()
{
    RunInTransaction([this] {
        TfrmRootSet::SaveRecord();
        SaveRights();
    });
}

void TfrmCashierEdit::InitForm()
{
    TfrmRootSet::InitForm();
    cbxShop->reload();
    cbxShop->setEnabled(EditMode != ViewMode);
    // Anything but 1, an empty field included, shows as the gross basis.
    const bool net = fieldText(QStringLiteral("PremiumType")) == QLatin1String("1");
    (net ? rbNet : rbGross)->setChecked(true);
    rbGross->setEnabled(EditMode != ViewMode);
    rbNet->setEnabled(EditMode != ViewMode);
    LoadRights();
    for (QCheckBox* box : rightBoxes)
        box->setEnabled(EditMode != ViewMode);
}

void TfrmCashierEdit::AfterNewRecord()
{
    // Rights ticked for the previous cashier must not pass to the next one.
    for (QCheckBox* box : rightBoxes)
        box->setChecked(false);
    cbxShop->reload();
}

bool TfrmCashierEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("CashierCode")).isEmpty())
        return Refuse(QStringLiteral("收银员代码不能为空!"), edtCashierCode);
    if (fieldText(QStringLiteral("CashierName")).isEmpty())
        return Refuse(QStringLiteral("收银员名称不能为空!"), edtCashierName);
    if (fieldText(QStringLiteral("Password")).isEmpty())
        return Refuse(QStringLiteral("密码不能为空!"), edtPassword);
    if (fieldText(QStringLiteral("ShopNo")).isEmpty())
        return Refuse(QStringLiteral("零售店不能为空!"), cbxShop);
    return true;
}

void TfrmCashierEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    db::Field basis = dtsBaseInfo->fieldByName(QStringLiteral("PremiumType"));
    // A basis already in the record stays; null takes the one the buttons show, 0 for gross, so
    // the record holds what the operator saw.
    if (basis.isNull())
        basis.setAsInteger(rbNet->isChecked() ? 1 : 0);
}

} // namespace shops
