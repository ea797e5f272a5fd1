// Importing 10,000 goods from a workbook (.xlsx, made once by LibreOffice
// and kept beside the program): the file read, categories and brands turned
// into numbers, every row keyed and inserted, its line written to the result
// box; the first time in the process and warm. The plain side reads the same
// workbook with the same library and inserts its rows through one reused
// SQLite statement.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "masterdata/baseimport/BaseImport.h"
#include "masterdata/baseimport/ImportBaseInfo.h"
#include "platform/db/Connection.h"
#include "platform/files/TableSource.h"
#include "support/AccountFixture.h"
#include "support/ProgramFolder.h"
#include "support/Workbooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using bench::check;

// Times the import of a goods workbook from the file to the stored rows, and beside it a plain
// insert of the same sheet. Both sides take the account and the workbook from one shared holder,
// whose constructor also names the program that reads tables, so it has to be asked for before a
// workbook is opened. Each round removes the goods it added while the clock is paused, so every
// round starts from the same tables.
constexpr int rowCount = 10000;

// A function and not a constant, because the program's folder can only be asked for once the
// application object exists.
QString workbook()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("goods10000.xlsx"));
}

// Holds the account and the text box the import reports into. The box is a widget, so this can
// only be built after the QApplication.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QPlainTextEdit resultBox;

    Account()
    {
        files::setTableReaderProgram(testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/korvexread"));
        // The one brand the sheet names must be there beforehand. The categories are not inserted
        // here, and each round deletes them again after the import.
        account.exec(QStringLiteral("Insert Into JBBrand(BrandNo,BrandCode,BrandName) Values('B1','B1','老牌')"));
        // An existing workbook is used as it stands. Changes to the rows or to rowCount below take
        // effect only once the old goods10000.xlsx has been deleted.
        if (!QFile::exists(workbook())) {
            // Both sides find their columns by these headings, so a renamed heading has to be
            // changed in plainInsert too.
            std::vector<QStringList> rows{{"商品编号", "商品名称", "型号规格", "基本单位", "商品类别", "品牌名称", "参考进价", "备注"}};
            // Row 1 gets model M8x1, category 五金1, brand 老牌 and price 1.35. Every third row has no
            // brand, the categories repeat after 20 rows and the prices run from 0.35 to 6.35.
            for (int r = 1; r <= rowCount; ++r)
                rows.push_back({QStringLiteral("'X%1").arg(r, 6, 10, QLatin1Char('0')), QStringLiteral("不锈钢螺栓%1").arg(r),
                                QStringLiteral("M8x%1").arg(r % 97), QStringLiteral("个"), QStringLiteral("五金%1").arg(r % 20),
                                r % 3 ? QStringLiteral("老牌") : QString(), QString::number(0.35 + r % 7), QString()});
            if (!testing_support::makeWorkbook(workbook(), rows))
                throw std::runtime_error("the workbook could not be made");
        }
    }
};

void importGoods(benchmark::State& state)
{
    Account& a = Account::instance();
    const baseimport::ImportTarget& goods = *baseimport::FindImportTarget(QStringLiteral("商品资料"));
    for (auto _ : state) {
        // the window's own report: the box shows its lines a batch at a time
        baseimport::ResultBoxWriter results(&a.resultBox);
        // Opened and read anew in each round, so the reading of the file is part of the measured
        // time.
        const auto source = files::TableSource::openWorkbook(workbook());
        const files::SourceTable sheet = source->read(source->tableNames().first());
        // Pairs each heading of the sheet with the field found for it, by position. value(i) gives
        // an empty name when the list of fields is shorter, where at(i) would be out of range.
        std::vector<std::pair<QString, QString>> mapping;
        const QStringList mapped
            = baseimport::AutoMapImportFields(goods, sheet.columns, baseimport::TargetColumns(a.account.connection(), goods));
        for (int i = 0; i < sheet.columns.size(); ++i)
            mapping.emplace_back(sheet.columns.at(i), mapped.value(i));
        const baseimport::ImportOutcome outcome = baseimport::ImportRows(a.account.connection(), goods, sheet, mapping, results.report());
        // Lines still waiting in the writer go to the box before the clock stops, so the whole
        // report is counted.
        results.flush();
        state.PauseTiming();
        // The clock is already paused, so neither this check nor the clean-up is timed. A short
        // import ends the benchmark instead of passing as a fast one.
        if (outcome.imported != rowCount) {
            state.SkipWithError("not every row was imported");
            break;
        }
        // Without this the next round would meet its own goods and categories again. The prefixes
        // X and 五金 pick out the imported rows, and the brand stays for the next round.
        a.account.exec(QStringLiteral("Delete JBGoods Where GoodsCode Like 'X%'"));
        a.account.exec(QStringLiteral("Delete JBGoodsType Where GoodsTypeName Like '五金%'"));
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount;
}

[[maybe_unused]] const bool importRegistered = bench::firstInProcessAndWarm("BM_ImportGoodsXlsx", importGoods);


// The same workbook read with the same library, then its rows (code, name,
// model, unit, price) inserted through one reused statement in one
// committed transaction (taken out again outside the timing).
void plainInsert(benchmark::State& state)
{
    // Uses the account's own connection. The statement is prepared once, outside the timing.
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,BRefPrice) VALUES(?,?,?,?,?,?)", -1,
                             &s, nullptr),
          h);
    for (auto _ : state) {
        const auto source = files::TableSource::openWorkbook(workbook());
        const files::SourceTable sheet = source->read(source->tableNames().first());
        // The columns are looked up by heading once per workbook, so the row loop only indexes.
        const int code = sheet.columnIndex(QStringLiteral("商品编号"));
        const int name = sheet.columnIndex(QStringLiteral("商品名称"));
        const int model = sheet.columnIndex(QStringLiteral("型号规格"));
        const int unit = sheet.columnIndex(QStringLiteral("基本单位"));
        const int price = sheet.columnIndex(QStringLiteral("参考进价"));
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        for (const QStringList& row : sheet.rows) {
            // The prefix P keeps these goods apart from the imported ones, whose clean-up looks
            // for X, and lets the delete below find them. The key serves as both number and code.
            const QByteArray key = "P" + row.at(code).toUtf8();
            const QByteArray goodsName = row.at(name).toUtf8();
            const QByteArray goodsModel = row.at(model).toUtf8();
            const QByteArray goodsUnit = row.at(unit).toUtf8();
            // SQLITE_STATIC makes no copy, so the byte arrays must stay alive until the step is
            // done. They are locals of this pass of the loop and the step is in the same pass;
            // moving it out would leave the statement reading freed memory.
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, key.constData(), int(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 3, goodsName.constData(), int(goodsName.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 4, goodsModel.constData(), int(goodsModel.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 5, goodsUnit.constData(), int(goodsUnit.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 6, row.at(price).toDouble());
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        state.PauseTiming();
        // Catches a kept workbook made with another number of rows, which would make the two sides
        // incomparable.
        if (sheet.rows.size() != rowCount) {
            state.SkipWithError("the workbook holds other rows");
            break;
        }
        // Done while the clock is paused, so that the next round can insert the same keys again.
        check(sqlite3_exec(h, "DELETE FROM JBGoods WHERE GoodsNo LIKE 'P%'", nullptr, nullptr, nullptr), h);
        state.ResumeTiming();
    }
    sqlite3_finalize(s);
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteInsert", plainInsert);

} // namespace

// The account holder owns a widget, so its release is given to the runner as a callback and not
// left to the end of the process.
int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
