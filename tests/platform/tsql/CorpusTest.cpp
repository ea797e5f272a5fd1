// The statements the program sends, completed with sample values: the cases
// give the rows (or the changes) SQL Server gives on the small fixture; the
// statement files and the built templates run on the real account schema.

#include "Corpus.h"
#include "TemplateTempTables.h"
#include "TsqlFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/StatementLog.h"
#include "support/AccountFixture.h"
#include "support/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>
#include <gtest/gtest.h>

using namespace tsqltest;
using db::Value;

namespace tsqltest {
void PrintTo(const Case& c, std::ostream* os) { *os << c.tsql; }
}

namespace {

QMap<QString, Value> parseParams(const char* text)
{
    QMap<QString, Value> out;
    if (!text)
        return out;
    for (const QString& pair : QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        bool ok = false;
        const qlonglong i = value.toLongLong(&ok);
        out.insert(name, ok ? Value(static_cast<std::int64_t>(i)) : Value(value));
    }
    return out;
}

class Corpus : public ::testing::TestWithParam<Case> {};

TEST_P(Corpus, GivesTheServersRows)
{
    const Case& c = GetParam();
    TsqlFixture fx;
    fx.exec(QStringLiteral("CREATE VIEW V_Goods AS SELECT GoodsNo, GoodsCode AS Code FROM JBGoods"));
    const QMap<QString, Value> params = parseParams(c.params);
    try {
        RunResult r = fx.run(QString::fromUtf8(c.tsql), params);
        const QString actual = c.check ? fx.rows(QString::fromUtf8(c.check)) : r.rows;
        EXPECT_EQ(actual.toStdString(), std::string(c.expected)) << c.tsql;
    } catch (const db::Error& e) {
        ADD_FAILURE() << c.tsql << "\n" << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, Corpus, ::testing::ValuesIn(corpusCases().begin(), corpusCases().end()));

// ---- the templates of the built account files ----------------------------------
//
// Every XTSqlData template the build wrote into the real-data and the demo
// account files opens, with the neutral condition in place of its mark, on a
// fresh account restored from that file (the demo one has rows to work on).

db::Connection& connectTo(std::unique_ptr<db::Connection>& c, const QString& server, const QString& database)
{
    c = std::make_unique<db::Connection>();
    c->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=%1;Data Source=%2")
                               .arg(database, server));
    c->open();
    return *c;
}

TEST(CorpusTemplates, EveryTemplateOfTheBuiltAccountsOpensOnAFreshAccount)
{
    const std::vector<Template> templates = builtTemplates();
    ASSERT_FALSE(templates.empty()) << "the account files beside the program hold no templates";
    testing_support::ProgramFolder folder;
    const QString server = folder.file(QStringLiteral("Server"));
    std::unique_ptr<db::Connection> msdb, account;
    connectTo(msdb, server, QStringLiteral("MSDB"));
    QString restored;
    for (const Template& t : templates) {
        if (t.file != restored) {
            account.reset();
            msdb->execute(QStringLiteral("Restore Database KvCorpus From Disk='%1' with File=1,Recovery,Replace").arg(folder.file(t.file)));
            connectTo(account, server, QStringLiteral("KvCorpus"));
            restored = t.file;
        }
        try {
            // A template run with named parameters opens as a report's first
            // opening runs it: each parameter Null.
            const db::StatementLog::Pause notTheProgramsOwn;
            for (const QString& statement : dbbuild::templateTempTables(t.sql))
                account->execute(statement);
            db::DataSet rows(account.get());
            rows.setLockType(db::LockType::ReadOnly);
            rows.setCommandText(withNeutralCondition(t.sql));
            static const QRegularExpression parameter(QStringLiteral("'[^']*'|(?<![:\\w]):([A-Za-z_]\\w*)"));
            for (auto m = parameter.globalMatch(t.sql); m.hasNext();)
                if (const QString name = m.next().captured(1); !name.isEmpty())
                    rows.parameters().set(name, db::Value());
            rows.open();
        } catch (const db::Error& e) {
            ADD_FAILURE() << t.file.toStdString() << " template " << t.dataNo.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// ---- what later subsystems will send: statements.txt -----------------------------
//
// One group of lines runs on a fresh empty account (a savepoint undone
// afterwards). A line starting with "+ " is sent after the line before it on
// the same connection, so the temporary tables made there are seen. A line may
// end with " ==> rows" ("a|b;c|d", "" for none): the rows of its first result.
//
// A statement may fail only because it names a table of a subsystem the
// account does not hold yet. A missing temporary table, a table that the
// account does hold, or any other error is a fault.

// The table a "missing table" error names ("no such table: MSDB.X" from
// SQLite, "对象名 'X' 无效。" from the server layer), else empty.
QString missingTable(const QString& message)
{
    static const QRegularExpression sqlite(QStringLiteral("no such table: (\\S+)"));
    static const QRegularExpression server(QStringLiteral("对象名 '([^']+)' 无效"));
    QRegularExpressionMatch m = sqlite.match(message);
    if (!m.hasMatch())
        m = server.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Whether a missing table is a fault: a temporary table (the lines before
// make it), or a table the account or MSDB does hold, whatever schema the
// text named it in. A table of a database the server does not have is not.
bool missingIsAFault(sqlite3* handle, const QString& missing)
{
    QString schema = missing.contains(QLatin1Char('.')) ? missing.section(QLatin1Char('.'), 0, 0) : QStringLiteral("main");
    QString table = missing.section(QLatin1Char('.'), -1);
    for (QString* part : {&schema, &table})
        part->remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    if (table.startsWith(QLatin1Char('#')))
        return true;
    const bool known = schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
                    || schema.compare(QLatin1String("MSDB"), Qt::CaseInsensitive) == 0
                    || schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
    if (!known)
        return false;
    bool found = false;
    for (const char* sql : {"select 1 from main.sqlite_master where lower(name)=lower(?1)",
                            "select 1 from MSDB.sqlite_master where lower(name)=lower(?1)"}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        found = found || sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    return found;
}

// A value for every ":Name" of a statement, as the program binds it: a date
// for a name that says so (but the hours of a routing), else 1 (which fits text
// and number columns alike).
QMap<QString, Value> sampleParameters(const QString& tsql)
{
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QMap<QString, Value> out;
    for (const QRegularExpressionMatch& m : name.globalMatch(tsql)) {
        const QString n = m.captured(1);
        // A routing's set-up, working and moving times are hours.
        const bool hours = n.endsWith(QLatin1String("ReadyTime")) || n.endsWith(QLatin1String("WorkTime"))
                           || n.endsWith(QLatin1String("MoveTime"));
        const bool date = n.contains(QLatin1String("Date"), Qt::CaseInsensitive)
                          || (n.endsWith(QLatin1String("Time"), Qt::CaseInsensitive) && !hours);
        out.insert(n, date ? Value(QStringLiteral("2024-03-15 08:00:00")) : Value(std::int64_t(1)));
    }
    return out;
}

class CorpusStatements : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Files, CorpusStatements, ::testing::ValuesIn(kStatementFiles));

TEST_P(CorpusStatements, EveryStatementRunsOnTheAccountSchema)
{
    const auto groups = readStatementGroups(GetParam());
    ASSERT_FALSE(groups.empty()) << GetParam();
    TsqlFixture fx(TsqlFixture::Schema::Account);
    ASSERT_TRUE(fx.schemaErrors.isEmpty()) << fx.schemaErrors.join(QLatin1Char('\n')).toStdString();
    for (const std::vector<Sent>& group : groups) {
        fx.exec(QStringLiteral("SAVEPOINT statement"));
        // Sample values refer to records the empty account does not have.
        fx.exec(QStringLiteral("PRAGMA defer_foreign_keys=ON"));
        for (const Sent& sent : group) {
            const std::string where = std::string(GetParam()) + ":" + std::to_string(sent.line) + ": " + sent.tsql.toStdString();
            try {
                const RunResult r = fx.run(sent.tsql, sampleParameters(sent.tsql));
                if (sent.expected)
                    EXPECT_EQ(r.rows.toStdString(), sent.expected->toStdString()) << where;
            } catch (const db::Error& e) {
                const QString table = missingTable(e.message());
                if (table.isEmpty() || missingIsAFault(fx.handle(), table))
                    ADD_FAILURE() << where << "\n  " << e.message().toStdString();
                break; // the rest of the group depends on this one
            }
        }
        fx.exec(QStringLiteral("ROLLBACK TO statement"));
        fx.exec(QStringLiteral("RELEASE statement"));
    }
}

// ---- what the code sent: the recorded statements --------------------------------
//
// The test programs above the platform record every distinct statement the
// code sends while they run (ctest runs this once they have finished). Each
// still translates, and every SQLite statement it becomes prepares on the
// account schema. The recording lost the order the statements came in, so a
// table the account does not hold (a temporary table, one a test made) may be
// missing, and one the builder made may exist already; any other failure is a
// fault.

// The SQL steps of a batch, the branches of its IFs included.
void collectSql(const db::tsql::Steps& steps, std::vector<const db::tsql::SqlStep*>& out)
{
    for (const db::tsql::Step& step : steps) {
        if (step.kind == db::tsql::Step::Kind::Sql) {
            out.push_back(&step.sql);
        } else if (step.kind == db::tsql::Step::Kind::If) {
            out.push_back(&step.branch.probe);
            for (const auto& branch : {step.branch.thenSteps, step.branch.elseSteps})
                if (branch)
                    collectSql(*branch, out);
        }
    }
}

// Prepares each statement of a SQLite text; the first failure's message, or empty.
QString prepareFailure(sqlite3* handle, const std::string& sql)
{
    const char* text = sql.c_str();
    while (text && *text) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(handle, text, -1, &st, &tail);
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(handle));
        text = tail;
    }
    return {};
}

TEST(RecordedStatements, EveryStatementTheCodeSentTranslatesAndPreparesOnTheAccountSchema)
{
    const std::vector<db::RecordedStatement> recorded = recordedStatements();
    if (recorded.empty()) {
        if (qEnvironmentVariableIsSet("KORVEX_STATEMENT_CORPUS_REQUIRED"))
            FAIL() << "the test programs recorded no statements in " KORVEX_STATEMENT_LOG_DIR;
        GTEST_SKIP() << "no recorded statements: ctest records them and runs this as test_statement_corpus";
    }
    TsqlFixture fx(TsqlFixture::Schema::Account);
    ASSERT_TRUE(fx.schemaErrors.isEmpty()) << fx.schemaErrors.join(QLatin1Char('\n')).toStdString();
    for (const db::RecordedStatement& statement : recorded) {
        db::tsql::TranslateOptions options;
        options.parseParameters = statement.parseParameters;
        options.currentDatabase = QStringLiteral("Korv001");
        std::vector<const db::tsql::SqlStep*> steps;
        try {
            collectSql(db::tsql::translate(statement.tsql, &fx.catalogue(), options)->steps, steps);
        } catch (const db::Error& e) {
            ADD_FAILURE() << statement.tsql.toStdString() << "\n  " << e.message().toStdString();
            continue;
        }
        for (const db::tsql::SqlStep* step : steps) {
            const QString failure = prepareFailure(fx.handle(), step->sql);
            if (failure.isEmpty())
                continue;
            if (failure.endsWith(QLatin1String(" already exists")))
                break;
            const QString table = missingTable(failure);
            if (table.isEmpty() || (!table.section(QLatin1Char('.'), -1).startsWith(QLatin1Char('#')) && missingIsAFault(fx.handle(), table)))
                ADD_FAILURE() << statement.tsql.toStdString() << "\n  " << step->sql << "\n  " << failure.toStdString();
            break;
        }
    }
}

// Seeds of the translator's fuzzer (scripts/test runs this with the folder to
// fill): each text of the corpus as a file of its own.
TEST(CorpusSeeds, WritesTheFuzzersSeedsWhenAskedTo)
{
    const QString folder = qEnvironmentVariable("KORVEX_TSQL_SEEDS");
    if (folder.isEmpty())
        GTEST_SKIP() << "KORVEX_TSQL_SEEDS names no folder";
    const QStringList texts = corpusTexts();
    ASSERT_FALSE(texts.isEmpty());
    for (int i = 0; i < texts.size(); ++i) {
        QFile seed(QDir(folder).filePath(QStringLiteral("corpus-%1.sql").arg(i, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly)) << seed.fileName().toStdString();
        seed.write(texts[i].toUtf8());
    }
}

} // namespace
