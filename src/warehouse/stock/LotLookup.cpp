/*
 * Resolves a lot number to one stock lot for the document lines, through a data set that the
 * caller passes in. An exact match on the lot number is tried first; when it does not settle on
 * one row, the picker window may open and the data set is refilled with what was chosen there. The
 * two public wrappers differ just in the flag that decides whether an empty match opens the
 * picker.
 */
#include "warehouse/stock/LotLookup.h"

#include "framework/documents/LotLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "warehouse/stock/SelectLotNo.h"

#include <QDateTime>

namespace stock {

namespace {

// Ends in a dangling And, so a condition must follow. The left join keeps a lot whose store has no
// JBStore row, with a null StoreName.
const QString LotLookupSql = QStringLiteral(
    "Select LotNo,InDate,ValiDay,Quantity,b.StoreName     From CKCurrStoreDetail a"
    "                             Left Join JBStore   b On a.StoreNo=b.StoreNo     Where 1=1  And ");

} // namespace

bool lookupLot(db::Connection& connection, const QString& lotNo, const QString& storeNo, const QString& goodsNo, db::DataSet& dataSet,
               bool pickWhenNone)
{
    // Completes the trailing And of LotLookupSql when neither store nor goods is given.
    QString condition = QStringLiteral(" 1=1 ");
    db::Parameters parameters;
    if (!storeNo.isEmpty()) {
        condition += QStringLiteral(" and a.StoreNo=:StoreNo ");
        parameters.set(QStringLiteral("StoreNo"), storeNo);
    }
    if (!goodsNo.isEmpty()) {
        condition += QStringLiteral(" and a.GoodsNo=:GoodsNo ");
        parameters.set(QStringLiteral("GoodsNo"), goodsNo);
    }
    parameters.set(QStringLiteral("LotNo"), lotNo);
    if (dataSet.isOpen())
        dataSet.close();
    dataSet.setConnection(&connection);
    dataSet.setCommandText(LotLookupSql + condition + QStringLiteral(" and  LotNo=:LotNo"));
    dataSet.parameters() = std::move(parameters);
    dataSet.open();
    const int found = dataSet.recordCount();
    if (found == 1)
        return true;
    // From here on there are either several matches, or none with pickWhenNone set.
    if (found == 0 && !pickWhenNone)
        return false;

    TfrmSelectLotNo picker(nullptr);
    // The picker queries through this connection, so it is set before ShowModal.
    picker.WorkOn(connection);
    picker.StoreNo = storeNo;
    picker.GoodsNo = goodsNo;
    picker.LotNoText = lotNo;
    picker.ShowModal();
    QString lot;
    QDateTime inDate(QDate(1899, 12, 30), QTime(0, 0));   // the zero date
    int validity = 0;
    if (picker.Selected) {
        lot = picker.SelectedLotNo;
        inDate = picker.SelectedInDate;
        validity = picker.SelectedValiDay;
    }
    // The choice is handed back as a constant row without Quantity or StoreName. A cancelled
    // picker still yields a row, with an empty LotNo, the zero date and 0 days, so the caller
    // tells the cases apart by LotNo and not by the row count.
    dataSet.close();
    dataSet.setCommandText(QStringLiteral("Select :LotNo AS LotNo,:inDate As InDate,") + QString::number(validity)
                           + QStringLiteral(" As ValiDay  "));
    dataSet.parameters() = db::Parameters();
    dataSet.parameters().set(QStringLiteral("LotNo"), lot);
    dataSet.parameters().set(QStringLiteral("inDate"), db::Value(inDate));
    dataSet.open();
    return false;
}

bool LookupLotNo(db::Connection& connection, const QString& LotNo, const QString& StoreNo, const QString& GoodsNo, db::DataSet& DataSet)
{
    return lookupLot(connection, LotNo, StoreNo, GoodsNo, DataSet, false);
}

bool LookupLotNoOrPick(db::Connection& connection, const QString& LotNo, const QString& StoreNo, const QString& GoodsNo, db::DataSet& DataSet)
{
    return lookupLot(connection, LotNo, StoreNo, GoodsNo, DataSet, true);
}

void registerLotLookup()
{
    framework::registerLotLookup(lookupLot);
}

} // namespace stock
