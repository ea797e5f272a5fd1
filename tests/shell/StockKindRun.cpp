// One document of each declared stock document audited, un-audited and
// reversed through its own window: the machinery of the stock-kind tests,
// shared by the tests that walk every kind on an account of their own.

#include "shell/StockKindRun.h"

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/ui/FormHost.h"
#include "support/AnsweringDialogs.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMap>
#include <QMdiArea>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <memory>

namespace stockkinds {

namespace {

// What the stock book holds of one goods: its quantity in each store, in
// each store's lot ("S1/L1"; the empty lot is "无") and its cost price.
struct Book {
    QMap<QString, double> stores;
    QMap<QString, double> lots;
    double cost = 0;
};

// What is not as expected, in words; empty when nothing.
QStringList differences(const Book& expected, const Book& found)
{
    QStringList out;
    const auto compare = [&](const char* what, const QMap<QString, double>& want, const QMap<QString, double>& got) {
        QStringList keys = want.keys() + got.keys();
        keys.removeDuplicates();
        for (const QString& key : keys)
            if (std::abs(want.value(key) - got.value(key)) > 1e-6)
                out << QStringLiteral("%1 %2 holds %3, not %4").arg(QLatin1String(what), key).arg(got.value(key)).arg(want.value(key));
    };
    compare("store", expected.stores, found.stores);
    compare("lot", expected.lots, found.lots);
    if (std::abs(expected.cost - found.cost) > 1e-4)
        out << QStringLiteral("the cost price is %1, not %2").arg(found.cost).arg(expected.cost);
    return out;
}

// The cost price a movement leaves: a receipt into no stock (or one after
// which there is none) takes its price; otherwise the stock's value plus or
// minus the moved quantity at its price, over the stock left, where both
// stay positive; else the price stays.
double costAfter(double stock, double cost, bool receipt, double quantity, double price)
{
    if (receipt && quantity > 0 && (stock <= 0 || stock + quantity <= 0))
        return price;
    const double left = receipt ? stock + quantity : stock - quantity;
    const double value = stock * cost + (receipt ? quantity : -quantity) * price;
    return left > 0 && value >= 0 ? value / left : cost;
}

// One line the test writes: its goods, lot (empty: none), quantity (signed
// where the kind moves by sign) and the price its declared price columns
// hold; every other price column holds Decoy, which no declaration names.
struct Written {
    QString goods;
    QString lot;
    double quantity = 0;
    double price = 0;
    int serialNo = 0;   // 0: the header's line
};
constexpr double Decoy = 9;
const QStringList PriceColumns{QStringLiteral("Price"), QStringLiteral("CKPrice"), QStringLiteral("CPrice")};

// Every goods starts with 10 in each store, in its lot, at its cost price.
constexpr double Opening = 10;

// One document of a declared stock document: its rows of the declaration,
// and the header column and value that turn a conditional direction round
// (empty: none set).
struct StockCase {
    QString document;
    std::vector<const posting::StockLines*> rows;
    QString column;
    QString value;
};

// The documents to audit: one of each declared stock document, and one more
// with the header column set that each "in, out when h.<column>=<value>" (or
// the other way round) of its rows names.
std::vector<StockCase> stockCases()
{
    static const QRegularExpression headerTest(QStringLiteral("^h\\.(\\w+)\\s*=\\s*'?(\\w+)'?$"));
    std::vector<StockCase> cases;
    for (const QString& document : posting::stockDocuments()) {
        StockCase plain{.document = document};
        for (const posting::StockLines& s : posting::stockLines())
            if (s.document == document)
                plain.rows.push_back(&s);
        cases.push_back(plain);
        QSet<QString> turned;
        for (const posting::StockLines* s : plain.rows) {
            const QRegularExpressionMatch m = headerTest.match(s->condition);
            if (s->condition.isEmpty() || turned.contains(s->condition))
                continue;
            turned << s->condition;
            EXPECT_TRUE(m.hasMatch()) << qPrintable(document) << ": this test turns a direction by a header column only, not by "
                                      << qPrintable(s->condition);
            if (m.hasMatch())
                cases.push_back({.document = document, .rows = plain.rows, .column = m.captured(1), .value = m.captured(2)});
        }
    }
    return cases;
}

QString kindName(const posting::StockLines& s)
{
    return QStringLiteral("%1 %2 %3").arg(s.document, s.headerIsLine() ? QStringLiteral("header") : s.lines, s.store);
}

struct StockCaseRun {
    testing_support::AccountFixture& account;
    const StockCase& kind;
    QString orderNo;                      // and its goods' prefix
    QMap<QString, QString> stores;        // the header's store column -> its store
    std::vector<Written> header, lines;   // header: the header's line, when a row is the header

    db::Connection& c() { return account.connection(); }

    QStringList columnsOf(const QString& table)
    {
        QStringList names;
        const auto result = db::query(c(), QStringLiteral("Select * From %1 Where 1=0").arg(table));
        if (result)
            for (const db::ColumnInfo& column : result->columns)
                names << column.name.toCaseFolded();
        return names;
    }

    void stockGoods(const QString& goods, double cost, const QString& lot)
    {
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('%1','%1','货品%1',%2,0)")
                              .arg(goods)
                              .arg(cost));
        for (const QString& store : {QStringLiteral("S1"), QStringLiteral("S2")}) {
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,CostPrice,Amount) Values('%1','%2',%3,%4,%5)")
                                  .arg(goods, store)
                                  .arg(Opening)
                                  .arg(cost)
                                  .arg(Opening * cost));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
                                             "Values('%1','%2','%3','%4',0,%5,%6)")
                                  .arg(goods, store, lot.isEmpty() ? QStringLiteral("无") : lot,
                                       lot.isEmpty() ? QStringLiteral("1999-01-01") : QStringLiteral("2024-01-02"))
                                  .arg(Opening)
                                  .arg(cost));
        }
    }

    // The values of a line's columns the table has: goods, quantity, the
    // price columns (the declared ones at the line's price), amounts, lot.
    void fillLine(const Written& w, const QStringList& has, const QSet<QString>& declared, QStringList& columns, QStringList& values)
    {
        const auto set = [&](const QString& column, const QString& value) {
            if (has.contains(column.toCaseFolded()) && !columns.contains(column)) {
                columns << column;
                values << value;
            }
        };
        set(QStringLiteral("GoodsNo"), QLatin1Char('\'') + w.goods + QLatin1Char('\''));
        set(QStringLiteral("GoodsCode"), QLatin1Char('\'') + w.goods + QLatin1Char('\''));
        set(QStringLiteral("Quantity"), QString::number(w.quantity));
        QMap<QString, double> prices;
        for (const QString& column : PriceColumns)
            prices[column] = declared.contains(column.toCaseFolded()) ? w.price : Decoy;
        for (const QString& column : PriceColumns)
            set(column, QString::number(prices[column]));
        set(QStringLiteral("CKAmount"), QString::number(w.quantity * prices[QStringLiteral("CKPrice")]));
        set(QStringLiteral("Amount"), QString::number(w.quantity * prices[QStringLiteral("Price")]));
        set(QStringLiteral("CAmount"), QString::number(w.quantity * prices[QStringLiteral("CPrice")]));
        set(QStringLiteral("AccountQuantity"), QString::number(Opening));
        set(QStringLiteral("RealQuantity"), QString::number(Opening + w.quantity));
        if (!w.lot.isEmpty()) {
            set(QStringLiteral("LotNo"), QLatin1Char('\'') + w.lot + QLatin1Char('\''));
            set(QStringLiteral("IsLotLotNo"), QStringLiteral("1"));
            set(QStringLiteral("InDate"), QStringLiteral("'2024-01-02'"));
        }
    }

    // Stores the document, not audited, and its goods in stock: each header
    // store column a store of its own, the header's line (goods H, in lot L1)
    // where a row is the header, two lines of the line table (goods A in lot
    // L1, goods B in none; counted above and below the book where they move
    // by sign). The goods are numbered after the document.
    void write(int number)
    {
        orderNo = QStringLiteral("KD%1").arg(number);
        bool bySign = false;
        QSet<QString> declaredHeader, declaredLines;
        QString lineTable;
        for (const posting::StockLines* s : kind.rows) {
            bySign = bySign || s->direction == posting::StockLines::Direction::BySign;
            QSet<QString>& declared = s->headerIsLine() ? declaredHeader : declaredLines;
            for (const QString& price : {s->receiptPrice, s->issuePrice})
                if (!price.isEmpty())
                    declared << price.toCaseFolded();
            if (!s->headerIsLine())
                lineTable = s->lines;
            // A line worth its own price keeps it as its stock value, as
            // its window and the documents an audit writes store it.
            if (!s->headerIsLine() && posting::linesWorthTheirPrice(s->lines))
                declared << QStringLiteral("ckprice");
            if (!stores.contains(s->store))
                stores[s->store] = stores.isEmpty() ? QStringLiteral("S1") : QStringLiteral("S2");
        }
        stockGoods(orderNo + QLatin1Char('A'), 4, QStringLiteral("L1"));
        stockGoods(orderNo + QLatin1Char('B'), 5, {});
        stockGoods(orderNo + QLatin1Char('H'), 4, QStringLiteral("L1"));

        const QStringList has = columnsOf(kind.document);
        QStringList columns{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag")};
        QStringList values{QLatin1Char('\'') + orderNo + QLatin1Char('\''), QStringLiteral("'2024-03-05'"), QStringLiteral("0")};
        for (auto it = stores.cbegin(); it != stores.cend(); ++it)
            columns << it.key(), values << QLatin1Char('\'') + it.value() + QLatin1Char('\'');
        static const QRegularExpression numeral(QStringLiteral("^\\d+$"));
        if (!kind.column.isEmpty())
            columns << kind.column,
                values << (numeral.match(kind.value).hasMatch() ? kind.value : QLatin1Char('\'') + kind.value + QLatin1Char('\''));
        for (const posting::StockLines* s : kind.rows)
            if (s->headerIsLine() && header.empty()) {
                header.push_back({.goods = orderNo + QLatin1Char('H'), .lot = s->lot.isEmpty() ? QString() : QStringLiteral("L1"),
                                  .quantity = 5, .price = 1});
                fillLine(header.front(), has, declaredHeader, columns, values);
            }
        account.exec(QStringLiteral("Insert Into %1(%2) Values(%3)")
                              .arg(kind.document, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
        if (lineTable.isEmpty())
            return;
        const QStringList lineHas = columnsOf(lineTable);
        const bool lots = std::any_of(kind.rows.begin(), kind.rows.end(), [](const posting::StockLines* s) {
            return !s->headerIsLine() && !s->lot.isEmpty();
        });
        lines = {{.goods = orderNo + QLatin1Char('A'), .lot = lots ? QStringLiteral("L1") : QString(), .quantity = 5, .price = 1, .serialNo = 1},
                 {.goods = orderNo + QLatin1Char('B'), .quantity = bySign ? -4.0 : 4.0, .price = 2, .serialNo = 2}};
        for (const Written& w : lines) {
            QStringList lineColumns{QStringLiteral("OrderNo"), QStringLiteral("SerialNo")};
            QStringList lineValues{QLatin1Char('\'') + orderNo + QLatin1Char('\''), QString::number(w.serialNo)};
            fillLine(w, lineHas, declaredLines, lineColumns, lineValues);
            account.exec(QStringLiteral("Insert Into %1(%2) Values(%3)")
                                  .arg(lineTable, lineColumns.join(QLatin1Char(',')), lineValues.join(QLatin1Char(','))));
        }
    }

    // What a document needs besides its own rows before its audit: the
    // whole stocktake (method two) posts its lines once an audited count
    // sheet of it stands.
    void prepare()
    {
        if (kind.document.compare(QLatin1String("CKWholeCheck"), Qt::CaseInsensitive) != 0)
            return;
        account.exec(QStringLiteral("Insert Into CKSaveCheck(OrderNo,OrderDate,WholeOrderNo,StoreNo,CheckFlag) "
                                         "Values('C%1','2024-03-05','%1','%2',1)").arg(orderNo, stores.first()));
        for (const Written& w : lines)
            account.exec(QStringLiteral("Insert Into CKSaveCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('C%1',%2,'%3',%4)")
                                  .arg(orderNo).arg(w.serialNo).arg(w.goods).arg(Opening + w.quantity));
    }

    Book bookOf(const QString& goods)
    {
        Book book;
        db::forEachRow(c(), QStringLiteral("Select StoreNo, Quantity From CKCurrStore Where GoodsNo='%1' And Quantity<>0").arg(goods),
                       [&](const db::Row& row) { book.stores[row.toString(0).trimmed()] += row.toDouble(1); });
        db::forEachRow(c(),
                       QStringLiteral("Select StoreNo, LotNo, Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='%1' "
                                      "Group By StoreNo, LotNo Having Sum(Quantity)<>0").arg(goods),
                       [&](const db::Row& row) {
                           book.lots[row.toString(0).trimmed() + QLatin1Char('/') + row.toString(1).trimmed()] += row.toDouble(2);
                       });
        book.cost = account.scalar(QStringLiteral("Select IsNull(CostPrice,0) From JBGoods Where GoodsNo='%1'").arg(goods)).toDouble();
        return book;
    }

    QMap<QString, Book> books()
    {
        QMap<QString, Book> all;
        for (const QChar g : {QLatin1Char('A'), QLatin1Char('B'), QLatin1Char('H')})
            all[orderNo + g] = bookOf(orderNo + g);
        return all;
    }

    // The stored line of a row: the header's, or the line of its number
    // joined to the header (h and d, as the declaration's conditions name them).
    QString storedLine(const posting::StockLines& s, const Written& w)
    {
        return s.headerIsLine() ? QStringLiteral("%1 h Where h.OrderNo='%2'").arg(s.document, orderNo)
                                : QStringLiteral("%1 d Join %2 h On h.OrderNo=d.OrderNo Where h.OrderNo='%3' And d.SerialNo=%4")
                                      .arg(s.lines, s.document, orderNo)
                                      .arg(w.serialNo);
    }

    // Whether the declared condition holds for the stored line.
    bool holds(const posting::StockLines& s, const Written& w)
    {
        return account.scalar(QStringLiteral("Select Count(*) From %1 And (%2)").arg(storedLine(s, w), s.condition)).toInt() > 0;
    }

    // The price the line holds in a column as it stands: an audit may price
    // its lines before their stock moves (the outsourcing receipt's stock
    // cost, from its price and the material issued for it).
    double priceIn(const posting::StockLines& s, const Written& w, const QString& column)
    {
        return account
            .scalar(QStringLiteral("Select IsNull(%1.%2,0) From %3").arg(s.headerIsLine() ? QStringLiteral("h") : QStringLiteral("d"), column, storedLine(s, w)))
            .toDouble();
    }

    // The books the audit leaves as the declaration says, from the books
    // before it: each row's lines in or out of its store (and lot), the cost
    // price moved at the line's declared price column, or not at all where it
    // says cost or the kind is a transfer.
    QMap<QString, Book> expectedAfterAudit(QMap<QString, Book> books, QStringList& moves)
    {
        using Direction = posting::StockLines::Direction;
        for (const posting::StockLines* s : kind.rows) {
            for (const Written& w : s->headerIsLine() ? header : lines) {
                bool out = false;
                switch (s->direction) {
                case Direction::In: out = false; break;
                case Direction::Out: out = true; break;
                case Direction::BySign: out = w.quantity < 0; break;
                case Direction::InUnless: out = holds(*s, w); break;
                case Direction::OutUnless: out = !holds(*s, w); break;
                }
                const double q = std::abs(w.quantity);
                if (q == 0)
                    continue;
                Book& book = books[w.goods];
                const QString store = stores.value(s->store);
                const QString column = s->changesGoodsTotal() ? (out ? s->issuePrice : s->receiptPrice) : QString();
                const double price = column.isEmpty() ? 0 : priceIn(*s, w, column);
                moves << QStringLiteral("%1 %2 %3 of %4 %5 %6")
                             .arg(kindName(*s), out ? QStringLiteral("out of") : QStringLiteral("into"), store)
                             .arg(q)
                             .arg(w.goods, column.isEmpty() ? QStringLiteral("at cost") : QStringLiteral("at %1 %2").arg(column).arg(price));
                if (!column.isEmpty()) {
                    double stock = 0;
                    for (const double held : book.stores)
                        stock += held;
                    book.cost = costAfter(stock, book.cost, !out, q, price);
                }
                // The lots move with the store: a line of no lot (or of a
                // kind that declares none) in the empty lot.
                book.stores[store] += out ? -q : q;
                book.lots[store + QLatin1Char('/') + (s->lot.isEmpty() || w.lot.isEmpty() ? QStringLiteral("无") : w.lot)] += out ? -q : q;
            }
        }
        for (Book& book : books) {
            book.stores.removeIf([](const auto& held) { return std::abs(held.value()) < 1e-9; });
            book.lots.removeIf([](const auto& held) { return std::abs(held.value()) < 1e-9; });
        }
        return books;
    }

    void expectBooks(const QMap<QString, Book>& expected, const char* when, const QStringList& moves)
    {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QStringList wrong = differences(it.value(), bookOf(it.key()));
            EXPECT_TRUE(wrong.isEmpty()) << qPrintable(kind.document) << (kind.column.isEmpty() ? "" : " with ")
                                         << qPrintable(kind.column.isEmpty() ? QString() : kind.column + QLatin1Char('=') + kind.value)
                                         << ", " << when << ", goods " << qPrintable(it.key()) << ": "
                                         << qPrintable(wrong.join(QStringLiteral("; "))) << "\n  as declared: "
                                         << qPrintable(moves.join(QStringLiteral("; ")));
        }
    }
};

// The windows open in an MDI area of their own, set as the forms' host for
// the test and cleared after it whichever way it ends.
struct WindowHost {
    QMdiArea area;
    WindowHost()
    {
        area.resize(1000, 700);
        area.show();
        ui::setMdiArea(&area);
    }
    ~WindowHost()
    {
        area.closeAllSubWindows();
        testing_support::settle();
        ui::setMdiArea(nullptr);
    }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;
};

} // namespace

void auditEachStockKind(testing_support::AccountFixture& account)
{
    for (const char* store : {"S1", "S2"})
        account.exec(QStringLiteral("If Not Exists(Select * From JBStore Where StoreNo='%1') "
                                    "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('%1','%1','%1号仓')")
                         .arg(QLatin1String(store)));
    WindowHost host;
    testing_support::AnsweringDialogs answers;
    answers.onModal = testing_support::AnsweringDialogs::confirm;   // a stocktake's method: the goods counted only
    int number = 0;
    for (const StockCase& kind : stockCases()) {
        StockCaseRun run{account, kind};
        run.write(++number);
        run.prepare();
        SCOPED_TRACE((kind.document + QLatin1Char(' ') + run.orderNo
                      + (kind.column.isEmpty() ? QString() : QStringLiteral(" with %1=%2").arg(kind.column, kind.value)))
                         .toStdString());
        const QMap<QString, Book> before = run.books();

        const QString type =
            account.scalar(QStringLiteral("Select OrderType From V_JXCAllOrder Where OrderNo='%1'").arg(run.orderNo)).toString();
        const QString className = forms::documentFormOf(type);
        ASSERT_FALSE(className.isEmpty()) << "no window opens the document type " << qPrintable(type);
        const std::unique_ptr<QWidget> window(forms::createForm(className, {.orderNo = run.orderNo}));
        auto* form = qobject_cast<framework::TfrmRootOrder*>(window.get());
        ASSERT_NE(form, nullptr) << qPrintable(className);
        form->Open();
        testing_support::settle();
        const QString flag = QStringLiteral("Select IsNull(%1,0) From %2 Where OrderNo='%3'")
                                 .arg(form->setup().stateFlagField, kind.document, run.orderNo);
        const QString reversed = QStringLiteral("Select IsNull(HasRed,0) From %1 Where OrderNo='%2'").arg(kind.document, run.orderNo);
        const auto press = [&](QAction* action, const char* what, const QString& sql, int expected, const char* why = "") {
            answers.shown.clear();
            if (!action->isVisible() || !action->isEnabled()) {
                ADD_FAILURE() << qPrintable(kind.document) << ": its window offers no " << what << why;
                return false;
            }
            action->trigger();
            testing_support::settle();
            const bool done = account.scalar(sql).toInt() == expected;
            EXPECT_TRUE(done) << qPrintable(kind.document) << ": the " << what << " did not go through: "
                              << qPrintable(answers.shown.join(QStringLiteral(" | ")));
            return done;
        };

        // When the stock moved: recorded by the audit, forgotten by the un-audit.
        const QString moment = QStringLiteral("Select Count(*) From %1 Where OrderNo='%2' And StockMoved Is Not Null")
                                   .arg(kind.document, run.orderNo);
        const testing_support::StockCheckStart start = testing_support::stockCheckStart(account.connection());
        QStringList moves;
        if (press(form->bCheck, "audit", flag, 1)) {
            run.expectBooks(run.expectedAfterAudit(before, moves), "after the audit", moves);
            EXPECT_EQ(account.scalar(moment).toInt(), 1) << "the audit records when the stock moved";
            testing_support::expectStockAsBefore(account.connection(), start, "the audit");
            if (press(form->bUnCheck, "un-audit", flag, 0))
                run.expectBooks(before, "after the un-audit", moves);
            EXPECT_EQ(account.scalar(moment).toInt(), 0);
            testing_support::expectStockAsBefore(account.connection(), start, "the un-audit");
        }
        // A document its declaration says a red copy takes back is reversed
        // through 冲红 as well; one it says none takes back offers none.
        if (!kind.rows.front()->redCopy)
            EXPECT_FALSE(form->bRed->isVisible()) << qPrintable(kind.document)
                                                  << ": its window offers 冲红, though its declaration says 'Red copy: no'";
        else if (account.scalar(flag).toInt() == 0 && press(form->bCheck, "second audit", flag, 1)
                 && press(form->bRed, "red reversal (冲红)", reversed, 1, ", though its declaration says 'Red copy: yes'")) {
            run.expectBooks(before, "after the red reversal", moves);
            EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From %1 Where IsNull(RedFlag,0)=1 And StockMoved Is Null")
                                         .arg(kind.document))
                          .toInt(),
                      0)
                << "the red copy records when it took the stock back";
            testing_support::expectStockAsBefore(account.connection(), start, "the red reversal");
        }
    }
}

void expectEachStockKindRefused(testing_support::AccountFixture& account, const QString& message)
{
    for (const char* store : {"S1", "S2"})
        account.exec(QStringLiteral("If Not Exists(Select * From JBStore Where StoreNo='%1') "
                                    "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('%1','%1','%1号仓')")
                         .arg(QLatin1String(store)));
    WindowHost host;
    testing_support::AnsweringDialogs answers;
    answers.onModal = testing_support::AnsweringDialogs::confirm;
    int number = 500;
    for (const StockCase& kind : stockCases()) {
        if (!kind.column.isEmpty())
            continue;   // one document of each kind
        StockCaseRun run{account, kind};
        run.write(++number);
        run.prepare();
        SCOPED_TRACE((kind.document + QLatin1Char(' ') + run.orderNo).toStdString());
        const QMap<QString, Book> before = run.books();
        const QString type =
            account.scalar(QStringLiteral("Select OrderType From V_JXCAllOrder Where OrderNo='%1'").arg(run.orderNo)).toString();
        const QString className = forms::documentFormOf(type);
        ASSERT_FALSE(className.isEmpty()) << "no window opens the document type " << qPrintable(type);
        const auto open = [&] {
            std::unique_ptr<QWidget> window(forms::createForm(className, {.orderNo = run.orderNo}));
            if (auto* form = qobject_cast<framework::TfrmRootOrder*>(window.get())) {
                form->Open();
                testing_support::settle();
            }
            return window;
        };
        std::unique_ptr<QWidget> window = open();
        auto* form = qobject_cast<framework::TfrmRootOrder*>(window.get());
        ASSERT_NE(form, nullptr) << qPrintable(className);
        const QString flagField = form->setup().stateFlagField;
        const QString flag = QStringLiteral("Select IsNull(%1,0) From %2 Where OrderNo='%3'").arg(flagField, kind.document, run.orderNo);
        const auto refused = [&](QAction* action, const char* what, int flagStays) {
            answers.shown.clear();
            if (!action->isVisible() || !action->isEnabled()) {
                ADD_FAILURE() << qPrintable(kind.document) << ": its window offers no " << what;
                return;
            }
            action->trigger();
            testing_support::settle();
            EXPECT_EQ(account.scalar(flag).toInt(), flagStays) << "the " << what << " went through";
            EXPECT_TRUE(answers.shown.filter(message).size() == 1)
                << "the " << what << " said: " << qPrintable(answers.shown.join(QStringLiteral(" | ")));
            run.expectBooks(before, what, {});
        };
        refused(form->bCheck, "audit", 0);

        // One audited before the program was upgraded: its stock is in the
        // books as it stands, and stays there.
        account.exec(QStringLiteral("Update %1 Set %2=1 Where OrderNo='%3'").arg(kind.document, flagField, run.orderNo));
        window.reset();
        window = open();
        form = qobject_cast<framework::TfrmRootOrder*>(window.get());
        refused(form->bUnCheck, "un-audit", 1);
        if (kind.rows.front()->redCopy)
            refused(form->bRed, "red reversal", 1);
    }
}

} // namespace stockkinds
