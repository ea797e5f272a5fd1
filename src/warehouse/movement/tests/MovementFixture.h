/*
 * Fills an account with base data and books its opening stock through the posting calls, so that
 * store and lot figures both exist before a test begins. A test then writes a document with store,
 * posts it in the same inTransaction step, and reads the outcome back with figure and the helpers
 * built on it. The document rows and the stock are separate: store writes rows only, and no
 * quantity or reservation changes until a posting call is made. Goods and stores must be inserted
 * before anything refers to them.
 */
#pragma once
// The account the stock documents' tests run on: two stores, three parts
// with stock in the first store, a kit K1 made of them (2 × G1, 1 × G2,
// 4 × G3), the other in/out types, and helpers that store a document's rows
// as the save frame writes them.

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "support/FormFixture.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <map>
#include <vector>

namespace movementtest {

// The defaults let a test write {"G1", 2, 2} for two pieces at cost 2. An empty lot is stored as
// Null, not as an empty text.
struct Line {
    QString goods;
    double quantity;
    double ckPrice = 0;
    double price = 0;
    QString lot = {};
};

struct MovementFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        for (const char* store : {"S1", "S2"})
            account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('%1','%1','%2')")
                             .arg(QLatin1String(store), QString::fromLatin1(store) == QLatin1String("S1")
                                                            ? QStringLiteral("一号仓")
                                                            : QStringLiteral("二号仓")));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice) "
                                    "Values('G1','G1','螺钉','个',2)"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice) "
                                    "Values('G2','G2','螺母','个',1)"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice) "
                                    "Values('G3','G3','垫片','个',0.5)"));
        // The kit's own cost of 3 differs from that of its parts, 2 × 2 + 1 × 1 + 4 × 0.5 = 7, so
        // a figure shows which of the two was used.
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,Model,CostPrice,CombineFlag) "
                                    "Values('K1','K1','工具包','套','标准',3,1)"));
        for (const auto& [part, quantity] : {std::pair{"G1", 2}, std::pair{"G2", 1}, std::pair{"G3", 4}})
            account.exec(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity) Values('K1','%1',%2)")
                             .arg(QLatin1String(part))
                             .arg(quantity));
        // InOutFlag 0 brings goods in, 1 takes them out.
        account.exec(QStringLiteral("Insert Into JBSTInOutType(STInOutTypeNo,Name,InOutFlag) Values(1,'盘盈入库',0)"));
        account.exec(QStringLiteral("Insert Into JBSTInOutType(STInOutTypeNo,Name,InOutFlag) Values(2,'领用出库',1)"));
        // S2 and the kit start without stock. The parts suffice for 20 kits, limited by G3: 80 /
        // 4, against 50 from G1 and 50 from G2.
        stock("G1", "S1", 100);
        stock("G2", "S1", 50);
        stock("G3", "S1", 80);
    }

    // Book stock as a receipt would (store and default lot).
    void stock(const QString& goods, const QString& store, double quantity)
    {
        double ignored = 0;
        // The store's row and the lot's row are booked by separate calls; without the second the
        // two tables would disagree from the start. Both calls demand a variable for a result that
        // is not needed here.
        posting::callInOutCurrStock(c(), goods, store, quantity, 1, posting::Receipt, posting::Quantity, ignored);
        posting::callInOutCurrStockDetail(c(), goods, store, {}, {}, 0, quantity, 1, posting::Receipt,
                                          posting::Quantity, ignored);
    }

    double figure(const QString& sql) { return account.scalar(sql).toDouble(); }
    // The column is put in by name, so reservations are read the same way as stock. Where no row
    // exists the sum is Null and counts as 0.
    double quantityOf(const QString& goods, const QString& store, const QString& column = QStringLiteral("Quantity"))
    {
        return figure(QStringLiteral("Select IsNull(Sum(%3),0) From CKCurrStore Where GoodsNo='%1' And StoreNo='%2'")
                          .arg(goods, store, column));
    }
    double costOf(const QString& goods)
    {
        return figure(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goods));
    }

    // A document's rows as the save writes them: the master's columns and
    // its lines; sign -1 makes the red copy (negated, audited, RedFlag 1).
    void store(const QString& table, const QString& orderNo, std::map<QString, db::Value> master,
               const std::vector<Line>& lines, double sign = 1)
    {
        // master is a copy, so what is added here does not reach the caller; an order number or
        // date given in it is overwritten.
        master[QStringLiteral("OrderNo")] = orderNo;
        master[QStringLiteral("OrderDate")] = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        if (sign < 0) {
            master[QStringLiteral("CheckFlag")] = 1;
            master[QStringLiteral("RedFlag")] = 1;
            // Only these two master columns change sign, and only if the caller gave them: the
            // count check keeps the map from adding a column that the table may not have.
            for (const QString negated : {QStringLiteral("Quantity"), QStringLiteral("CKAmount")})
                if (master.count(negated))
                    master[negated] = -master[negated].toDouble();
        }
        db::Parameters params;
        QStringList columns, values;
        // Names and placeholders are built in one pass, which keeps them in the same order.
        for (const auto& [column, value] : master) {
            columns << column;
            values << QLatin1Char(':') + column;
            params.set(column, value);
        }
        c().execute(QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, columns.join(','), values.join(',')), &params);
        int serial = 0;
        for (const Line& line : lines) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            p.set(QStringLiteral("SerialNo"), ++serial);
            p.set(QStringLiteral("GoodsNo"), line.goods);
            p.set(QStringLiteral("Quantity"), sign * line.quantity);
            p.set(QStringLiteral("CKPrice"), line.ckPrice);
            // The sign goes into quantity and amount but not into the price: 2 pieces at 2 become
            // -2 and -4 in the red copy, still at 2.
            p.set(QStringLiteral("CKAmount"), sign * line.quantity * line.ckPrice);
            p.set(QStringLiteral("LotNo"), line.lot.isEmpty() ? db::Value() : db::Value(line.lot));
            // Code and name are copied from the goods, so a number missing in JBGoods inserts no
            // line and raises no error.
            c().execute(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,"
                                       "CKAmount,LotNo) Select :OrderNo,:SerialNo,GoodsNo,GoodsCode,GoodsName,:Quantity,"
                                       ":CKPrice,:CKAmount,:LotNo From JBGoods Where GoodsNo=:GoodsNo")
                            .arg(table),
                        &p);
        }
        // The move's lines also carry a price and an amount; both are set equal to the cost
        // figures.
        if (table == QLatin1String("CKMove"))
            c().execute(QStringLiteral("Update CKMoveDetail Set Price=CKPrice,Amount=CKAmount Where OrderNo='%1'").arg(orderNo));
    }

    // Any exception undoes the whole step and is passed on unchanged, so the caller can still
    // catch it by type. A failed ASSERT inside a lambda merely returns from it, and the work done
    // so far is committed.
    template <class F>
    void inTransaction(F&& step)
    {
        c().beginTrans();
        try {
            step();
        } catch (...) {
            c().rollbackTrans();
            throw;
        }
        c().commitTrans();
    }
};

} // namespace movementtest
