/*
 * Gives each test a fixed clock and two new databases, with helpers that open connections and
 * return SQL results as rows or one value.
 */
#include "DbFixture.h"

namespace dbtest {

void DbFixture::SetUp()
{
    // A failed assertion returns from SetUp at once, so nothing is created without a valid folder.
    ASSERT_TRUE(dir.isValid());
    db::Server::setProgramFolder(dir.path());
    db::Server::setClockOverride(QDateTime(QDate(2024, 3, 15), QTime(9, 30, 0)));
    // The empty catalog leaves out Initial Catalog, since Acc1 and Acc2 don't exist yet.
    auto master = connect(QString());
    master->execute(QStringLiteral("Create Database Acc1"));
    master->execute(QStringLiteral("Create Database Acc2"));
}

void DbFixture::TearDown()
{
    // The override is set statically, so it must be replaced here rather than left to the
    // fixture's destruction.
    db::Server::setClockOverride(QDateTime());
}

QString DbFixture::connectionString(const QString& catalog, const QString& user, const QString& password) const
{
    QString text = QStringLiteral("Provider=SQLOLEDB.1;Password=%1;Persist Security Info=True;User ID=%2;").arg(password, user);
    if (!catalog.isEmpty())
        text += QStringLiteral("Initial Catalog=%1;").arg(catalog);
    return text + QStringLiteral("Data Source=.");
}

std::unique_ptr<db::Connection> DbFixture::connect(const QString& catalog)
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(connectionString(catalog));
    c->setCommandTimeout(5);
    c->open();
    return c;
}

Rows DbFixture::query(db::Connection& c, const QString& sql, db::Parameters* params)
{
    Rows rows;
    c.execute(sql, params, &rows);
    return rows;
}

db::Value DbFixture::scalar(db::Connection& c, const QString& sql, db::Parameters* params)
{
    const Rows rows = query(c, sql, params);
    // No rows yields a default Value; otherwise the first row's first column.
    return rows.rows.empty() ? db::Value() : rows.rows.front().front();
}

} // namespace dbtest
