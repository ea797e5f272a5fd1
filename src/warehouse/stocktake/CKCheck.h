#pragma once
// TfrmCKCheck, the stocktake of one store by lots 仓库盘点单（方法1）:
// choosing the store loads every lot it holds with its book quantity and a
// count of 0; counts come from the grid, a workbook (盘点数量) or the count
// entry (添加盘点数量, TfrmInpuCheckGoods). The audit asks for the method
// (TfrmCheckMethod): a full count first adds a line counted 0 for every goods
// of the store without a line. Every line posts its difference.

#include "platform/db/DataSet.h"
#include "warehouse/stocktake/StockBill.h"

#include <QDateTime>

class QLabel;
class QPushButton;

namespace stocktake {

class TfrmInpuCheckGoods;

framework::BillSetup stocktakeSetup();

inline const QString AuditCancelledText = QStringLiteral("已取消审核。");

class TfrmCKCheck : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCKCheck();

    QLabel* lblHint;
    QPushButton* suiButton2;   // 添加盘点数量

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void PickStore() override;
    void AfterFillGoodsLine() override;
    // Goods typed (or picked) into a line: one goods, one lot, one line. A
    // goods that has a line already takes no second one: the typed line goes
    // and the cursor moves to the goods' line. Otherwise the typed line takes
    // the store's first lot of the goods, and each further lot gets a line.
    void ResolveGoods(db::Field field) override;
    // 导入 before a store is chosen: "请选择盘点仓库！" once, and nothing changes.
    void btAAClick() override;
    void RecalcLineAmounts(db::Field field) override;
    void ApplyUnitChange(db::Field field) override;
    void dtsDetailAfterOpen() override;
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

    void LoadStoreLots(const QString& storeNo);
    void AddUncountedGoods();
    void ConvertCountUnit();
    void MergeCount(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay, double quantity);
    void suiButton2Click();

private:
    TfrmInpuCheckGoods* countEntry_ = nullptr;   // the count entry while it is open
    bool typing_ = false;                        // a goods typed or picked into a line is being filled
    // The typed line is the one remembered (null: the current one).
    void placeTypedGoods(const QString& goodsNo, const db::Bookmark& typedLine);
    void setLineDifference();
    // The row (0-based) of the line of that goods, lot, date and validity; -1 when none.
    int countedLineRow(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay) const;
    void addCountedLine(const QString& goodsNo, const QString& lotNo, const QDateTime& inDate, int valiDay, double quantity);
};

} // namespace stocktake
