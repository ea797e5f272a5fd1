// Typing on the lines of a line-editing document, on a real account with
// 100,000 goods: a quantity typed on a line of a 1,000-line document
// (the line's arithmetic through its field handlers, then the footer's sums
// of the grid), and a barcode scanned into an empty line (the goods
// resolved by name, code and barcode, the line filled: units, inspection,
// the arithmetic once per write, the proposed price, the header's store).
// The plain side does the same reads and writes by hand: SQLite statements
// prepared once and reused, the line's figures computed in place.
//
// Each of ours runs once first in a fresh process (nothing translated or
// prepared yet) and then warm.

#include "GuiBenchMain.h"
#include "common/ProcessValues.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/AccountFixture.h"
#include "support/TemplateModule.h"
#include "PlainStatements.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Measures two edits on an open document window, a typed quantity and a scanned barcode, against
// the same steps done by hand in SQLite and plain arrays. The shared account is filled once, and
// its keys, codes and barcodes all derive from a running number, so each benchmark can work out
// which goods to expect. The window cases write to a field of the data set and rely on the
// handlers having finished when the write returns. The rounds step through lines and goods with a
// fixed stride, so they do not stay on one row.
constexpr int GoodsCount = 100000;
constexpr int LineCount = 1000;

using bench::check;

// Goods 1 is 1111000001 and goods 100000 is 1111100000. The filling of the account and the check
// after a scan both use this, so they agree by construction.
QByteArray goodsKey(int r)
{
    return "1111" + QByteArray::number(r).rightJustified(6, '0');
}
// Always 13 digits for the goods here: goods 1 is 6900000000001. Codes start with G and names with
// Chinese text, so a barcode can match neither of them.
QByteArray barcodeOf(int r)
{
    return "690" + QByteArray::number(r).rightJustified(10, '0');
}

// The footer sums only the fields listed here. typeQuantity reads the footer of BuyAmount, so that
// field has to stay in the list.
framework::BillSetup billSetup()
{
    framework::DocumentSetup document{
        .formName = QStringLiteral("frmFxBill"),
        .caption = QStringLiteral("样板进货单"),
        .dataNo = QStringLiteral("SQLFxBill"),
        .detailDataNo = QStringLiteral("SQLFxBillDetail"),
        .mainTable = QStringLiteral("FxBill"),
        .detailTable = QStringLiteral("FxBillDetail"),
        .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("UnitQuantity"), QStringLiteral("BuyAmount"),
                      QStringLiteral("TaxAmount"), QStringLiteral("Amount")},
    };
    return {.document = std::move(document), .lineRules = {.priceSide = framework::PriceSide::Purchase}};
}

// An account with 100,000 goods and a stored document of 1,000 lines.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    Account()
    {
        // Loaded before the transaction opens below, so none of the loading falls inside it.
        testing_support::loadModule(account, QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/documents/tests/billmodule"));
        sqlite3* h = account.connection().handle();
        const QByteArray name = QStringLiteral("不锈钢六角螺栓").toUtf8();
        const QByteArray unit = QStringLiteral("个").toUtf8();
        // One transaction covers all the goods and the document; committing each of the 101,001
        // inserts by itself would make the set-up far slower.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,BRefPrice,CostPrice,BarCode,"
                                 "StopFlag) VALUES(?,?,?,?,?,?,?,?,0)",
                                 -1, &s, nullptr),
              h);
        // Goods 100 gets code G000100, model M8x30-3 (100 % 97), reference price 2.35 (0.35 + 100
        // % 7) and cost price 0.3.
        for (int r = 1; r <= GoodsCount; ++r) {
            const QByteArray key = goodsKey(r);
            const QByteArray code = "G" + QByteArray::number(r).rightJustified(6, '0');
            const QByteArray model = "M8x30-" + QByteArray::number(r % 97);
            const QByteArray barcode = barcodeOf(r);
            const QByteArray goodsName = name + QByteArray::number(r);
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, goodsName.constData(), int(goodsName.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            // The unit outlives the loop, so it may be bound without a copy. The texts built in
            // each pass are bound with SQLITE_TRANSIENT, which copies them.
            sqlite3_bind_text(s, 5, unit.constData(), int(unit.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 6, 0.35 + r % 7);
            sqlite3_bind_double(s, 7, 0.3 + r % 5);
            sqlite3_bind_text(s, 8, barcode.constData(), int(barcode.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "INSERT INTO FxBill(OrderNo,OrderDate,StoreNo,StoreName) VALUES('FB1000','2024-03-01','1','成品库')",
                           nullptr, nullptr, nullptr),
              h);
        // Each line starts out consistent: 2 * 5 = 10, 13% tax on it 1.3, together 11.3. The plain
        // side starts from the same figures, and typeQuantity takes a BuyAmount of 10 as the sign
        // of an untouched line.
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO FxBillDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,Unit,UnitRate,"
                                 "UnitQuantity,Quantity,UnitPrice,OrigPrice,Discount,Price,BuyAmount,TaxRate,TaxAmount,Amount) "
                                 "VALUES('FB1000',?,?,?,?,'个','个',1,2,2,5,5,100,5,10,13,1.3,11.3)",
                                 -1, &s, nullptr),
              h);
        // Line r holds goods r, which is how the plain side finds the goods of a line from its
        // position.
        for (int r = 1; r <= LineCount; ++r) {
            const QByteArray key = goodsKey(r);
            const QByteArray code = "G" + QByteArray::number(r).rightJustified(6, '0');
            sqlite3_bind_int(s, 1, r);
            sqlite3_bind_text(s, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, name.constData(), int(name.size()), SQLITE_STATIC);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // Kept in the process and not in the account, so it has to be set in every process that
        // builds one.
        common::PurchasePriceSource = 0;
    }
};

// The document window, open and in edit mode.
std::unique_ptr<framework::TfrmRootOrderBill> openBill(const QString& orderNo)
{
    auto form = std::make_unique<framework::TfrmRootOrderBill>(billSetup());
    form->setRequest({.orderNo = orderNo, .connection = &Account::instance().account.connection()});
    form->resize(1000, 600);
    form->show();
    // Lets the events waiting after show() run now, so they do not land in the first timed round.
    QApplication::processEvents();
    return form;
}

// ---- A quantity typed on a line of a 1,000-line document -------------------------------------------------

void typeQuantity(benchmark::State& state)
{
    Account::instance();
    auto form = openBill(QStringLiteral("FB1000"));
    // Puts the document into edit mode, which the writes to its lines need.
    form->bEdit->trigger();
    db::DataSet& lines = *form->dtsDetail;
    const int buyAmount = form->dbgDetail->columnOfField(QStringLiteral("BuyAmount"));
    int n = 0;
    for (auto _ : state) {
        // Record numbers start at 1. 389 shares no factor with 1000, so all lines are visited
        // before one repeats: 1, 390, 779, 168 and so on.
        const int row = 1 + (n * 389) % LineCount;
        lines.setRecNo(row);
        // The values run from 3 to 9 and never equal the stored 2. A line met again 1,000 rounds
        // later gets another value too, since 1000 is no multiple of 7, so each write is a real
        // change.
        lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(3 + n % 7);
        benchmark::DoNotOptimize(form->dbgDetail->footerText(buyAmount));
        ++n;
    }
    // With price 5 the smallest typed quantity gives 15, so a 10 on the last line visited means
    // that the handlers did not run.
    if (lines.fieldByName(QStringLiteral("BuyAmount")).asFloat() == 10)
        state.SkipWithError("the line was not recomputed");
}
[[maybe_unused]] const bool quantityRegistered = bench::firstInProcessAndWarm("BM_TypeQuantityOn1000Lines", typeQuantity);

// By hand: the goods' unit row read by a prepared statement, the line's
// figures computed in place, the footer summed over the 1,000 lines.
void BM_PlainQuantityOn1000Lines(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT BaseUnit,SmallUnit,BigUnit,SmallUnitQty,BigUnitQty,DiscountFlag,MaxBPrice FROM JBGoods "
                                "WHERE GoodsNo=?", -1, &s, nullptr),
          h);
    // Starts from the figures stored on the 1,000 lines, so both sides compute on the same
    // numbers.
    std::vector<double> quantity(LineCount, 2), price(LineCount, 5), amount(LineCount, 10), tax(LineCount, 1.3);
    int n = 0;
    for (auto _ : state) {
        const int row = (n * 389) % LineCount;
        // The arrays count from 0 and the goods from 1, hence the + 1.
        const QByteArray key = goodsKey(row + 1);
        sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(s, 3));
        sqlite3_reset(s);
        quantity[row] = 3 + n % 7;
        amount[row] = quantity[row] * price[row];
        tax[row] = amount[row] * 0.13;
        // Added up afresh over all lines each round, not corrected by the difference, and handed
        // to DoNotOptimize so that the compiler cannot drop the loop.
        double sum = 0;
        for (double a : amount)
            sum += a;
        benchmark::DoNotOptimize(sum);
        ++n;
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_PlainQuantityOn1000Lines)->Unit(benchmark::kMillisecond);

// ---- A barcode scanned into an empty line ------------------------------------------------------------------

void scanBarcode(benchmark::State& state)
{
    Account::instance();
    auto form = openBill(QString());
    form->bAdd->trigger();
    db::DataSet& master = *form->dtsMain;
    // Keeps the StoreName handler off while the header is filled by hand, and for as long as quiet
    // lives, which is to the end of the function. It is declared after form and so goes before it.
    framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("StoreName")});
    master.fieldByName(QStringLiteral("StoreNo")).setAsString(QStringLiteral("1"));
    master.fieldByName(QStringLiteral("StoreName")).setAsString(QStringLiteral("成品库"));
    db::DataSet& lines = *form->dtsDetail;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Walks round the padded lines of the new document, so the same line comes up again after
        // PaddedLineCount scans and has to be emptied first.
        lines.setRecNo(1 + n % framework::PaddedLineCount);
        lines.edit();
        // Besides emptying the line, this makes the check below meaningful: a number left from an
        // earlier scan cannot pass for the new one.
        lines.fieldByName(QStringLiteral("GoodsNo")).clear();
        state.ResumeTiming();
        // 7919 shares no factor with 100,000, so every goods is scanned once before any repeats:
        // first goods 1, then 7920, then 15839.
        const int goods = 1 + (n * 7919) % GoodsCount;
        // The barcode is written into the code field, as a scanner would type it, and the handlers
        // have to find the goods from it. The number they fill in is compared straight after,
        // within the measured time.
        lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QString::fromLatin1(barcodeOf(goods)));
        if (lines.fieldByName(QStringLiteral("GoodsNo")).asString() != QString::fromLatin1(goodsKey(goods))) {
            state.SkipWithError("the barcode did not fill its goods");
            break;
        }
        ++n;
    }
}
[[maybe_unused]] const bool barcodeRegistered = bench::firstInProcessAndWarm("BM_ScanBarcodeIntoEmptyLine", scanBarcode);

// By hand: the same three lookups (name, code, barcode) and the goods row,
// prepared once, and the line's columns set in place.
void BM_PlainScanBarcode(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* byName = nullptr;
    sqlite3_stmt* byCode = nullptr;
    sqlite3_stmt* byBarcode = nullptr;
    sqlite3_stmt* row = nullptr;
    // The three lookups differ only in the column they compare, and each passes over stopped
    // goods. The fourth statement reads the whole row by its key.
    check(sqlite3_prepare_v2(h, "SELECT GoodsNo,BarCode FROM JBGoods WHERE StopFlag=0 AND GoodsName=?", -1, &byName, nullptr), h);
    check(sqlite3_prepare_v2(h, "SELECT GoodsNo,BarCode FROM JBGoods WHERE StopFlag=0 AND GoodsCode=?", -1, &byCode, nullptr), h);
    check(sqlite3_prepare_v2(h, "SELECT GoodsNo,BarCode FROM JBGoods WHERE StopFlag=0 AND BarCode=?", -1, &byBarcode, nullptr), h);
    check(sqlite3_prepare_v2(h, "SELECT * FROM JBGoods WHERE GoodsNo=?", -1, &row, nullptr), h);
    int n = 0;
    for (auto _ : state) {
        const QByteArray barcode = barcodeOf(1 + (n * 7919) % GoodsCount);
        QByteArray found;
        // Tried in this order until one gives goods; once found is set, the later statements are
        // bound but not stepped. For these barcodes the name and the code find nothing, so all
        // three searches are paid for.
        for (sqlite3_stmt* s : {byName, byCode, byBarcode}) {
            sqlite3_bind_text(s, 1, barcode.constData(), int(barcode.size()), SQLITE_TRANSIENT);
            if (found.isEmpty() && sqlite3_step(s) == SQLITE_ROW)
                found = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_reset(s);
        }
        sqlite3_bind_text(row, 1, found.constData(), int(found.size()), SQLITE_TRANSIENT);
        // The texts are copied into strings because SQLite's pointers hold only until the next
        // step or reset. A NULL column gives a null pointer, which fromUtf8 turns into an empty
        // string.
        std::vector<QString> cells;
        while (sqlite3_step(row) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(row); ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(row, c))));
        sqlite3_reset(row);
        benchmark::DoNotOptimize(cells.data());
        ++n;
    }
    for (sqlite3_stmt* s : {byName, byCode, byBarcode, row})
        sqlite3_finalize(s);
}
BENCHMARK(BM_PlainScanBarcode)->Unit(benchmark::kMillisecond);

} // namespace

// Both window benchmarks destroy their form before they return, so no window is left on the
// connection by the time the account is released.
int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
