/*
 * Prepares an account for outsourcing tests and brings documents into a wanted state without
 * clicking through their windows. SetUp loads the master data that the later inserts look up, so
 * goods must exist before an order or stock document names them. storeOrder and storeDocument
 * write header and lines by SQL, but only storeOrder goes on to the postings, which add the
 * material list. auditOrder takes an order stored that way, posts it and sets its flag. header
 * works on an open form instead and fills fields without setting off their handlers.
 */
#pragma once
// An outsourcing account: the bicycle's bills (production/bom's fixture) with
// the bicycle and the frame made outside, the store S1 成品库 and S2 原料库,
// the processor SP1 and the account AC1 (1,000), and stored orders made as
// the order's save makes them (lines, then the material list).

#include "production/bom/tests/BomFixture.h"
#include "production/outsourcing/WWOrder.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "support/FormFixture.h"
#include "support/Text.h"

#include <utility>
#include <vector>

namespace wwtest {

using testing_support::u;

struct WWFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        // The base comes first because everything below runs on its account. The goods come before
        // the update of IsOutWork, which would otherwise match no rows and leave bicycle and frame
        // unmarked.
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        account.exec(u("Update JBGoods Set IsOutWork=1 Where GoodsNo In ('1111000001','1111000002')"));
        for (const QString& statement : {
            u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"),
            u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','原料库')"),
            u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','委外部')"),
            u("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,NeedPay,AdvanceAmount,StopFlag) "
              "Values('SP1','SP1','华东加工厂',0,0,0)"),
            u("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC1','现金',1000)")})
            account.exec(statement);
        // This setting is a variable outside the fixture and outlives it, so it is set for each
        // test rather than inherited from whichever ran before.
        common::AllowNegativeStock = false;
    }

    // Header fields written as the pickers leave them.
    static void header(framework::TfrmRootOrderBill* form, const std::vector<std::pair<QString, QString>>& values)
    {
        // The names are gathered first because the handlers of all these fields must be detached
        // before the first value is written. A test that wants a field's handler to run, as for
        // InOrderNo, sets the field directly instead of coming through here.
        QStringList names;
        for (const auto& [field, value] : values)
            names << field;
        // The guard lasts until the method returns, so it covers every assignment below.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, names);
        ui::beginEditing(*form->dtsMain);
        for (const auto& [field, value] : values)
            form->dtsMain->fieldByName(field).setAsString(value);
    }

    // A stored, unaudited order of products (goods, quantity, inspection kind)
    // with its material list; prepaid: 预付 of preAmount from AC1.
    void storeOrder(const QString& orderNo, const std::vector<std::pair<QString, double>>& lines, const QString& storeNo = "S1",
                    double preAmount = 0, const QString& check = u("免检"))
    {
        // The three-argument arg fills %1 to %3 in one pass, and each single arg then takes the
        // lowest number left, so their order matters. A preAmount of 500 gives SettleTypeFlag 2,
        // PreAmount 500 and RePayType 'AC1'; 0 gives 0, 0 and Null. An empty storeNo is stored as
        // Null, not as an empty string.
        account.exec(QStringLiteral("Insert Into WWOrder(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,DepartmentNo,SettleTypeFlag,"
                                    "PreAmount,RePayType,CheckFlag) Values('%1','2024-03-05','SP1','%2',%3,'D1',%4,%5,%6,0)")
                         .arg(orderNo, u("华东加工厂"), storeNo.isEmpty() ? QStringLiteral("Null") : "'" + storeNo + "'")
                         .arg(preAmount > 0 ? 2 : 0)
                         .arg(preAmount)
                         .arg(preAmount > 0 ? QStringLiteral("'AC1'") : QStringLiteral("Null")));
        // Lines are numbered from 1 in the order given, and tests address them by that SerialNo.
        int serial = 0;
        for (const auto& [goods, quantity] : lines) {
            ++serial;
            // Code and name are looked up in JBGoods, so a line needs only the goods number. The
            // price is fixed at 10 whatever the goods, and check is the same for all lines of the
            // order.
            account.exec(QStringLiteral("Insert Into WWOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                        "BeginDate,EndDate,WWQtyCheck) Values('%1',%2,'%3',(Select GoodsCode From JBGoods Where "
                                        "GoodsNo='%3'),(Select GoodsName From JBGoods Where GoodsNo='%3'),%4,10,'2024-03-06',"
                                        "'2024-03-10','%5')")
                             .arg(orderNo)
                             .arg(serial)
                             .arg(goods)
                             .arg(quantity)
                             .arg(check));
        }
        // This must follow the lines, since the material list is made from them: 10 frames give a
        // material row of 30 tubes and one for bolts.
        postings.saved(c(), orderNo);
    }

    // 钢管 received into S2 at 1 a piece, with no lot.
    void tubesInStock(double quantity)
    {
        // Both calls want a variable to write to, but nothing here uses the result. The stock and
        // its detail are posted separately, so both calls are needed with the same quantity and
        // price.
        double ignored = 0;
        posting::callInOutCurrStock(c(), bomfixture::Tube, QStringLiteral("S2"), quantity, 1, posting::Receipt,
                                    posting::Quantity, ignored);
        posting::callInOutCurrStockDetail(c(), bomfixture::Tube, QStringLiteral("S2"), {}, {}, 0, quantity, 1,
                                          posting::Receipt, posting::Quantity, ignored);
    }

    // The stored order audited as the window audits it.
    void auditOrder(const QString& orderNo)
    {
        // The posting does the bookkeeping and the flag is a separate statement after it. Code
        // that only needs the order to count as audited can set the flag alone, as the picker test
        // does.
        postings.audit(c(), orderNo);
        account.exec("Update WWOrder Set CheckFlag=1 Where OrderNo='" + orderNo + "'");
    }

    // A line of a stock document: goods, quantity, price, the order and its
    // row (a material row's SerialNo, or an order line's) it came from.
    struct DocLine {
        QString goodsNo;
        double quantity;
        double price = 0;
        // Left empty, the line belongs to no order: its order number, order row and AutoOrderNo
        // are all stored as Null, and orderSerialNo is ignored.
        QString orderNo = {};
        int orderSerialNo = 0;
    };
    // A stored, unaudited stock document (WWTakeMaterial, WWReturnMaterial,
    // WWInStoreOrder), as its save stores it; collate: the receipt's 结款 from AC1.
    void storeDocument(const QString& table, const QString& orderNo, const QString& storeNo, const std::vector<DocLine>& lines,
                       bool collate = false)
    {
        // The header total is the sum of quantity times price, so one line of 2 at 10 gives 20.
        double amount = 0;
        for (const DocLine& line : lines)
            amount += line.quantity * line.price;
        // The receipt has a header of its own, with supplier, Amount and settlement columns; any
        // other table name takes the issue's columns. The receipt names AC1 even without collate,
        // which changes CollateType alone.
        if (table == QStringLiteral("WWInStoreOrder"))
            account.exec(QStringLiteral("Insert Into WWInStoreOrder(OrderNo,OrderDate,SupplierNo,StoreNo,DepartMentNo,Amount,CollateType,"
                                        "RePayType,CheckFlag) Values('%1','2024-03-12','SP1','%2','D1',%3,%4,'AC1',0)")
                             .arg(orderNo, storeNo)
                             .arg(amount)
                             .arg(collate ? 1 : 0));
        else
            account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartMentNo,CKAmount,CheckFlag) "
                                        "Values('%2','2024-03-12','%3','D1',%4,0)")
                             .arg(table, orderNo, storeNo)
                             .arg(amount));
        int serial = 0;
        for (const DocLine& line : lines) {
            ++serial;
            // An issue or return line points at its material row through AutoOrderNo, looked up by
            // order and SerialNo. The order must therefore be stored first, or the lookup finds
            // nothing and gives Null. A receipt has no such column.
            const QString autoNo = line.orderNo.isEmpty() || table == QStringLiteral("WWInStoreOrder")
                                       ? QStringLiteral("Null")
                                       : QStringLiteral("(Select AutoOrderNo From WWOrderMaterial Where OrderNo='%1' And SerialNo=%2)")
                                             .arg(line.orderNo)
                                             .arg(line.orderSerialNo);
            // The receipt's detail table names price and amount differently from the other two,
            // while CKPrice is common to them.
            const QString priceColumns = table == QStringLiteral("WWInStoreOrder") ? QStringLiteral("Price,Amount,CKPrice")
                                                                                  : QStringLiteral("CPrice,CAmount,CKPrice");
            // The first arg fills %1 to %4 together, and the single ones go on from %5. Both %3
            // and %12 are empty for a receipt, which keeps the column list and the values equally
            // long. For a line of 2 at 10, %7 is 2, %8 is 10 for both price and CKPrice, and %9 is
            // 20.
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,%2,RelatedOrderNo,"
                                        "OrderSerialNo%3) Values('%4',%5,'%6',(Select GoodsCode From JBGoods Where GoodsNo='%6'),"
                                        "(Select GoodsName From JBGoods Where GoodsNo='%6'),%7,%8,%9,%8,%10,%11%12)")
                             .arg(table, priceColumns, table == QStringLiteral("WWInStoreOrder") ? QString() : QStringLiteral(",AutoOrderNo"),
                                  orderNo)
                             .arg(serial)
                             .arg(line.goodsNo)
                             .arg(line.quantity)
                             .arg(line.price)
                             .arg(line.quantity * line.price)
                             .arg(line.orderNo.isEmpty() ? QStringLiteral("Null") : "'" + line.orderNo + "'")
                             .arg(line.orderNo.isEmpty() ? QStringLiteral("Null") : QString::number(line.orderSerialNo))
                             .arg(table == QStringLiteral("WWInStoreOrder") ? QString() : "," + autoNo));
        }
    }

    double number(const QString& sql) { return account.scalar(sql).toDouble(); }
    QString text(const QString& sql) { return account.scalar(sql).toString(); }

    // Shared by storeOrder and auditOrder, so an order is saved and audited through the same
    // object.
    outsourcing::WWOrderPostings postings;
};

} // namespace wwtest
