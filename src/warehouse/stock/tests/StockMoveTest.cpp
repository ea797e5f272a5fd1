// A document's lines moved at once end as the same lines moved through the
// procedures one by one: every stock and lot row, the goods' and the lots'
// cost prices, and the refusal of the first line that would go below zero.
#include "support/AccountFixture.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "warehouse/stock/InOutCurrStock.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Without a price the line leaves it unset, which is not the same as a price of 0. An empty lot
// and a null date mean the default lot and in-date.
posting::Line line(const char* goods, double quantity, std::optional<double> price = std::nullopt, const char* lot = "",
                   QDate inDate = {})
{
    posting::Line l;
    l.goodsNo = QString::fromUtf8(goods);
    // The name is the same for "g1 " and "G1", while the number keeps the spelling given, so lines
    // of one goods differ only in the key that has to be matched.
    l.goodsName = l.goodsNo.trimmed().toUpper();
    l.quantity = quantity;
    l.price = price;
    l.ckPrice = 4.125;
    l.lotNo = QString::fromUtf8(lot);
    l.inDate = inDate;
    l.valiDay = 30;
    return l;
}

// The defaults describe a plain receipt into the quantity of store S1, with stock below zero not
// allowed and the cost price left alone. All but the last field are input; refused is what the
// test expects.
struct Case {
    const char* what;
    posting::Lines lines;
    int inOut = posting::Receipt;
    bool updateCost = false;
    QString column = posting::Quantity;
    QString store = QStringLiteral("S1");
    bool allowNegative = false;
    bool refused = false;
};

// Every comparison starts from the same seeded account: a way of posting runs in a transaction,
// its figures are read, and the transaction is taken back before the other way runs. The
// line-by-line posting serves as the reference; the tests seldom state figures of their own, but
// compare the two results and check separately whether a refusal was due.
class StockMove : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','S2')");
        for (const char* goods : {"G1", "G2", "G3", "G4"})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('%1','%1','%1',7.3333)")
                             .arg(QLatin1String(goods)));
        // The store's 10.5 is the sum of the lots below, 4.5 in L1 and 6 in the default lot. The 2
        // reserved let a release start from a figure other than 0.
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,WillOutQty) Values('G1','S1',10.5,2)");
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S2',3.25)");
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G2','S1',4)");
        // G4 is below zero in the other store and has no row in S1, which makes it the odd goods
        // when a cost price is worked out over both stores. G3 has no stock row at all.
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G4','S2',-2)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','L1','2024-03-01',4.5)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G1','S1','无','1999-01-01',6)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G2','S1','无','1999-01-01',4)");
        // (a lot in another store, its cost price not the goods')
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) "
                     "Values('G2','S2','L5','2024-02-01',1,1)");
    }

    // The whole state that a move may change, as text in a fixed order, so that an extra row, a
    // missing one or a differing last decimal place makes the lists unequal.
    QStringList figures()
    {
        QStringList all;
        // The number passed with each select has to match its column list; a smaller one would
        // silently leave the last columns out of the comparison.
        const auto read = [&](const char* sql, int columns) {
            db::forEachRow(account.connection(), QString::fromUtf8(sql), [&](const db::Row& r) {
                QStringList cells;
                for (int c = 0; c < columns; ++c)
                    cells << r.value(c).toString();
                all << cells.join('|');
            });
        };
        read("Select GoodsNo,CostPrice From JBGoods Order By GoodsNo", 2);
        read("Select GoodsNo,StoreNo,Quantity,WillInQty,WillOutQty From CKCurrStore Order By GoodsNo,StoreNo", 5);
        read("Select GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity,WillInQty,WillOutQty,CostPrice From CKCurrStoreDetail "
             "Order By GoodsNo,StoreNo,LotNo,InDate", 9);
        return all;
    }

    // The figures after a move in a transaction rolled back afterwards, or
    // the refusal's text.
    std::pair<QStringList, QString> figuresAfter(const std::function<void()>& move)
    {
        // One half of the pair stays empty: the text after a move that went through, the figures
        // after a refused one. Any error other than a refusal is not caught here and fails the
        // test.
        std::pair<QStringList, QString> result;
        account.connection().beginTrans();
        try {
            move();
            // Read before the rollback below, as the moved rows exist only inside the transaction.
            result.first = figures();
        } catch (const posting::StockRefusal& refusal) {
            result.second = refusal.text();
        }
        // A refusal may find the transaction already ended, so it is rolled back only while one is
        // open. The next run then starts from the seeded rows again.
        if (account.connection().inTransaction())
            account.connection().rollbackTrans();
        return result;
    }

    // The figures after the lines moved, or the refusal's text.
    std::pair<QStringList, QString> posted(const Case& c, bool byLine)
    {
        const posting::StockPosting where{"frmTest", c.store, c.allowNegative};
        return figuresAfter([&] {
            // Both calls get the same arguments, so a difference in the result can only come from
            // the way the lines are moved.
            if (byLine)
                posting::postStockMovementByLine(account.connection(), c.lines, where, c.inOut, c.updateCost, c.column);
            else
                posting::postStockMovement(account.connection(), c.lines, where, c.inOut, c.updateCost, c.column);
        });
    }

    // The case's lines posted together end as posted line by line: the same
    // figures, or the same refusal where the case expects one.
    void expectPostedAsByLine(const Case& c)
    {
        const auto byLine = posted(c, true);
        const auto atOnce = posted(c, false);
        EXPECT_EQ(atOnce.first, byLine.first);
        EXPECT_EQ(atOnce.second, byLine.second);
        // Equal results alone would also pass if neither way refused a shortage, or both refused a
        // move that is in order; this compares the reference with what the case expects.
        EXPECT_EQ(!byLine.second.isEmpty(), c.refused) << byLine.second.toStdString();
    }

    // The figures after the goods moved and their reservation was released:
    // in the same statements, or as two movements in turn; or the refusal.
    std::pair<QStringList, QString> released(const Case& c, const QString& reservation, bool together)
    {
        // The case's own column plays no part here: the goods move in Quantity, and the
        // reservation column comes as an argument.
        const posting::StockPosting where{"frmTest", c.store, c.allowNegative};
        return figuresAfter([&] {
            // The release is an issue whichever way the goods move, since a reservation is used up
            // by a stock-out and by a receipt alike.
            if (together) {
                posting::postStockMovementReleasing(account.connection(), c.lines, where, c.inOut, c.updateCost,
                                                    reservation, posting::Issue);
            } else {
                // The goods go first, so that a shortage is refused before the reservation is
                // touched. The second movement passes false for the cost price, which would
                // otherwise be moved twice.
                posting::postStockMovement(account.connection(), c.lines, where, c.inOut, c.updateCost);
                posting::postStockMovement(account.connection(), c.lines, where, posting::Issue, false, reservation);
            }
        });
    }

    // Goods B0000.. with 5 in store S1: a store row and a lot row each, but
    // every 50th has no store row and every 70th no lot row.
    QStringList addGoods(int count)
    {
        // No goods lacks both rows: the numbers without a store row end in 7, those without a lot
        // row in 1. The gaps are spread through the list, so a large move meets both kinds among
        // complete goods.
        QStringList goods;
        QStringList rows[3];
        // Writes what has gathered for the three tables and empties the lists. An empty list is
        // skipped, as an insert without values would be an error.
        const auto flush = [&] {
            const char* heads[3] = {"Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values ",
                                    "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values ",
                                    "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values "};
            for (int t = 0; t < 3; ++t)
                if (!rows[t].isEmpty()) {
                    account.exec(QString::fromLatin1(heads[t]) + rows[t].join(QLatin1Char(',')));
                    rows[t].clear();
                }
        };
        for (int n = 0; n < count; ++n) {
            // Four digits with leading zeros keep the order of the text the same as that of the
            // numbers up to B9999, and the expected refusals below name goods in this form.
            const QString no = QStringLiteral("B%1").arg(n, 4, 10, QLatin1Char('0'));
            goods << no;
            rows[0] << QStringLiteral("('%1','%1','%1',2.5)").arg(no);
            if (n % 50 != 7)
                rows[1] << QStringLiteral("('%1','S1',5)").arg(no);
            // Every third lot row starts with a cost price of 0 instead of the goods' 2.5, so a
            // move that brings lots into line with their goods has something to change.
            if (n % 70 != 11)
                rows[2] << QStringLiteral("('%1','S1','无','1999-01-01',5,%2)").arg(no).arg(n % 3 == 0 ? 0 : 2.5);
            // The goods list decides when to write, as it gets an entry in every round and the
            // other two never hold more.
            if (rows[0].size() == 100)
                flush();
        }
        // Writes the last batch, which has fewer than 100 goods.
        flush();
        return goods;
    }

    testing_support::AccountFixture account;
};

// Small moves, where single lines matter: keys in another letter case or with a blank, a goods
// named twice, missing rows and the order in which shortages are found.
TEST_F(StockMove, LinesMovedAtOnceEndAsTheyDoOneByOne)
{
    const QDate march(2024, 3, 1);
    // In the case refused by the store, G2 passes first with 4 - 1 = 3, then G1 fails with 10.5 -
    // 11 = -0.5; G2's second line would fail too, so the text shows whether line order was kept.
    // In the one refused by the lot, the store still has 10.5 - 1 - 5 = 4.5, but L1 falls to 4.5 -
    // 5 = -0.5. The receipt taken back brings G2 in S1 to exactly 0, an edge for a price worked
    // out over the stock.
    const Case cases[] = {
        {"a receipt moving the cost price over both stores, rows made where missing, goods in any case",
         {line("g1 ", 2.3333, 10.37, "l1", march), line("G2", 1.5, 8.1), line("G3", 3, 9.99, "L9", QDate(2024, 4, 2)),
          line("G4", 1, 5)},
         posting::Receipt, true},
        {"cost at the stock value where a line has no price", {line("G1", 4), line("G3", 2)}, posting::Receipt, true},
        {"a receipt taken back", {line("G1", 2, 12.5, "L1", march), line("G2", 4, 1)}, posting::Issue, true},
        {"a goods on two lines moving its cost price",
         {line("G1", 1, 20), line("G2", 1, 3), line("g1", 2, 30, "L1", march)}, posting::Receipt, true},
        {"the cost price only, no store", {line("G1", 2, 11), line("G3", 1, 2)}, posting::Receipt, true, posting::Quantity,
         QString()},
        {"a goods on two lines, stock only", {line("G1", 2), line("G2", 1), line("G1 ", 1.25, {}, "L1", march)},
         posting::Issue},
        {"a reservation, never refused", {line("G1", 5), line("G3", 2)}, posting::Issue, false, posting::WillOutQty},
        {"a reservation of a goods on two lines, its rows made by the first, keys in any case",
         {line("G3", 2, {}, "L7", march), line("g3 ", 1.5, {}, "l7", march), line("G1", 1, {}, "l1", march)},
         posting::Receipt, false, posting::WillOutQty},
        {"the store's stock refused first", {line("G2", 1), line("G1", 11), line("G2", 5)}, posting::Issue, true,
         posting::Quantity, QStringLiteral("S1"), false, true},
        {"the lot's stock refused", {line("G1", 1), line("G1", 5, {}, "L1", march)}, posting::Issue, false,
         posting::Quantity, QStringLiteral("S1"), false, true},
        {"below zero where the account allows it", {line("G2", 9), line("G3", 1)}, posting::Issue, true,
         posting::Quantity, QStringLiteral("S1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectPostedAsByLine(c);
    }
}

// Joining goods and reservation in the same statements must not show in the result, neither in the
// figures nor in the text of a refusal.
TEST_F(StockMove, GoodsMovedReleasingTheirReservationEndAsTheTwoMovedInTurn)
{
    const QDate march(2024, 3, 1);
    // In the refused case the first line passes with 4 - 1 = 3 and the second fails with 10.5 - 11
    // = -0.5. Where below zero is allowed, G3 and G4 have no rows in S1, and rows of -2 and -1
    // have to be made.
    const Case cases[] = {
        {"a stock-out from rows there and a lot made", {line("G1", 2, {}, "L1", march), line("g2 ", 1), line("G1", 1.5)},
         posting::Issue},
        {"a stock-out refused on its second line", {line("G2", 1), line("G1", 11)}, posting::Issue, false,
         posting::Quantity, QStringLiteral("S1"), false, true},
        {"a stock-out below zero where allowed, rows made", {line("G3", 2), line("G4", 1, {}, "L2", march)}, posting::Issue,
         false, posting::Quantity, QStringLiteral("S1"), true},
        {"a receipt moving the cost price", {line("G1", 2, 9.5, "L1", march), line("G3", 1, 4)}, posting::Receipt, true},
        {"a receipt of a goods on two lines moving the cost price", {line("G1", 2, 9.5), line("g1", 1, 4, "L1", march)},
         posting::Receipt, true},
        {"no store: the cost price only", {line("G1", 2, 9.5)}, posting::Receipt, true, posting::Quantity, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // G1 has 2 in WillOutQty and nothing seeded in WillInQty. Releasing the 3.5 of the first
        // case takes both below zero, to -1.5 and -3.5, which must not be refused: only the goods
        // themselves can fall short.
        for (const QString& reservation : {posting::WillOutQty, posting::WillInQty}) {
            const auto inTurn = released(c, reservation, false);
            const auto together = released(c, reservation, true);
            EXPECT_EQ(together.first, inTurn.first);
            EXPECT_EQ(together.second, inTurn.second);
            EXPECT_EQ(!inTurn.second.isEmpty(), c.refused) << inTurn.second.toStdString();
        }
    }
}

TEST_F(StockMove, LargeMovesEndAsTheirLinesOneByOne)
{
    const QStringList goods = addGoods(int(stock::SetBasedLines) + 100);
    // One line for each goods, with a quantity that varies by n % 3: a base of -2 gives -2, -1 and
    // 0. The adjustment runs after the line is added and may change any field of it.
    const auto lines = [&](double quantity, const std::function<void(int, posting::Line&)>& adjust = {}) {
        posting::Lines all;
        for (int n = 0; n < goods.size(); ++n) {
            all.push_back(line(goods[n].toUtf8().constData(), quantity + n % 3));
            if (adjust)
                adjust(n, all.back());
        }
        return all;
    };
    const QDate march(2024, 3, 1);
    // Issued with the base of -2 the lines add or do nothing, so the goods without rows are not
    // short and a single line decides: B0333 takes 6 of its 5. B0411 takes 1, which leaves 4 in
    // the store, but from a lot L9 that has no row. In the issue below zero the lines take 3 to 5,
    // so only the goods without a row get there. B0003, named twice, ends at 5 + 1 + 1.5 = 7.5.
    const Case cases[] = {
        {"an issue refused on a line in the middle, the rows missing counting as none",
         lines(-2, [](int n, posting::Line& l) { l.quantity = n == 333 ? 6 : l.quantity; }), posting::Issue, false,
         posting::Quantity, QStringLiteral("S1"), false, true},
        {"an issue refused on its lot alone, its store row holding enough",
         lines(-2, [](int n, posting::Line& l) {
             if (n == 411) {
                 l.quantity = 1;
                 l.lotNo = QStringLiteral("L9");
             }
         }),
         posting::Issue, false, posting::Quantity, QStringLiteral("S1"), false, true},
        {"a receipt making the rows missing, lots and days of the lines, goods in any case and trailing blanks",
         lines(1.25, [&](int n, posting::Line& l) {
             if (n % 9 == 0) {
                 l.lotNo = QStringLiteral("L%1").arg(n % 4);
                 l.inDate = march.addDays(n % 5);
             }
             if (n % 13 == 0 && n % 50 != 7 && n % 70 != 11)   // (a row is made by the goods as its line names it)
                 l.goodsNo = l.goodsNo.toLower() + QLatin1Char(' ');
         }),
         posting::Receipt},
        {"an issue below zero where the account allows it", lines(3), posting::Issue, false, posting::Quantity,
         QStringLiteral("S1"), true},
        {"a reservation, never refused", lines(4), posting::Issue, false, posting::WillOutQty},
        {"a receipt moving the cost price", lines(2, [](int n, posting::Line& l) { l.price = 3 + n % 7; }), posting::Receipt,
         true},
        {"a goods on two lines", [&] {
             posting::Lines all = lines(1);
             all.push_back(line("b0003", 1.5));
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectPostedAsByLine(c);
        // The comparison with a release moves Quantity whatever the case names, so a case on
        // another column has nothing to add there.
        if (c.column != posting::Quantity)
            continue;
        const auto inTurn = released(c, posting::WillOutQty, false);
        const auto together = released(c, posting::WillOutQty, true);
        EXPECT_EQ(together.first, inTurn.first);
        EXPECT_EQ(together.second, inTurn.second);
    }
}

// Lines of a table with a lot column are read; of one without, whose goods
// no two lines share, they move without being read.
TEST_F(StockMove, LargeCountsTakenFromTheirRowsEndAsTheirLinesOneByOne)
{
    // The expected refusal of B0711 depends on this count. It is the highest goods without one of
    // its rows only while there are 712 to 757 goods; a changed constant may call for another
    // name.
    const QStringList goods = addGoods(int(stock::SetBasedLines) * 3 / 2);
    // (a goods with a lot in another store, not in line with its cost price)
    account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) "
                 "Values('B0003','S2','无','1999-01-01',1,0)");
    // The temporary table lasts as long as the connection's session, so the second round has to
    // drop the first one's before it can make it without the lot column.
    for (const bool lotColumn : {true, false}) {
        SCOPED_TRACE(lotColumn ? "lines with a lot column" : "lines without one");
        account.exec(QStringLiteral("If Object_Id('tempdb..#CountLines') Is Not Null Drop Table #CountLines "
                                    "Create Table #CountLines (OrderNo varchar(30), SerialNo int, GoodsNo varchar(20), "
                                    "Quantity float%1)")
                         .arg(lotColumn ? QStringLiteral(", LotNo varchar(50)") : QString()));
        // The lines of count C1: the goods in reverse, each counted n % 5 - 2
        // off its book (3 over where it has no row), the line numbers not in
        // the goods' order; `adjust` then changes them by a statement. Only
        // an issue may be refused, on the goods named.
        const auto count = [&](const char* what, const char* adjust, const char* refused) {
            SCOPED_TRACE(what);
            // Starts each count from an empty table, as the counts share it and adjust its rows.
            account.exec("Delete From #CountLines");
            QStringList rows;
            for (int n = 0; n < goods.size(); ++n) {
                // A 3 occurs only for goods that lack a row, because n % 5 - 2 lies between -2 and
                // 2. The adjusting statements use it to recognise those goods.
                const int off = n % 50 == 7 || n % 70 == 11 ? 3 : n % 5 - 2;
                rows << QStringLiteral("('C1',%1,'%2',%3%4)")
                            .arg(goods.size() - n)
                            .arg(goods[n])
                            .arg(off)
                            .arg(lotColumn ? QStringLiteral(",''") : QString());
                // Writes in batches of 100 and once more at the last goods, whatever has gathered
                // by then.
                if (rows.size() == 100 || n + 1 == goods.size()) {
                    account.exec(QStringLiteral("Insert Into #CountLines(OrderNo,SerialNo,GoodsNo,Quantity%1) Values ")
                                     .arg(lotColumn ? QStringLiteral(",LotNo") : QString())
                                 + rows.join(QLatin1Char(',')));
                    rows.clear();
                }
            }
            // A statement sees the old values in all its expressions, so it can rename B0006 and
            // still set that line's quantity by the old number.
            if (*adjust)
                account.exec(QString::fromUtf8(adjust));
            // Lines with a quantity of 0 are filtered out, so setting 0 takes a line out of the
            // count without deleting it.
            const posting::StoredLines stored{QStringLiteral("#CountLines"), QStringLiteral("C1"),
                                              QStringLiteral("GoodsNo<>'' And IsNull(Quantity,0)<>0")};
            const posting::StockPosting where{"frmTest", QStringLiteral("S1"), false};
            // The same lines go in both directions. As a receipt they cannot fall short, since a
            // negative line takes no more than 4 from a stock of 5; as an issue the positive ones
            // can.
            for (const int inOut : {posting::Receipt, posting::Issue}) {
                // The reference reads the lines with the same table, order number and condition
                // and moves them singly. The other way is given only the description of the rows
                // and fetches what it needs itself.
                const auto byLine = figuresAfter([&] {
                    posting::postStockMovementByLine(account.connection(),
                                                     posting::readLines(account.connection(), stored.table, stored.orderNo,
                                                                        stored.where),
                                                     where, inOut, false);
                });
                const auto fromRows =
                    figuresAfter([&] { posting::postCountedStock(account.connection(), stored, where, inOut); });
                EXPECT_EQ(fromRows.first, byLine.first);
                EXPECT_EQ(fromRows.second, byLine.second);
                // The refusal must carry the expected goods in quotes. Comparing the two texts
                // would not show it if both ways stopped at the same wrong line.
                EXPECT_EQ(byLine.second.contains(QStringLiteral("\"%1\"").arg(QLatin1String(refused))),
                          *refused && inOut == posting::Issue)
                    << byLine.second.toStdString();
            }
        };
        const char* noneMissing = "Update #CountLines Set Quantity=0 Where Quantity=3";
        // B0711 has 5 in the store but no lot row, so taking 3 fails on the lot. Its line comes
        // before those of the other goods with a gap, as the highest goods have the lowest line
        // numbers.
        count("rows made where missing, the stock missing refused", "", "B0711");
        // B0100 and B0400 both take 9 of their 5. B0400 has the lower line number and must be the
        // one refused; a search in the order of the goods would name B0100.
        count("the first line short in line order, not in goods order",
              "Update #CountLines Set Quantity=Case When GoodsNo In ('B0100','B0400') Then 9 When Quantity=3 Then 0 Else Quantity End",
              "B0400");
        // Without the lines of 3 the largest issue is 2 out of 5, so this count goes through in
        // both directions.
        count("none short", noneMissing, "");
        // The two lines have the quantities -1 and -2, so B0005 ends at 5 - 1 - 2 = 2 as a receipt
        // and at 8 as an issue, provided both spellings reach the same row.
        count("a goods on two lines, named in other letter case and with a trailing blank",
              "Update #CountLines Set GoodsNo=Case When GoodsNo='B0006' Then 'b0005 ' Else GoodsNo End,"
              "Quantity=Case When Quantity=3 Then 0 Else Quantity End",
              "");
        // (line by line B0005 alone takes more than its 5; its other line,
        // before it, takes 4 back first)
        count("a goods on two lines, the first taking back what lets the second take more than the stock",
              "Update #CountLines Set GoodsNo=Case When GoodsNo='B0006' Then 'b0005 ' Else GoodsNo End,"
              "Quantity=Case When GoodsNo='B0006' Then -4 When GoodsNo='B0005' Then 7 When Quantity=3 Then 0 Else Quantity End",
              "");
        // Possible only with the lot column, which the statement names. B0300 takes 6 from a store
        // stock of 5 and from a lot L1 that has no row, so the issue is refused, while the receipt
        // makes the lot.
        if (lotColumn)
            count("a line with a lot: the lines moved as read",
                  "Update #CountLines Set LotNo=Case When GoodsNo='B0300' Then 'L1' Else '' End,"
                  "Quantity=Case When GoodsNo='B0300' Then 6 When Quantity=3 Then 0 Else Quantity End",
                  "B0300");
    }
}

} // namespace
