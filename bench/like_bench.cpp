// The layer's LIKE (SQL Server's patterns under the case-insensitive
// collation) against SQLite's built-in one: a contains-search counting the
// matches among 100,000 goods names, the same statement prepared once on the
// layer's connection and on a connection of SQLite's own. The texts: Chinese,
// ASCII in mixed case, ASCII with k or s (which other letters fold to: the
// layer checks the text is ASCII first) and a letter beyond ASCII (matched
// character by character).

#include "BenchServer.h"

#include <QCoreApplication>

namespace {

constexpr int Rows = 100000;

const char* const Patterns[] = {"%法兰%", "%g0999%", "%SK-12%", "%ÄPFEL%"};

struct LikeServer : bench::BenchServer {
    LikeServer() : bench::BenchServer(QStringLiteral("LikeBench"))
    {
        connection.execute(QStringLiteral("Create Table Goods (GoodsNo varchar(20) Primary Key, GoodsName nvarchar(60))"));
        insertRows("INSERT INTO Goods VALUES(?,?)", Rows, [](sqlite3_stmt* s, int r) {
            const QByteArray no = "G" + QByteArray::number(r).rightJustified(6, '0');
            const QString kind = r % 1000 == 0 ? QStringLiteral("不锈钢法兰盘") : r % 997 == 0 ? QStringLiteral("Äpfelkiste")
                                                                                              : QStringLiteral("不锈钢六角螺栓");
            const QByteArray name = (kind + QStringLiteral(" sk-%1 ").arg(r % 50) + QString::fromLatin1(no)).toUtf8();
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        });
    }
    static LikeServer& instance()
    {
        static LikeServer server;
        return server;
    }
};

void countMatches(benchmark::State& state, sqlite3* h)
{
    const char* pattern = Patterns[state.range(0)];
    sqlite3_stmt* s = nullptr;
    bench::check(sqlite3_prepare_v2(h, "SELECT count(*) FROM Goods WHERE GoodsName LIKE ?1", -1, &s, nullptr), h);
    int count = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, pattern, -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int(s, 0);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    state.SetLabel(pattern);
    state.counters["rows"] = count;
}

void BM_LayerLike(benchmark::State& state)
{
    countMatches(state, LikeServer::instance().connection.handle());
}
BENCHMARK(BM_LayerLike)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_PlainSqliteLike(benchmark::State& state)
{
    bench::PlainSqlite plain(LikeServer::instance().connection.handle());
    countMatches(state, plain.handle());
}
BENCHMARK(BM_PlainSqliteLike)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
