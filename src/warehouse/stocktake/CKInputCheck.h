#pragma once
// TfrmCKInputCheck, the count sheet 盘点数录入单(方法2) of a whole-store
// stocktake (盘点单号): goods and counted quantities. Approving it makes its
// counts part of the stocktake's summary; it moves no stock, and its 冲红
// entry changes nothing.

#include "warehouse/stocktake/StockBill.h"

class QComboBox;

namespace stocktake {

framework::BillSetup countSheetSetup();

class TfrmCKInputCheck : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCKInputCheck();

    QComboBox* suidbCheckOrderNo;   // 盘点单号: the stocktakes not audited when the window was shown

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void SetEditMode(int mode) override;
    void bRedExecute() override;
    void TakeStocktakeStore();

protected:
    void FormShow() override;

private:
    struct Stocktake {
        QString orderNo, storeNo, storeName;
    };
    std::vector<Stocktake> stocktakes_;
};

} // namespace stocktake
