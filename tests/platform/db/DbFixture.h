#pragma once
// A server folder in a temporary directory with one account database
// ("Acc1"), a pinned server clock and helpers to run T-SQL and read rows.

#include "platform/db/Connection.h"
#include "platform/db/Server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

namespace dbtest {

// Collects a result in memory.
class Rows : public db::RowSink {
public:
    std::vector<db::ColumnInfo> columns;
    std::vector<std::vector<db::Value>> rows;
    bool begun = false;
    void begin(const std::vector<db::ColumnInfo>& c) override { columns = c; begun = true; }
    void row(sqlite3_stmt* st) override
    {
        std::vector<db::Value> values;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT: values.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))); break;
            case SQLITE_BLOB: values.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i))); break;
            default: values.emplace_back(); break;
            }
        }
        rows.push_back(std::move(values));
    }
    int column(const QString& name) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString serverFolder() const { return dir.path() + QStringLiteral("/Server"); }
    QString connectionString(const QString& catalog = QStringLiteral("Acc1"), const QString& user = QStringLiteral("sa"),
                             const QString& password = QString()) const;
    std::unique_ptr<db::Connection> connect(const QString& catalog = QStringLiteral("Acc1"));

    Rows query(db::Connection& c, const QString& sql, db::Parameters* params = nullptr);
    db::Value scalar(db::Connection& c, const QString& sql, db::Parameters* params = nullptr);

    QTemporaryDir dir;
};

// Runs `body` and gives the code of the db::Error it throws (or nullopt).
template <typename F>
std::optional<db::ErrorCode> errorOf(F&& body)
{
    try {
        body();
    } catch (const db::Error& e) {
        return e.code();
    }
    return std::nullopt;
}

} // namespace dbtest
