#pragma once
// TfrmCKAdjPrice, the cost price adjustment 成本调价单: per goods its stock
// over all stores, its present cost price and a new one. The audit writes
// the new price into the goods and every stock row of it, the un-audit the
// line's old price (CostPricePostings); stock never moves.

#include "warehouse/stocktake/StockBill.h"

namespace stocktake {

framework::BillSetup costPriceSetup();

class TfrmCKAdjPrice : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCKAdjPrice();

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AfterFillGoodsLine() override;
    // Price and CkNPrice follow each other; Amount is Quantity × Price.
    void RecalcLineAmounts(db::Field field) override;
    void dtsDetailAfterOpen() override;
};

} // namespace stocktake
