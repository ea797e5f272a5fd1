// The account templates on PostgreSQL: every table the account's DDL makes
// is made on PostgreSQL from the type catalogue's columns, and holds the
// template's rows as the embedded server holds them. Needs KORVEX_TEST_PGSERVER.

#include "support/AccountFixture.h"
#include "support/PgTestServer.h"

#include "DbFixture.h"

#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"

namespace {

QStringList sortedRows(const std::vector<std::vector<db::Value>>& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// The empty account and the demonstration account.
class AccountOnPostgres : public ::testing::TestWithParam<const char*> {};

TEST_P(AccountOnPostgres, EveryTableHoldsItsRows)
{
    KORVEX_REQUIRE_PGSERVER();
    testing_support::AccountFixture account({.backup = QString::fromUtf8(GetParam())});
    db::Connection& embedded = account.connection();
    auto s = testsupport::pgTestSession();
    if (db::pg::databaseExists(*s, QStringLiteral("KvTest")))
        db::pg::dropDatabase(*s, QStringLiteral("KvTest"));
    db::pg::createDatabase(*s, QStringLiteral("KvTest"));
    db::pg::use(*s, QStringLiteral("KvTest"));

    dbtest::Rows tables;
    embedded.executeSqlite("SELECT DISTINCT tbl FROM __columns ORDER BY tbl", nullptr, &tables);
    ASSERT_GT(tables.rows.size(), 20u);
    int rowsCopied = 0;
    for (const auto& t : tables.rows) {
        const QString table = t.front().toString();
        const auto columns = embedded.catalogue().columns(table);
        if (columns.empty())
            continue;
        SCOPED_TRACE(table.toStdString());
        ASSERT_NO_THROW(s->execute(db::pg::createTable(QStringLiteral("kvtest"), table, columns)));

        QStringList names, casts;
        for (const auto& c : columns) {
            names << db::pg::quoted(c.name);
            casts << QStringLiteral("$%1::%2").arg(casts.size() + 1).arg(db::pg::valueType(c));
        }
        dbtest::Rows rows;
        QStringList bracketed;
        for (const auto& c : columns)
            bracketed << QLatin1Char('[') + c.name + QLatin1Char(']');
        embedded.execute(QStringLiteral("Select %1 From [%2]").arg(bracketed.join(QLatin1Char(',')), table), nullptr, &rows);
        const std::string insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(db::pg::quoted(table), names.join(QLatin1Char(',')), casts.join(QLatin1Char(',')))
                                       .toStdString();
        std::vector<db::pg::Statement> batch;
        for (const auto& row : rows.rows)
            batch.push_back({insert, row});
        if (!batch.empty())
            ASSERT_NO_THROW(s->executeBatch(batch));
        for (const auto& c : columns)
            if (c.identity)
                s->execute(db::pg::identityCatchUp(QStringLiteral("kvtest"), table, c.name));
        rowsCopied += static_cast<int>(rows.rows.size());

        const auto back = s->execute(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), db::pg::quoted(table)).toStdString());
        EXPECT_EQ(sortedRows(back.rows), sortedRows(rows.rows));
    }
    EXPECT_GT(rowsCopied, 100);
}

INSTANTIATE_TEST_SUITE_P(Templates, AccountOnPostgres, ::testing::Values("Data/Korv.dat", "Data/yszt.dat"));

} // namespace
