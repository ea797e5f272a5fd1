#include "platform/db/DataSetFetcher.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <sqlite3.h>

namespace db {

namespace {

const QString limitName = QStringLiteral("korvex_window_limit");
const QString offsetName = QStringLiteral("korvex_window_offset");

// The SELECT's text without the blanks and semicolons after it.
std::string trimmedStatement(std::string text)
{
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    return text;
}

// Passes rows on and counts them.
class CountingSink : public RowSink {
public:
    explicit CountingSink(RowSink& to) : to_(to) {}
    void begin(const std::vector<ColumnInfo>& columns) override { to_.begin(columns); }
    void row(sqlite3_stmt* statement) override
    {
        to_.row(statement);
        ++rows;
    }
    void end() override { to_.end(); }
    std::int64_t rows = 0;

private:
    RowSink& to_;
};

class ValuesSink : public RowSink {
public:
    void begin(const std::vector<ColumnInfo>&) override {}
    void row(sqlite3_stmt* statement) override
    {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            values.push_back(sqlite3_column_double(statement, i));
    }
    std::vector<double> values;
};

class PlanSink : public RowSink {
public:
    void begin(const std::vector<ColumnInfo>&) override {}
    void row(sqlite3_stmt* statement) override
    {
        const int detail = sqlite3_column_count(statement) - 1;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, detail));
        if (text && std::strstr(text, "TEMP B-TREE FOR") && std::strstr(text, "ORDER BY"))
            sorts = true;
    }
    bool sorts = false;
};

} // namespace

QString quotedResultColumn(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::unique_ptr<DataSetFetcher> DataSetFetcher::make(Connection& connection, const QString& tsql,
                                                     const Parameters& parameters, bool parseParameters)
{
    if (!connection.isOpen() || connection.inTransaction())
        return nullptr;
    const auto batch = connection.translate(tsql, parseParameters);
    if (batch->steps.size() != 1)
        return nullptr;
    const tsql::Step& step = batch->steps.front();
    if (step.kind != tsql::Step::Kind::Sql || !step.sql.returnsRows || !step.sql.createsTable.isEmpty())
        return nullptr;
    // Windows read later may fall inside a transaction, which takes another
    // database's locks only for the statements it runs itself: such lists
    // are read whole.
    for (const tsql::TableName& table : step.sql.facts.tables)
        if (table.schema.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0
            && table.schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0)
            return nullptr;
    // A text of more than one statement fails as a window (the dataset then
    // reads it whole); the translator's row-returning steps only read.
    std::string select = trimmedStatement(step.sql.sql);
    std::unique_ptr<DataSetFetcher> fetcher(new DataSetFetcher(connection, std::move(select), step.sql.hints, parameters));
    if (!step.sql.sqlWithoutFinalOrder.empty())
        fetcher->unordered_ = step.sql.sqlWithoutFinalOrder;
    return fetcher;
}

DataSetFetcher::DataSetFetcher(Connection& connection, std::string select, std::vector<tsql::ColumnHint> hints,
                               const Parameters& parameters)
    : connection_(connection), select_(std::move(select)), hints_(std::move(hints)), parameters_(parameters)
{
}

std::string DataSetFetcher::windowText(const QString& orderBy) const
{
    std::string text = "SELECT * FROM (" + select_ + ")";
    if (!orderBy.isEmpty())
        text += " ORDER BY " + orderBy.toStdString();
    text += " LIMIT :" + limitName.toStdString() + " OFFSET :" + offsetName.toStdString();
    return text;
}

std::int64_t DataSetFetcher::fetch(RowSink& sink, std::int64_t offset, std::int64_t limit)
{
    Parameters window = parameters_;
    window.set(limitName, Value(static_cast<std::int64_t>(limit < 0 ? -1 : limit)));
    window.set(offsetName, Value(std::max<std::int64_t>(offset, 0)));
    CountingSink counting(sink);
    connection_.executeSqlite(windowText(orderBy_), &window, &counting, &hints_);
    return counting.rows;
}

void DataSetFetcher::setOrder(const QString& orderBy)
{
    orderBy_ = orderBy;
}

std::string DataSetFetcher::wholeText() const
{
    return unordered_.empty() ? select_ : unordered_;
}

std::int64_t DataSetFetcher::count()
{
    if (count_ < 0) {
        // Only a constant is asked of the rows, so SQLite leaves out the
        // outer-joined tables; LIMIT -1 keeps the inner SELECT apart.
        ValuesSink values;
        connection_.executeSqlite("SELECT count(*) FROM (SELECT 1 FROM (" + wholeText() + ") LIMIT -1)", &parameters_, &values);
        count_ = values.values.empty() ? 0 : static_cast<std::int64_t>(values.values.front());
    }
    return count_;
}

bool DataSetFetcher::orderUsesIndex(const QString& orderBy)
{
    if (orderBy.isEmpty())
        return true;
    Parameters window = parameters_;
    window.set(limitName, Value(std::int64_t(1)));
    window.set(offsetName, Value(std::int64_t(0)));
    PlanSink plan;
    try {
        connection_.executeSqlite("EXPLAIN QUERY PLAN " + windowText(orderBy), &window, &plan);
    } catch (const Error&) {
        return false;
    }
    return !plan.sorts;
}

std::vector<double> DataSetFetcher::sums(const QStringList& columnNames)
{
    if (columnNames.isEmpty())
        return {};
    QStringList totals{QStringLiteral("count(*)")}, columns;
    for (const QString& name : columnNames) {
        totals << QStringLiteral("total(%1)").arg(quotedResultColumn(name));
        columns << quotedResultColumn(name);
    }
    // The inner SELECT of only the summed columns is no aggregate, so SQLite
    // leaves out the outer-joined tables it does not read; LIMIT -1 keeps it
    // from being merged into the aggregate.
    const std::string text = "SELECT " + totals.join(QLatin1Char(',')).toStdString() + " FROM (SELECT "
                             + columns.join(QLatin1Char(',')).toStdString() + " FROM (" + wholeText() + ") LIMIT -1)";
    ValuesSink values;
    connection_.executeSqlite(text, &parameters_, &values);
    values.values.resize(static_cast<std::size_t>(columnNames.size()) + 1, 0.0);
    count_ = static_cast<std::int64_t>(values.values.front());   // the same rows: counted on the way
    return std::vector<double>(values.values.begin() + 1, values.values.end());
}

} // namespace db
