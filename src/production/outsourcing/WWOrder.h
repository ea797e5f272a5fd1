#pragma once
// TfrmWWOrder, the outsourcing order 委外订单: products a processor makes
// from material the company supplies. Every save explodes each line through
// the product's approved bill of materials into the order's material list
// (WWOrderMaterial), numbered over the whole order under AutoOrderNo
// (order-line-row). The audit books the MRP outsourcing suggestions the lines
// came from, pays the prepayment (预付, SettleTypeFlag 2) with a generated,
// audited payment, and reserves the products' expected receipt and the
// materials' expected issue in the order's store; the un-audit takes all of
// it back once nothing downstream has moved the order.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrderBill.h"

#include <QPointer>

namespace outsourcing {

// What the audited order reserves by its rule (what its lines and material
// rows still lack), added to (inOutFlag 0) or taken off (1) its store's figures.
void ReserveMaterials(db::Connection& connection, const QString& orderNo, int inOutFlag);

class WWOrderPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    // Refused while issues stand against its material rows.
    QString deleteRefusal(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    // Received or issued, told before the audit state; then the inspection.
    QString unauditRefusalFirst(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

framework::BillSetup wwOrderSetup();

class TfrmWWOrder : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmWWOrder();

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    void SetEditMode(int mode) override;
    void dtsMainAfterOpen() override;
    // The red reversal does nothing to an order.
    void bRedExecute() override;
    // 选单: lines from the ticked outsourcing suggestions of an approved run.
    void suitbCheckClick();
    // Appends the suggestions not on the order yet; one it holds is refused by name.
    void FillFromMrpLines(const QString& runNo, db::DataSet& chosen);
    // 物料子件: the material list of the current line (one window at a time).
    void btBBClick();

private:
    void enableMaterialList();
    QPointer<QWidget> materialList_;
};

void registerWWOrder();

} // namespace outsourcing
