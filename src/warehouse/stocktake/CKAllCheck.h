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
    // or saved them, nothing changed since (blank lines aside; a header
    // being edited whose fields all hold what was read), and one
    // read of the stored header's save time and audit mark and of the stored
    // lines' count and sums finds them as it holds them.
    bool showsStoredDocument(const QString& orderNo);
    // The approved counts into the lines (0 where none): the check list of
    // the goods possibly missed.
    QString takeCounts(CountedGoods& counted);
    // The check list of the goods possibly missed among the lines as shown,
    // which stay as they are, and the number of lines with goods.
    std::pair<QString, int> missedLines(CountedGoods& counted) const;
    // The check lists shown and, when they are not empty, whether the clerk
    // goes on.
    bool confirmCheck(const QString& missed, const QString& excess, bool auditing);
    // A line for each goods counted without a line of the stocktake: the
    // check list of the goods possibly counted in excess.
    QString addExcessCounts(const std::vector<ExcessCount>& excess);
};

} // namespace stocktake
