#pragma once
// The kit documents: assembly (组装单) makes the product of the header from
// the parts on the lines, dismantling (拆卸单) takes it apart into them. The
// two are one window with the directions of product and parts swapped (and
// the cost price moving only for the assembly): a KitKind and the steps of
// its setup, registered on TfrmKitDocument as TfrmCKCombine and TfrmCKDepart.
//
// Choosing the product fills the lines with its parts for one unit
// (JBGoodsCombine); changing the product quantity rescales them by the
// quantity last seen; the product's cost price is the parts' cost amount
// divided by its quantity. The header batch of the product is looked up in
// the header store.

#include "warehouse/movement/StockDocument.h"

class QGroupBox;
class QPushButton;

namespace ui {
class DBDateEdit;
class DBEdit;
}

namespace movement {

enum class KitKind { Assembly, Dismantling };

StockDocumentSetup kitSetup(KitKind kind);
// The kit window's setup: the kind and its stock document.
struct KitSetup {
    KitKind kind;
    StockDocumentSetup stock;
};
KitSetup assemblySetup();
KitSetup dismantlingSetup();

class TfrmKitDocument : public TfrmStockDocument {
    Q_OBJECT
public:
    explicit TfrmKitDocument(KitSetup setup);

    KitKind kind() const { return kind_; }
    // The product quantity last seen, the base of the rescaling.
    double LastQuantity = 0;

    QPushButton* suitbGoodsName;   // the product picker's button
    QGroupBox* gdpLotNo;           // the product's batch, shown for batch-tracked products
    ui::DBEdit* suiDBLotNo;
    ui::DBDateEdit* dtInDate;
    ui::DBEdit* suiDBValiDay;
    QPushButton* suiButton1;

    // ---- New virtual operations, after the document base's ----------------------------
    virtual void ResolveHeaderLotNo(db::Field field);
    virtual void PickHeaderLotNo(db::Field field);

    void PickProduct(db::Field field);
    // The parts read for the product (CGoodsNo, Quantity, CostPrice and the
    // part's GoodsCode, GoodsName, BarCode, Model, BaseUnit) as the lines.
    void FillParts(db::DataSet& parts);
    void RescaleParts(db::Field field);
    void dbSumListSumListChanged();

    void dtsMainAfterOpen() override;

protected:
    QString headerRefusal(QWidget*& focus) override;
    QString afterLinesRefusal() override;

private:
    QString word() const;   // 组装 / 拆卸
    void showLotGroup();
    // The product: the typed name given back when no store is chosen yet;
    // cleared when no assembled goods has the name; taken with its parts for
    // one unit when one has.
    void keepProductName();
    void clearProduct();
    void takeProduct(db::DataSet& goods);
    void takeHeaderLot(db::DataSet& lot);
    double partsCostAmount() const;

    KitKind kind_;
    double lastPartsCost_ = 0;
};

} // namespace movement
