#pragma once
// TfrmSCMPlan, the master production plan 主生产计划单: self-made products to
// make between planned dates, typed, made for a sales order or taken from
// MRP production suggestions. A plan made for a sales order books its
// quantities on the sales order's lines and marks the sales order while it
// exists; its audit books the MRP suggestions its lines took; 下达生产
// releases an audited plan into one production order, exploded as every
// production order is.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrderBill.h"

namespace plans {

class SCMPlanPostings : public framework::DocumentPostings {
public:
    // The sales order's lines and mark.
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    // The MRP production suggestions of its lines (kind 2: a master plan).
    void audit(db::Connection& connection, const QString& orderNo) override;
    // 该单已加工 comes before the audit test.
    QString unauditRefusalFirst(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

// Frees the sales orders an integration plan was made of.
void ReleaseIntegratedSales(db::Connection& connection, const QString& orderNo);
// Some line of the plan is in production already (ManuQuantity above 0).
bool HasProducedLines(db::Connection& connection, const QString& orderNo);
// Why the stored plan may not be released (empty: it may): not audited, its
// order still there or finished, or production orders order all of it.
QString ReleaseRefusal(db::Connection& connection, const QString& orderNo);
// Writes the production order `number` of the stored plan, dated `date`:
// a line for each plan line with the quantity not yet in production orders
// (a line with nothing left gets none), exploded; the plan names it. In the caller's transaction. The order's
// operator is the plan's unless `operatorName` names another.
void ReleasePlan(db::Connection& connection, const QString& planNo, const QString& number, const QDate& date,
                 const QString& operatorName = {});

// 下达生产 inside the caller's transaction: the release's refusal read again
// under its write lock (thrown as a framework::DocumentRefusal), then the release.
void ReleasePlanOnce(db::Connection& connection, const QString& planNo, const QString& number, const QDate& date);

framework::BillSetup scmPlanSetup();

class TfrmSCMPlan : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmSCMPlan();

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    void DeleteDocument(const QString& orderNo, int flag) override;
    // 终止计划: the question and the log line, and no change.
    void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // 下达生产.
    void btBBClick();
    // 选单: the ticked production suggestions of an approved MRP run, while
    // the plan is added or edited.
    void suitbCheckClick();
    // Appends a line per suggestion line not in the plan yet.
    void AddSuggestionLines(const QString& runOrderNo, db::DataSet& suggestions);

private:
    bool saving_ = false;   // the save deletes the stored rows before it writes them again
};

void registerSCMPlan();

} // namespace plans
