// Two desks auditing different documents at once beside one desk auditing
// them all: the cost of the account's write lock, which lets one write
// transaction run at a time. Each desk is a program of its own (this one,
// started again with --desk) on the same account, auditing 20 stock-ins of
// 100 lines (every posting of posting_bench: cost price, store and lot
// stock, order progress and finish flag, supplier and settlement balances),
// each in its own committed transaction, on goods, an order, a supplier and
// a settlement account of its own, so that no row is shared: what waits is
// the lock alone. BM_TwoDesksAtOnce… runs both desks at once;
// BM_OneDeskAudits40… one desk doing both desks' 40 audits. The desks
// connect first and are let go together; the time runs from then to the end
// of the last desk's audits. Its CPU figure (cpu_ms) is the desks' own in
// their audits (the server's is not counted); BENCH_DESKS_SAY=1 prints when
// each desk was done.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "support/SecondProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <sys/resource.h>

namespace {

constexpr int lineCount = 100;
constexpr int auditsPerDesk = 20;
const char* DesksVariable = "KORVEX_BENCH_DESKS";

QString goods(int desk, int n)
{
    return QStringLiteral("G%1%2").arg(desk).arg(n, 3, 10, QLatin1Char('0'));
}

// An account with the goods of two desks in stock, and each desk's purchase
// order, supplier and settlement account.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    Account()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        for (int desk = 1; desk <= 2; ++desk) {
            account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP%1','SP%1','SP%1')").arg(desk));
            account.exec(QStringLiteral("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC%1','AC%1',0)").arg(desk));
            account.exec(QStringLiteral("Insert Into JHOrder(OrderNo) Values('JH%1')").arg(desk));
            for (int n = 1; n <= lineCount; ++n) {
                const QString g = goods(desk, n);
                account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('%1','%1','%1',10)").arg(g));
                account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S1',50)").arg(g));
                account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                            "Values('%1','S1','L1','2024-03-01',50)").arg(g));
                account.exec(QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH%1',%2,'%3',1000000)")
                                 .arg(desk).arg(n).arg(g));
            }
        }
    }
};

double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A desk: connected and ready, it waits for the word to go, then audits the
// documents of the desks named in its setting ("1", "2" or "12"), each
// desk's in turn, and says when it ended and the CPU time its audits took.
int runDesk()
{
    const auto connection = testing_support::secondProgramConnection();
    if (!connection)
        return 2;
    shell::registerModules();
    std::vector<posting::Lines> documents;
    const QString desks = qEnvironmentVariable(DesksVariable);
    for (const QChar d : desks) {
        const int desk = d.digitValue();
        posting::Lines lines;
        for (int n = 1; n <= lineCount; ++n) {
            posting::Line line;
            line.goodsNo = goods(desk, n);
            line.quantity = 2;
            line.price = 10.5;
            line.lotNo = "L1";
            line.inDate = QDate(2024, 3, 1);
            line.relatedOrderNo = QStringLiteral("JH%1").arg(desk);
            line.orderSerialNo = n;
            lines.push_back(line);
        }
        documents.push_back(lines);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 3;
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    const posting::StockPosting where{"frmCKJHOrder", "S1", false};
    for (std::size_t k = 0; k < documents.size(); ++k) {
        const int desk = desks.at(qsizetype(k)).digitValue();
        for (int audit = 0; audit < auditsPerDesk; ++audit) {
            connection->beginTrans();
            posting::postStockMovement(*connection, documents[k], where, posting::Receipt, true);
            posting::updateOrderFinish(*connection, documents[k], 0, 0, posting::SourceLine);
            posting::updateSupplierBalance(*connection, QStringLiteral("SP%1").arg(desk), 0, 2100, true);
            posting::updateAccountBalance(*connection, QStringLiteral("AC%1").arg(desk), false, 2100);
            connection->commitTrans();
        }
    }
    std::printf("ended %.3f cpu %.3f\n", nowMs(), cpuMs(RUSAGE_SELF) - cpuBefore);
    std::fflush(stdout);
    return 0;
}

// Starts the desks, lets them go together once all are ready and waits for
// them: the time from the word to go to the end of the last desk's audits,
// the CPU time of the desks' audits, and each desk's own time.
struct Desks {
    double wallMs = 0;
    double cpuMs = 0;
    QStringList deskMs;
};

Desks runDesks(const QStringList& desks)
{
    Account& a = Account::instance();
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString& desk : desks) {
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVEX_SECOND_PROGRAM_SERVER"), a.account.serverName());
        env.insert(QString::fromLatin1(DesksVariable), desk);
        env.remove(QStringLiteral("KORVEX_STATEMENT_LOG"));
        program->setProcessEnvironment(env);
        program->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--desk")});
        programs.push_back(std::move(program));
    }
    const auto failed = [](QProcess& program) {
        return std::runtime_error("a desk failed: " + program.readAllStandardError().toStdString());
    };
    for (auto& program : programs)
        while (!program->canReadLine())
            if (!program->waitForReadyRead(600000))
                throw failed(*program);
    for (auto& program : programs)
        if (program->readLine().trimmed() != "ready")
            throw failed(*program);
    const double go = nowMs();
    for (auto& program : programs) {
        program->write("go\n");
        program->waitForBytesWritten();
    }
    Desks out;
    double last = go;
    for (auto& program : programs) {
        if (!program->waitForFinished(600000) || program->exitCode() != 0)
            throw failed(*program);
        const QStringList said = QString::fromUtf8(program->readAllStandardOutput()).split(QLatin1Char(' '));
        if (said.size() < 4 || said[0] != QLatin1String("ended"))
            throw failed(*program);
        const double ended = said[1].toDouble();
        last = std::max(last, ended);
        out.deskMs << QString::number(ended - go, 'f', 0);
        out.cpuMs += said[3].toDouble();
    }
    out.wallMs = last - go;
    return out;
}

void measure(benchmark::State& state, const QStringList& desks)
{
    for (auto _ : state) {
        try {
            const Desks d = runDesks(desks);
            state.SetIterationTime(d.wallMs / 1e3);
            state.counters["cpu_ms"] = d.cpuMs;
            if (qEnvironmentVariableIsSet("BENCH_DESKS_SAY"))
                std::fprintf(stderr, "each desk done after %s ms\n", qPrintable(d.deskMs.join(QStringLiteral(" and "))));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}

void twoDesksAtOnce(benchmark::State& state)
{
    measure(state, {QStringLiteral("1"), QStringLiteral("2")});
}

void oneDeskAuditsBoth(benchmark::State& state)
{
    measure(state, {QStringLiteral("12")});
}

[[maybe_unused]] const bool registered = [] {
    benchmark::RegisterBenchmark("BM_TwoDesksAtOnce2x20Audits100Lines", twoDesksAtOnce)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OneDeskAudits40Of100Lines", oneDeskAuditsBoth)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--desk") {
        QCoreApplication app(argc, argv);
        try {
            return runDesk();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
