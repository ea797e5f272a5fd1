// The settlement options of the line-editing base: 清货 / 预付 / 货款结清
// (SettleTypeFlag) with the prepaid amount and the settlement account, or
// 结款 (CollateType); and the validation of an order settled by its type.

#include "framework/documents/RootOrderBill.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "framework/documents/RootOrderBillParts.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace framework {

using namespace billparts;

// Builds the footer inputs for one of two setups: three boxes with a prepaid amount, or the single
// 结款 box; both end with the settlement account. It must run before wireTags, which wires the
// tagged widgets only once.
void TfrmRootOrderBill::buildSettlementOptions()
{
    pnlBottom->show();
    auto* footer = qobject_cast<QBoxLayout*>(pnlBottom->layout());
    int at = 0;
    // Inserts from the front of the footer in order of the calls, ahead of whatever the layout
    // already holds. The layout of pnlBottom must be a box layout.
    const auto place = [&](QWidget* w) { footer->insertWidget(at++, w); };
    if (billSetup_.settlement == SettlementOptions::SettleType) {
        grbSelectType = new QGroupBox(pnlBottom);
        grbSelectType->setObjectName(QStringLiteral("grbSelectType"));
        auto* group = new QHBoxLayout(grbSelectType);
        group->setContentsMargins(6, 2, 6, 2);
        const auto box = [&](QCheckBox*& b, const char* name, const char* caption) {
            b = new QCheckBox(QString::fromUtf8(caption), grbSelectType);
            b->setObjectName(QString::fromLatin1(name));
            group->addWidget(b);
        };
        box(chkSelectStore, "chkSelectStore", "清货");
        box(chkSelectPay, "chkSelectPay", "");
        // The caption comes from the setup, as do the label of the amount and the message in
        // ValidateSettledOrder, so all three use the same word.
        chkSelectPay->setText(billSetup_.prepayment);
        box(chkSelectPayNStore, "chkSelectPayNStore", "货款结清");
        place(grbSelectType);
        lblPreAmount = new QLabel(billSetup_.prepayment + QStringLiteral("金额"), pnlBottom);
        lblPreAmount->setObjectName(QStringLiteral("lblPreAmount"));
        suidbPreAmount = new ui::DBEdit(pnlBottom);
        suidbPreAmount->setObjectName(QStringLiteral("suidbPreAmount"));
        suidbPreAmount->setDataField(dtsMain, QStringLiteral("PreAmount"));
        suidbPreAmount->setCaption(lblPreAmount->text());
        place(lblPreAmount);
        place(suidbPreAmount);
    } else {
        chkCollateMoney = new QCheckBox(QStringLiteral("结款"), pnlBottom);
        chkCollateMoney->setObjectName(QStringLiteral("chkCollateMoney"));
        place(chkCollateMoney);
    }
    lblRePayType = new QLabel(QStringLiteral("结算帐户"), pnlBottom);
    lblRePayType->setObjectName(QStringLiteral("lblRePayType"));
    suidbRePayType = new ui::DBEdit(pnlBottom);
    suidbRePayType->setObjectName(QStringLiteral("suidbRePayType"));
    suidbRePayType->setDataField(dtsMain, QStringLiteral("RePayName"));
    // Tag 4 is the RePayAccount row of the header pickers; edit and button share it so that the
    // button's search finds its text in this edit.
    suidbRePayType->setProperty("Tag", 4);
    btSelectRePay = pickerButton(pnlBottom, QStringLiteral("btSelectRePay"));
    btSelectRePay->setProperty("Tag", 4);
    place(lblRePayType);
    place(suidbRePayType);
    place(btSelectRePay);
    // The amount and account start disabled and are opened by the click methods once a choice
    // needs them. With the 结款 box there is no amount, hence the null test.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPreAmount, suidbPreAmount, lblRePayType, suidbRePayType, btSelectRePay})
        if (w)
            w->setEnabled(false);
}

// Finds by object name whichever of the two was built. The amount and account inputs are not
// touched, since they follow the ticked choice.
void TfrmRootOrderBill::enableSettlementControls(bool enabled)
{
    for (const char* name : {"grbSelectType", "chkCollateMoney"})
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name)))
            w->setEnabled(enabled);
}

// Checks in a fixed order and stops at the first refusal, so errorText holds one message at most:
// date rules, the caller's own check, partner, store, line rules, then amount and account. An
// empty errorText afterwards means the order passed.
void TfrmRootOrderBill::ValidateSettledOrder(db::DataSet& master, db::DataSet& lines, QString& errorText,
                                             const SettledOrderTexts& texts)
{
    const auto blank = [&](const QString& name) {
        const db::Field f = master.findField(name);
        return !f.isValid() || f.isNull() || f.asString().trimmed().isEmpty();
    };
    errorText.clear();
    const int settle = int(master.findField(qs("SettleTypeFlag")).asInteger());
    // texts.afterDate is optional and is called only if the date rules did not refuse.
    if (refuseByRules(master, lines, errorText, RuleGroup::OrderDate) || (texts.afterDate && texts.afterDate(errorText)))
        return;
    if (blank(texts.partnerField))
        return refuseInput(errorText, texts.noPartner, texts.partnerInput);
    // Flags 1 (清货) and 3 (货款结清) need a store; with 0 or 2 it may stay blank.
    if ((settle == 1 || settle == 3) && blank(qs("StoreNo")))
        return refuseInput(errorText, texts.noStore, qs("StoreName"));
    if (refuseByRules(master, lines, errorText, RuleGroup::Lines))
        return;
    if (settle == 2 && (!suidbPreAmount || suidbPreAmount->text().trimmed().isEmpty())) {
        refuseInput(errorText, texts.noPreAmount);
        // The prepaid amount is asked for with flag 2 only, the account with 2 and 3. An order
        // with flag 3, a store and no RePayType thus gets past the amount test and is refused for
        // the account.
        if (suidbRePayType)
            suidbRePayType->setFocus();
    } else if ((settle == 2 || settle == 3) && blank(qs("RePayType"))) {
        refuseInput(errorText, QStringLiteral("货款结清或") + billSetup_.prepayment + QStringLiteral("时,请选择结算帐户！ "));
        if (suidbRePayType)
            suidbRePayType->setFocus();
    }
}

// Shows the flag of the master in the boxes: 1 ticks 清货, 2 the prepayment, 3 货款结清, and anything
// else, or an invalid field, ticks none.
void TfrmRootOrderBill::SettleTypeChange(db::Field field)
{
    if (!grbSelectType)
        return;
    const qint64 flag = field.isValid() ? field.asInteger() : 0;
    // The ticks only mirror the data here, so the boxes' signals are held back while they are set.
    const QSignalBlocker a(chkSelectPayNStore), b(chkSelectPay), c(chkSelectStore);
    chkSelectPayNStore->setChecked(flag == 3);
    chkSelectPay->setChecked(flag == 2);
    chkSelectStore->setChecked(flag == 1);
}

// Asks for the right after the click, when the box has already changed. On refusal it flips the
// box back with its signals blocked, and the caller must stop before writing anything.
bool TfrmRootOrderBill::settleRight(QCheckBox* box, const char* right)
{
    if (common::HasRight(connection(), common::CurrentUserNo, ModuleNo, QString::fromLatin1(right)))
        return true;
    common::ShowInfo(QStringLiteral("对不起，你没有权限使用改功能!"));
    const QSignalBlocker quiet(box);
    box->setChecked(!box->isChecked());
    return false;
}

void TfrmRootOrderBill::setSettlementAccountEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblRePayType, suidbRePayType, btSelectRePay})
        if (w)
            w->setEnabled(enabled);
}

// Writes the choice into the master, or nothing if it has no SettleTypeFlag. The flag's own
// handler is detached meanwhile, because the boxes already show the new state.
void TfrmRootOrderBill::setSettleType(int flag)
{
    if (!hasField(*dtsMain, qs("SettleTypeFlag")))
        return;
    ui::beginEditing(*dtsMain);
    FieldHandlers::Detached quiet(*masterHandlers, {qs("SettleTypeFlag")});
    // Neither no choice nor 清货 uses a settlement account, so one left from an earlier choice is
    // removed. Flags 2 and 3 keep it.
    if (flag == 0 || flag == 1) {
        dtsMain->setIfPresent(qs("RePayType"), db::Value());
        dtsMain->setIfPresent(qs("RePayName"), db::Value());
    }
    dtsMain->setIfPresent(qs("SettleTypeFlag"), flag);
}

void TfrmRootOrderBill::SelectStoreClick()
{
    if (!settleRight(chkSelectStore, "bGoods"))
        return;
    // The three boxes exclude each other: each click method unticks the other two with their
    // signals blocked, then derives the flag from its own box.
    const QSignalBlocker a(chkSelectPay), b(chkSelectPayNStore);
    chkSelectPay->setChecked(false);
    chkSelectPayNStore->setChecked(false);
    if (chkSelectStore->isChecked()) {
        lblPreAmount->setEnabled(false);
        suidbPreAmount->clear();
        suidbPreAmount->setEnabled(false);
        setSettlementAccountEnabled(false);
        setSettleType(1);
    } else {
        // The other boxes have just been unticked, so unticking this one leaves no choice, which
        // is flag 0.
        setSettleType(0);
    }
}

void TfrmRootOrderBill::SelectPayClick()
{
    if (!settleRight(chkSelectPay, "bMoney"))
        return;
    const QSignalBlocker a(chkSelectStore), b(chkSelectPayNStore);
    chkSelectStore->setChecked(false);
    chkSelectPayNStore->setChecked(false);
    const bool on = chkSelectPay->isChecked();
    lblPreAmount->setEnabled(on);
    // The amount is cleared when ticking as well as when unticking, so each prepayment starts from
    // an empty input.
    suidbPreAmount->clear();
    suidbPreAmount->setEnabled(on);
    setSettlementAccountEnabled(on);
    setSettleType(on ? 2 : 0);
}

void TfrmRootOrderBill::SelectPayNStoreClick()
{
    if (!settleRight(chkSelectPayNStore, "bGoodsNMoney"))
        return;
    const QSignalBlocker a(chkSelectStore), b(chkSelectPay);
    chkSelectStore->setChecked(false);
    chkSelectPay->setChecked(false);
    const bool on = chkSelectPayNStore->isChecked();
    // Full settlement takes an account but no prepaid amount, so an amount entered for a
    // prepayment is dropped when this box is ticked.
    if (on) {
        lblPreAmount->setEnabled(false);
        suidbPreAmount->clear();
        suidbPreAmount->setEnabled(false);
    }
    setSettlementAccountEnabled(on);
    setSettleType(on ? 3 : 0);
}

void TfrmRootOrderBill::CollateMoneyClick()
{
    if (!chkCollateMoney)
        return;
    // The right matters only while the document can be saved. Otherwise the click changes no data,
    // as the test further down returns before the write.
    if (bSave->isEnabled()
        && !common::HasRight(connection(), common::CurrentUserNo, ModuleNo, QStringLiteral("bCollate"))) {
        common::ShowInfo(QStringLiteral("对不起，你没有权限使用改功能!"));
        const QSignalBlocker quiet(chkCollateMoney);
        chkCollateMoney->setChecked(!chkCollateMoney->isChecked());
        return;
    }
    const bool on = chkCollateMoney->isChecked();
    // The account inputs follow the box even when nothing is written to the master.
    setSettlementAccountEnabled(on);
    if (!hasField(*dtsMain, qs("CollateType")) || !bSave->isEnabled())
        return;
    ui::beginEditing(*dtsMain);
    if (on) {
        dtsMain->setIfPresent(qs("CollateType"), 1);
    } else {
        // Without 结款 there is no settlement account, so both its columns are emptied along with
        // setting CollateType to 0.
        dtsMain->setIfPresent(qs("RePayType"), db::Value());
        dtsMain->setIfPresent(qs("RePayName"), db::Value());
        dtsMain->setIfPresent(qs("CollateType"), 0);
    }
}

} // namespace framework
