// The document base's save of a 1,000-line document and its audit frame,
// driven through the document controller on a fixture document (no window),
// against the plain alternative doing the same work on both sides' clocks:
// from lines already typed (ours into the document's data set, the plain
// side's into structs, both with the timing paused), the document's number
// drawn in a transaction of its own as the save draws it, then the same rows
// and columns written by SQLite statements prepared once, in one transaction,
// on a connection of its own to the database's file.
//
// On PostgreSQL (BENCH_BACKEND=postgres) the plain side is libpq's: the
// number drawn by one UPDATE … RETURNING (a transaction of its own), then
// the transaction's statements, the master row and one INSERT of every line
// (their columns as arrays, unnested by the server), sent in one message
// (pipeline mode) and read back at its end.
//
// The first benchmark of each pair runs once in a fresh process (nothing
// translated or prepared yet); the others report the warm figure.

#include "BenchServer.h"

#include "common/DataModule.h"
#include "common/DataSetRows.h"
#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"

#include <QCoreApplication>
#include <QDate>
#include <vector>

namespace {

constexpr int LineCount = 1000;
constexpr int AuditedLines = 30;

// The connection of the benchmark's data module, on its own server.
db::Connection& benchConnection();

// The hooks of a fixture document: the standard frames, nothing more.
struct FixtureHooks : framework::DocumentHooks {
    framework::DocumentController* c = nullptr;
    db::Connection& documentConnection() const override { return benchConnection(); }
    QString documentCaption() const override { return QStringLiteral("测试单"); }
    void NewDocument() override { c->newDocument(); }
    void ValidateDocument(db::DataSet&, db::DataSet&, QString&) override {}
    void SaveDocument(int, QString& e) override { c->RunSaveFrame(e); }
    void DeleteDocument(const QString& no, int) override { c->RunDeleteFrame(no); }
    void ReloadDocument() override { c->reloadDocument(); }
    void AuditDocument(db::DataSet&, db::DataSet&, QString& e) override { c->RunAuditFrame(e); }
    void ReverseDocument(db::DataSet&, db::DataSet&, QString&) override {}
    void UnauditDocument(db::DataSet&, db::DataSet&, QString&) override {}
    void SetEditMode(int mode) override { c->applyEditMode(mode); }
    void WriteDocumentLog(const QString&) override {}
};

struct Fixture {
    bench::BenchServer server{QStringLiteral("DocBench")};
    common::TDMFM dataModule;

    Fixture()
    {
        dataModule.PADOConnetion1.setConnectionString(server.connection.connectionString());
        dataModule.PADOConnetion1.open();
        common::DMFM = &dataModule;
        common::CurrentUserName = QStringLiteral("系统管理员");
        db::Connection& c = dataModule.PADOConnetion1;
        c.execute(QStringLiteral("Create Table JBBill (BillName varchar(30) Not Null Primary Key, Memo varchar(50) Null, "
                                 "PreNo varchar(10) Null, OrderNo int Null Default 0, BillLine int Null Default 0, "
                                 "BillDate datetime Null, BillCount int Null)"));
        c.execute(QStringLiteral("Insert Into JBBill(BillName,PreNo,OrderNo,BillLine) Values('TstOrder','TS',0,0)"));
        c.execute(QStringLiteral("Create Table TstOrder (OrderNo varchar(30) Not Null Primary Key, OrderDate datetime Null, "
                                 "Operator varchar(30) Null, Amount numeric(18,2) Null, Memo varchar(100) Null, "
                                 "CheckFlag bit Null Default 0, CheckMan varchar(30) Null, CheckDate datetime Null, "
                                 "RedFlag bit Null Default 0, HasRed bit Null Default 0)"));
        c.execute(QStringLiteral("Create Table TstOrderDetail (OrderNo varchar(30) Null, SerialNo int Null, "
                                 "GoodsNo varchar(20) Null, GoodsCode varchar(20) Null, GoodsName varchar(50) Null, "
                                 "Quantity numeric(18,4) Null, Price numeric(18,4) Null, Amount numeric(18,2) Null, "
                                 "Memo varchar(100) Null)"));
    }
    ~Fixture() { common::DMFM = nullptr; }

    static Fixture& instance()
    {
        static Fixture fixture;
        return fixture;
    }
};

db::Connection& benchConnection()
{
    return Fixture::instance().dataModule.PADOConnetion1;
}

struct Document {
    FixtureHooks hooks;
    framework::DocumentController controller{
        {.formName = QStringLiteral("frmTstOrder"), .mainTable = QStringLiteral("TstOrder"),
         .detailTable = QStringLiteral("TstOrderDetail")},
        hooks};
    Document()
    {
        hooks.c = &controller;
        controller.MainSql = QStringLiteral("select a.* from TstOrder a");
        controller.MainKeyField = QStringLiteral("OrderNo");
        controller.DetailSql = QStringLiteral("select a.* from TstOrderDetail a");
        controller.DetailKeyField = QStringLiteral("OrderNo");
        controller.dtsDetail->setConnection(&benchConnection());
    }

    // A new document with `lines` typed lines (and the padding beyond them).
    void typeNew(int lines)
    {
        controller.CurrentOrderNo.clear();
        controller.reloadDocument();
        controller.dtsMain->close();
        controller.dtsMain->setCommandText(controller.MainSql + QStringLiteral(" where 1=2"));
        controller.dtsMain->open();
        controller.newDocument();
        db::DataSet& master = *controller.dtsMain;
        master.append();
        master.fieldByName(QStringLiteral("OrderDate")).setAsString(QStringLiteral("2024-03-05"));
        master.fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
        master.post();
        db::DataSet& set = *controller.dtsDetail;
        common::PadRows(set, lines);
        set.first();
        for (int i = 1; i <= lines; ++i, set.next()) {
            set.edit();
            set.fieldByName(QStringLiteral("SerialNo")).setAsInteger(i);
            set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G%1").arg(i));
            set.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("C%1").arg(i));
            set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("商品%1").arg(i));
            set.fieldByName(QStringLiteral("Quantity")).setAsFloat(i % 7 + 1);
            set.fieldByName(QStringLiteral("Price")).setAsFloat(2.5);
            set.fieldByName(QStringLiteral("Amount")).setAsFloat((i % 7 + 1) * 2.5);
            set.post();
        }
    }
};

void clearDocuments()
{
    benchConnection().execute(QStringLiteral("Delete From TstOrderDetail Delete From TstOrder"));
}

int storedLines()
{
    db::DataSet count(&benchConnection());
    count.setCommandText(QStringLiteral("Select Count(*) From TstOrderDetail"));
    count.open();
    return int(count.field(0).asInteger());
}

void saveDocument(benchmark::State& state)
{
    Fixture::instance();
    for (auto _ : state) {
        state.PauseTiming();
        clearDocuments();
        auto document = std::make_unique<Document>();
        document->typeNew(LineCount);
        state.ResumeTiming();
        QString error;
        document->controller.RunSaveFrame(error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        if (storedLines() != LineCount) {
            state.SkipWithError("the lines were not stored");
            break;
        }
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
}

void BM_SaveDocument1000Lines_FirstRun(benchmark::State& state) { saveDocument(state); }
BENCHMARK(BM_SaveDocument1000Lines_FirstRun)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_SaveDocument1000Lines(benchmark::State& state) { saveDocument(state); }
BENCHMARK(BM_SaveDocument1000Lines)->Unit(benchmark::kMillisecond);

// The document's number drawn as the document base draws it: the type's
// JBBill row moved on and read back in a transaction of its own (a number
// taken is never given back, whatever becomes of the save).
QByteArray plainNextNumber(sqlite3* h, sqlite3_stmt* take, sqlite3_stmt* read, const char* today)
{
    bench::check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
    sqlite3_bind_text(take, 1, today, -1, SQLITE_STATIC);
    sqlite3_bind_text(take, 2, "TstOrder", -1, SQLITE_STATIC);
    bench::stepDone(take, h);
    sqlite3_bind_text(read, 1, "TstOrder", -1, SQLITE_STATIC);
    bench::check(sqlite3_step(read), h);
    const QByteArray prefix = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    const QByteArray serial = QByteArray::number(sqlite3_column_int64(read, 1)).rightJustified(4, '0');
    QByteArray date = reinterpret_cast<const char*>(sqlite3_column_text(read, 2));
    sqlite3_reset(read);
    bench::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    return prefix + date.left(10).replace("-", "") + '-' + serial;
}

// One line as a hand-written program holds it once the clerk typed it.
struct PlainLine {
    QByteArray goods, code, name;
    int serial;
    double quantity, price, amount;
};

// The plain side of the save, doing what the save does from lines already
// typed (made, as ours are typed, with the timing paused): the number drawn
// as above, then the master row with the lines' total and the lines (the
// same columns the save writes) inserted in one transaction, by statements
// prepared once.
void rawInsert(benchmark::State& state)
{
    // a connection of its own to the database's file, as a plain program has
    const bench::PlainSqlite own(benchConnection().handle());
    sqlite3* h = own.handle();
    const QByteArray operatorName = common::CurrentUserName.toUtf8();
    bench::Plain plain{h, {}};
    sqlite3_stmt* take = plain.prepare(
        "UPDATE JBBill SET BillLine=CASE WHEN BillDate>=?1 THEN IFNULL(BillLine,0)+1 ELSE 1 END, "
        "BillDate=CASE WHEN BillDate>=?1 THEN BillDate ELSE ?1 END WHERE BillName=?2");
    sqlite3_stmt* read = plain.prepare("SELECT PreNo,BillLine,BillDate FROM JBBill WHERE BillName=?");
    sqlite3_stmt* master = plain.prepare("INSERT INTO TstOrder(OrderNo,OrderDate,Operator,Amount,Memo,CheckFlag,CheckMan,"
                                         "CheckDate,RedFlag,HasRed) VALUES(?,?,?,?,?,?,?,?,?,?)");
    sqlite3_stmt* s = plain.prepare("INSERT INTO TstOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,"
                                    "Quantity,Price,Amount,Memo) VALUES(?,?,?,?,?,?,?,?,?)");
    for (auto _ : state) {
        state.PauseTiming();
        // through this side's own connection, whose cache stays its own
        bench::check(sqlite3_exec(h, "DELETE FROM TstOrderDetail; DELETE FROM TstOrder", nullptr, nullptr, nullptr), h);
        std::vector<PlainLine> lines;
        lines.reserve(LineCount);
        for (int i = 1; i <= LineCount; ++i)
            lines.push_back({"G" + QByteArray::number(i), "C" + QByteArray::number(i),
                             QStringLiteral("商品%1").arg(i).toUtf8(), i, double(i % 7 + 1), 2.5, (i % 7 + 1) * 2.5});
        state.ResumeTiming();
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        const QByteArray number = plainNextNumber(h, take, read, today.constData());
        bench::check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        double total = 0;
        for (const PlainLine& line : lines)
            total += line.amount;
        sqlite3_bind_text(master, 1, number.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(master, 2, "2024-03-05", -1, SQLITE_STATIC);
        sqlite3_bind_text(master, 3, operatorName.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_double(master, 4, total);
        for (int k = 5; k <= 10; ++k)
            sqlite3_bind_null(master, k);
        bench::stepDone(master, h);
        for (const PlainLine& line : lines) {
            sqlite3_bind_text(s, 1, number.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(s, 2, line.serial);
            sqlite3_bind_text(s, 3, line.goods.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 4, line.code.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 5, line.name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_double(s, 6, line.quantity);
            sqlite3_bind_double(s, 7, line.price);
            sqlite3_bind_double(s, 8, line.amount);
            sqlite3_bind_null(s, 9);
            bench::stepDone(s, h);
        }
        bench::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        state.PauseTiming();
        if (storedLines() != LineCount) {
            state.SkipWithError("the lines were not stored");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
}
void BM_PlainInsert1000Lines(benchmark::State& state) { rawInsert(state); }
[[maybe_unused]] const bool plainInsertRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainInsert1000Lines", BM_PlainInsert1000Lines,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

bench::PlainPg& plainPg()
{
    static bench::PlainPg one(benchConnection());
    return one;
}

void BM_PlainPgInsert1000Lines(benchmark::State& state)
{
    bench::PlainPg& pg = plainPg();
    const QByteArray operatorName = common::CurrentUserName.toUtf8();
    pg.prepare("take", "UPDATE JBBill SET BillLine=CASE WHEN BillDate>=$1 THEN COALESCE(BillLine,0)+1 ELSE 1 END, "
                       "BillDate=CASE WHEN BillDate>=$1 THEN BillDate ELSE $1 END WHERE BillName=$2 "
                       "RETURNING PreNo,BillLine,BillDate");
    pg.prepare("master", "INSERT INTO TstOrder(OrderNo,OrderDate,Operator,Amount,Memo,CheckFlag,CheckMan,CheckDate,"
                         "RedFlag,HasRed) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)");
    // every line in one statement, their columns as arrays
    pg.prepare("lines", "INSERT INTO TstOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,Amount) "
                        "SELECT $1,* FROM unnest($2::int[],$3::text[],$4::text[],$5::text[],$6::numeric[],$7::numeric[],"
                        "$8::numeric[])");
    for (auto _ : state) {
        state.PauseTiming();
        clearDocuments();
        std::vector<PlainLine> lines;
        lines.reserve(LineCount);
        for (int i = 1; i <= LineCount; ++i)
            lines.push_back({"G" + QByteArray::number(i), "C" + QByteArray::number(i),
                             QStringLiteral("商品%1").arg(i).toUtf8(), i, double(i % 7 + 1), 2.5, (i % 7 + 1) * 2.5});
        state.ResumeTiming();
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        const std::vector<std::string> taken = pg.firstRow("take", {today.constData(), "TstOrder"});
        const QByteArray number = QByteArray::fromStdString(taken.at(0)).trimmed()
                                  + QByteArray::fromStdString(taken.at(2)).left(10).replace("-", "") + '-'
                                  + QByteArray::fromStdString(taken.at(1)).rightJustified(4, '0');
        double total = 0;
        for (const PlainLine& line : lines)
            total += line.amount;
        char buffer[3][32];
        pg.sendText("BEGIN");
        std::snprintf(buffer[0], sizeof buffer[0], "%.2f", total);
        pg.send("master", {number.constData(), "2024-03-05", operatorName.constData(), buffer[0], nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr});
        // array literals: the texts quoted, as a name may hold any character
        QByteArray columns[7];
        const auto quoted = [](const QByteArray& text) {
            QByteArray q = text;
            return '"' + q.replace('\\', "\\\\").replace('"', "\\\"") + '"';
        };
        for (QByteArray& column : columns)
            column.reserve(LineCount * 12);
        for (const PlainLine& line : lines) {
            const char* separator = line.serial == lines.front().serial ? "" : ",";
            std::snprintf(buffer[0], sizeof buffer[0], "%.4f", line.quantity);
            std::snprintf(buffer[1], sizeof buffer[1], "%.4f", line.price);
            std::snprintf(buffer[2], sizeof buffer[2], "%.2f", line.amount);
            columns[0] += separator + QByteArray::number(line.serial);
            columns[1] += separator + quoted(line.goods);
            columns[2] += separator + quoted(line.code);
            columns[3] += separator + quoted(line.name);
            columns[4] += separator + QByteArray(buffer[0]);
            columns[5] += separator + QByteArray(buffer[1]);
            columns[6] += separator + QByteArray(buffer[2]);
        }
        for (QByteArray& column : columns)
            column = '{' + column + '}';
        pg.send("lines", {number.constData(), columns[0].constData(), columns[1].constData(), columns[2].constData(),
                          columns[3].constData(), columns[4].constData(), columns[5].constData(), columns[6].constData()});
        pg.sendText("COMMIT");
        pg.sync();
    }
    state.SetItemsProcessed(state.iterations() * LineCount);
}
[[maybe_unused]] const bool plainPgInsertRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgInsert1000Lines", BM_PlainPgInsert1000Lines,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// The fixture document of the tests: 30 lines, audited and reset each round.
void auditDocument(benchmark::State& state)
{
    Fixture::instance();
    clearDocuments();
    Document document;
    document.typeNew(AuditedLines);
    QString error;
    document.controller.RunSaveFrame(error);
    const QString number = document.controller.masterOrderNo();
    document.controller.CurrentOrderNo = number;
    document.controller.reloadDocument();
    for (auto _ : state) {
        state.PauseTiming();
        benchConnection().execute(QStringLiteral("Update TstOrder Set CheckFlag=0"));
        document.controller.reloadDocument();   // shown as stored: an audit refuses a document changed since
        state.ResumeTiming();
        document.controller.RunAuditFrame(error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}
void BM_AuditFixtureDocument_FirstRun(benchmark::State& state) { auditDocument(state); }
BENCHMARK(BM_AuditFixtureDocument_FirstRun)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_AuditFixtureDocument(benchmark::State& state) { auditDocument(state); }
BENCHMARK(BM_AuditFixtureDocument)->Unit(benchmark::kMillisecond);

// The stored document the plain sides audit: one row of the master table,
// which each round's update changes (a write to commit, as the audit's).
constexpr const char* PlainAuditedNumber = "TS20240305-0001";
void storePlainAuditedDocument()
{
    clearDocuments();
    benchConnection().execute(QStringLiteral("Insert Into TstOrder(OrderNo,OrderDate,Operator) Values('%1','2024-03-05','%2')")
                                  .arg(QLatin1String(PlainAuditedNumber), common::CurrentUserName));
}
void checkPlainAudited(benchmark::State& state)
{
    db::DataSet audited(&benchConnection());
    audited.setCommandText(QStringLiteral("Select Count(*) From TstOrder Where CheckFlag=1 And CheckMan='op'"));
    audited.open();
    if (audited.field(0).asInteger() != 1)
        state.SkipWithError("the audited document was not updated");
}

void BM_PlainAuditUpdate(benchmark::State& state)
{
    storePlainAuditedDocument();
    const bench::PlainSqlite own(benchConnection().handle());
    sqlite3* h = own.handle();
    sqlite3_stmt* s = nullptr;
    bench::check(sqlite3_prepare_v2(h, "UPDATE TstOrder SET CheckMan=?, CheckDate=?, CheckFlag=1 WHERE OrderNo=?", -1, &s,
                                    nullptr),
                 h);
    for (auto _ : state) {
        bench::check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        sqlite3_bind_text(s, 1, "op", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "2024-03-05", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, PlainAuditedNumber, -1, SQLITE_STATIC);
        bench::check(sqlite3_step(s), h);
        sqlite3_reset(s);
        bench::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
    sqlite3_finalize(s);
    checkPlainAudited(state);
}
[[maybe_unused]] const bool plainAuditRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainAuditUpdate", BM_PlainAuditUpdate,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// The same update on PostgreSQL, in its transaction sent as one message.
void BM_PlainPgAuditUpdate(benchmark::State& state)
{
    storePlainAuditedDocument();
    bench::PlainPg& pg = plainPg();
    pg.prepare("audit", "UPDATE TstOrder SET CheckMan=$1, CheckDate=$2, CheckFlag=1 WHERE OrderNo=$3");
    for (auto _ : state) {
        pg.sendText("BEGIN");
        pg.send("audit", {"op", "2024-03-05", PlainAuditedNumber});
        pg.sendText("COMMIT");
        pg.sync();
    }
    checkPlainAudited(state);
}
[[maybe_unused]] const bool plainPgAuditRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgAuditUpdate", BM_PlainPgAuditUpdate,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
