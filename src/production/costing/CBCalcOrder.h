#pragma once
// 成本计算单: one costing period's result on the four-detail document base:
// the header in CBMain, the product lines in CBDetail (产品资料) and three
// read-only views of the stored step rows (材料成本, 人工成本, 制造成本). Its
// content comes from the wizard: 新增 starts a new calculation over the
// period after the last one, 修改 reviews and recalculates the shown one;
// the save is hidden. Approval writes the unit costs into the goods and
// values the period's production stock-ins at them (P_UpdateCBCurrCost 0,
// the replaced prices and values kept), withdrawal writes the kept ones back
// (1); a delete takes the step rows of the number with it.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrder.h"
#include "framework/finders/FinderSetup.h"

#include <QDateTime>

namespace costing {

// What approval, withdrawal and delete move besides the document's rows.
class CostPostings : public framework::DocumentPostings {
public:
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

// P_UpdateCBCurrCost of the number: 0 applies the unit costs, 1 takes them back.
void UpdateCurrentCost(db::Connection& connection, const QString& orderNo, int checkFlag);

// Where a new period begins: the end of the calculation with the highest
// number, else 1 January of the server's year.
QDateTime NextPeriodStart(db::Connection& connection);

framework::DocumentSetup cbCalcOrderSetup();

// The finder of cost documents (TfrmSelectCBCalcOrder), opened by 查询单.
extern const framework::FinderSetup SelectCBCalcOrderFinder;

// The approval's question, its lines separated by a line feed and a carriage return.
QString AuditQuestion();

class TfrmCBCalcOrder : public framework::TfrmRootOrder {
    Q_OBJECT
public:
    TfrmCBCalcOrder();

    QDateTime NextPeriodStart();
    void bAddExecute() override;
    void bEditExecute() override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

private:
    // The wizard over the number and period, modal; then browse mode and the stored calculation shown.
    void runWizard(const QString& orderNo, const QDateTime& begin, const QDateTime& end, int mode);
};

} // namespace costing
