#pragma once
// TfrmCKAllCheck, the whole-store stocktake 仓库盘点单（方法2）: 开始盘点
// fills it with a line per goods of the store and its book quantity; the
// counts come from the approved count sheets (TfrmCKInputCheck) through
// 盘点数据汇总, which lists the goods possibly missed or counted in excess
// (TfrmAllCheckMsg). The audit repeats the check, asks for confirmation when
// the lists are not empty, and posts the stored differences. Its lines are
// never typed.

#include "warehouse/stocktake/StockBill.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <utility>


class QGroupBox;
class QPushButton;

namespace stocktake {

framework::BillSetup wholeStocktakeSetup();

inline const QString CheckFailedText = QStringLiteral("检查有错,停止审核.");

class TfrmCKAllCheck : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCKAllCheck();

    QGroupBox* grbFunctions;        // 功能按扭
    QPushButton* suibtCreateGoods;  // 开始盘点
    QPushButton* suibtDistrCheck;   // 盘点数据汇总

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void RecalcLineAmounts(db::Field field) override;
    void bAddExecute() override;
    void bEditExecute() override;
    void bCancelExecute() override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void SetEditMode(int mode) override;

    void suibtCreateGoodsClick();
    void suibtDistrCheckClick();
    // Mode 1 the summary of the button, 2 the audit's check (the dialog then
    // asks for confirmation); true when the counts may be posted.
    bool SummarizeCounts(const QString& orderNo, int mode);

private:
    // Whether the window shows the document as stored: its rows as it read
    // or saved them, nothing changed since (blank lines aside), and one
    // read of the stored header's save time and audit mark and of the stored
    // lines' count and sums finds them as it holds them.
    bool showsStoredDocument(const QString& orderNo);
    // The approved counts into the lines (0 where none): the check list of
    // the goods possibly missed.
    QString takeCounts(const SheetCounts& counted);
    // The counts of goods without a stored line, read while the lines shown
    // are the stored ones.
    std::vector<ExcessCount> storedExcessCounts(const SheetCounts& counted, const QString& orderNo) const;
    // Both check lists of the lines as shown, which stay as they are.
    std::pair<QString, QString> checkLists(const SheetCounts& counted, const std::vector<ExcessCount>& excess) const;
    // A line for each goods counted without a line of the stocktake: the
    // check list of the goods possibly counted in excess.
    QString addExcessCounts(const std::vector<ExcessCount>& excess);
};

} // namespace stocktake
