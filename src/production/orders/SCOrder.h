#pragma once
// TfrmSCOrder, the production order 生产订单: self-made products to make in
// a department between planned dates. Every save explodes each line through
// the product's approved bill of materials into its material rows
// (SCOrderMaterial) and its routing steps (SCOrderProcess), both numbered
// over the whole order under the line key AutoOrderNo (order-line-row); a
// save again keeps the rows material was issued against and the steps the
// shop floor moved, with what they hold. While audited the order reserves in the header store what it still
// lacks (its reservation rule); the audit books the ordered quantities on the plan
// lines the order came from; the un-audit is refused once any shop-floor
// document has moved the order.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrderBill.h"
#include "framework/posting/Posting.h"

#include <QPointer>

namespace ui {
class DBLookupCombo;
}

namespace orders {

// A material row an issue stands against, and a routing step the shop floor
// moved (dispatched, received, handed on, reported): conditions on the row.
// A save keeps such rows, with their numbers and what they hold.
extern const QString MaterialWorked;
extern const QString StepWorked;
// The material and process rows of every line of the stored order, built
// afresh from the approved bills of materials; the worked rows stay (matched
// by order line and goods or step), with their progress, and a save that
// would drop one is refused.
void ExplodeOrder(db::Connection& connection, const QString& orderNo);
// The components of every line of an order (lineTable: OrderNo, SerialNo,
// GoodsNo, Quantity) through the product's approved bill into the order's
// material rows (materialTable), built afresh and numbered over the whole
// order; the production order and the outsourcing order share it. Over
// issue or receipt off, a save that would leave a row below what was issued
// against it, or a line below what was received, is refused.
void ExplodeMaterials(db::Connection& connection, const QString& orderNo, const QString& lineTable,
                      const QString& materialTable);
// Why an order whose rows documents worked against may not be deleted
// (processTable empty: it has no steps); empty: it may.
QString WorkedRowsRefusal(db::Connection& connection, const QString& orderNo, const QString& materialTable,
                          const QString& processTable = {});
// The header's inspection mark (QtyCheckFlag): 1 when a line is inspected.
void UpdateQtyCheckFlag(db::Connection& connection, const QString& orderNo, const QString& headerTable,
                        const QString& lineTable);
// The key of a material or process row: order number-line-row.
QString AutoOrderNo(const QString& orderNo, int lineSerialNo, int rowSerialNo);
// What an audited order reserves in its store (framework/posting/Reservations.h): the
// expected receipt of what its lines still lack (Quantity - InStoreQty) and
// the expected issue of what its material rows still lack (Quantity -
// TakeQty), while not finished (IsFinish); the production and the
// outsourcing order register it.
void RegisterOrderReservations(const QString& orderTable, const QString& lineTable, const QString& materialTable);
// The order's reservation, as if audited, posted (sign 1) or taken off (-1).
void PostOrderReservation(db::Connection& connection, const QString& orderTable, const QString& orderNo, int sign);
// What the audited production order reserves, added to (inOutFlag 0) or
// taken off (1) its store's figures.
void ReserveOrderMaterial(db::Connection& connection, const QString& orderNo, int inOutFlag);

class SCOrderPostings : public framework::DocumentPostings {
public:
    // The lines' inspection marks and the explosion.
    void saved(db::Connection& connection, const QString& orderNo) override;
    // The material and process rows go with the order, but for those worked
    // against, which the save that follows keeps.
    void deleting(db::Connection& connection, const QString& orderNo) override;
    // Refused while documents stand against its rows.
    QString deleteRefusal(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

framework::BillSetup scOrderSetup();

class TfrmSCOrder : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmSCOrder();

    ui::DBLookupCombo* suiDBOrderType;   // 订单类型

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // The order as stored once saved: its lines' inspection marks are the save's.
    void SaveDocument(int flag, QString& errorText) override;
    void dtsMainAfterInsert() override;
    void SetEditMode(int mode) override;
    // 停止单: nothing happens to an order.
    void bRedExecute() override;
    // The button beside 主生产计划单: a new order filled from an audited,
    // unfinished and unstopped plan (of the header's employee when one is set).
    void btClick();
    // Every line replaced by one per line of the plan, with what production
    // orders do not order of it yet; the header takes the plan's department
    // and employee.
    bool FillFromPlan(const QString& planNo);
    // 物料子件 and 产品工序: the list editor of the current line (one at a time).
    void btBBClick();
    void suitbCheckClick();

    void dtsMainAfterOpen() override;

private:
    void openLineList(const QString& className);
    // 物料子件 and 产品工序 serve a stored order being shown.
    void enableLineLists();
    QPointer<QWidget> lineList_;
};

void registerSCOrder();

} // namespace orders
