#pragma once
// The warehouse's own documents as settings of the stock document
// (StockDocument.h): the opening stock, the transfer between stores and the
// other receipts and issues; each is its setup (tables, templates,
// numbering, header inputs and their rules, footer, red copy, its steps). The
// opening stock (期初库存录入单, TfrmInitStoreGoods: one store, cost prices
// typed on the lines) and the transfer (仓库调拨单, TfrmCKMove, from the out
// store to the in store) are that alone, registered on the stock document;
// the other receipts and issues keep a class for their header. The kits
// (assembly, dismantling) are in KitDocument.h.

#include "warehouse/movement/StockDocument.h"

class QComboBox;

namespace db { class DataSet; }

namespace movement {

StockDocumentSetup initStoreSetup();
StockDocumentSetup transferSetup();
StockDocumentSetup otherInOutSetup();


// Other receipts and issues (其他收发货单): the direction box sets InOutFlag
// at save, the type box InOutTypeNo from the types of that direction.
class TfrmCKOtherInOut : public TfrmStockDocument {
    Q_OBJECT
public:
    TfrmCKOtherInOut();
    ~TfrmCKOtherInOut() override;

    QComboBox* suiCmbStoreType;      // 出入库类型: 入库类, 出库类
    QComboBox* suidblkbInOutType;    // 收发货类型 (JBSTInOutType)
    db::DataSet* dtsListType;

    void SaveDocument(int flag, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void bAddExecute() override;
    void bEditExecute() override;
    void bCancelExecute() override;
    void suiCmbStoreTypeChange();

protected:
    QString headerRefusal(QWidget*& focus) override;

private:
    void openTypes(const QString& condition);
    void showType();
    void typeChosen(int index);
    void disableBoxes();
};

} // namespace movement
