#include "platform/db/DataSetFetcher.h"

#include "platform/db/DataSetCell.h"
#include "platform/db/Rows.h"
#include "platform/db/pg/PgTables.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <optional>
#include <sqlite3.h>

namespace db {

namespace {

const QString limitName = QStringLiteral("korvex_window_limit");
const QString offsetName = QStringLiteral("korvex_window_offset");

QString keyName(qsizetype i)
{
    return QStringLiteral("korvex_window_key%1").arg(i);
}

// One term of an ORDER BY naming a column: [qualifier.]column, ascending.
struct OrderTerm {
    QString qualifier;
    QString column;
};

QString unquoted(const QString& part)
{
    if (part.size() >= 2 && part.startsWith(u'"'))
        return part.mid(1, part.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (part.size() >= 2 && (part.startsWith(u'[') || part.startsWith(u'`')))
        return part.mid(1, part.size() - 2);
    return part;
}

// The terms of an ORDER BY ("ORDER BY a.Code, [Name] ASC"), or none when a
// term is anything but a column in ascending order.
std::vector<OrderTerm> ascendingColumns(QString text)
{
    static const QRegularExpression orderBy(QStringLiteral("^ORDER\\s+BY\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ascending(QStringLiteral("\\s+ASC$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(
        QStringLiteral("^(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[A-Za-z_\\x{80}-\\x{FFFF}][\\w$\\x{80}-\\x{FFFF}]*)"
                       "(?:\\s*\\.\\s*(\"(?:[^\"]|\"\")*\"|\\[[^\\]]*\\]|`[^`]*`|[A-Za-z_\\x{80}-\\x{FFFF}][\\w$\\x{80}-\\x{FFFF}]*))?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    text = text.trimmed().remove(orderBy);
    if (text.isEmpty() || text.contains(u'(') || text.contains(u'\''))
        return {};
    std::vector<OrderTerm> terms;
    for (QString term : text.split(u',')) {
        term = term.trimmed().remove(ascending);
        const QRegularExpressionMatch m = name.match(term);
        if (!m.hasMatch())
            return {};
        if (m.capturedLength(2) > 0)
            terms.push_back({unquoted(m.captured(1)), unquoted(m.captured(2))});
        else
            terms.push_back({QString(), unquoted(m.captured(1))});
    }
    return terms;
}

} // namespace

bool DataSetFetcher::keysDiffer(const Value& a, const Value& b)
{
    if (a.isNull() != b.isNull())
        return true;
    if (a.isNull())
        return false;
    const bool aText = a.type() == Value::Type::Text, bText = b.type() == Value::Type::Text;
    if (aText != bText)
        return true;
    if (aText)
        return compareText(a.toString(), b.toString()) != 0;
    return a.toDouble() != b.toDouble();
}

namespace {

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
    void row(const Row& row) override
    {
        to_.row(row);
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
    void row(const Row& row) override
    {
        for (int i = 0; i < row.size(); ++i)
            values.push_back(row.toDouble(i));
    }
    std::vector<double> values;
};

// Whether a statement's program only steps over one table's index and
// hands on the rows it skips to or the columns it reads: no other table, no
// test of a row, no sorting (EXPLAIN's opcodes, column 1).
class PlainScanSink : public RowSink {
public:
    void begin(const std::vector<ColumnInfo>&) override {}
    void row(const Row& row) override
    {
        static const QStringList stepping{
            QStringLiteral("Init"),         QStringLiteral("Goto"),        QStringLiteral("Halt"),
            QStringLiteral("Transaction"),  QStringLiteral("TableLock"),   QStringLiteral("Integer"),
            QStringLiteral("Int64"),        QStringLiteral("Variable"),    QStringLiteral("MustBeInt"),
            QStringLiteral("OffsetLimit"),
            QStringLiteral("Next"),         QStringLiteral("Prev"),        QStringLiteral("DeferredSeek"),
            QStringLiteral("Column"),      QStringLiteral("Rowid"),        QStringLiteral("RealAffinity"),
            QStringLiteral("ResultRow"),
            QStringLiteral("Noop"),         QStringLiteral("ColumnsUsed"),
            QStringLiteral("Explain"),
        };
        const QString opcode = row.toString(1);
        if (opcode == QLatin1String("OpenRead") || opcode == QLatin1String("ReopenIdx"))
            ++opened;
        else if (opcode == QLatin1String("DecrJumpZero") || opcode == QLatin1String("IfPos"))
            ++limits;
        else if (opcode == QLatin1String("Rewind") || opcode == QLatin1String("Last"))
            ++loops;
        else if (!stepping.contains(opcode))
            plain = false;
    }
    // One pass over the table and its index, with the one LIMIT and OFFSET
    // of the statement's own at most.
    bool holds(int ownLimits = 2) const { return plain && opened <= 2 && loops <= 1 && limits <= ownLimits; }
    bool plain = true;
    int opened = 0;
    int loops = 0;
    int limits = 0;
};

// Whether a plan sorts: SQLite's EXPLAIN QUERY PLAN, or PostgreSQL's EXPLAIN
// (a Sort node anywhere).
class PlanSink : public RowSink {
public:
    explicit PlanSink(bool postgres) : postgres_(postgres) {}
    void begin(const std::vector<ColumnInfo>&) override {}
    void row(const Row& row) override
    {
        const QString text = row.toString(row.size() - 1);
        if (postgres_ ? text.contains(QLatin1String("Sort"))
                      : text.contains(QLatin1String("TEMP B-TREE FOR")) && text.contains(QLatin1String("ORDER BY")))
            sorts = true;
    }
    bool sorts = false;

private:
    bool postgres_;
};

// PostgreSQL text numbers its parameters ($1 for the first name): the
// windows name them, as the layer's own text does.
std::string namedParameters(const std::string& sql, const QStringList& names)
{
    std::string out;
    out.reserve(sql.size() + 16);
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < sql.size() && (sql[j] != c || (j + 1 < sql.size() && sql[j + 1] == c)))
                j += sql[j] == c ? 2 : 1;
            j = std::min(j + 1, sql.size());
            out.append(sql, i, j - i);
            i = j;
        } else if (c == '$' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            std::size_t j = i + 1;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            const qsizetype k = std::stoi(sql.substr(i + 1, j - i - 1)) - 1;
            out += ':' + (k >= 0 && k < names.size() ? names[k] : QStringLiteral("korvex_unnamed%1").arg(k)).toStdString();
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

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
    const bool postgres = connection.onPostgres();
    auto named = [&](const std::string& sql) { return postgres ? namedParameters(sql, step.sql.parameterNames) : sql; };
    std::string select = named(trimmedStatement(step.sql.sql));
    std::unique_ptr<DataSetFetcher> fetcher(new DataSetFetcher(connection, std::move(select), step.sql.hints, parameters));
    if (!step.sql.sqlWithoutFinalOrder.empty())
        fetcher->unordered_ = named(step.sql.sqlWithoutFinalOrder);
    return fetcher;
}

DataSetFetcher::DataSetFetcher(Connection& connection, std::string select, std::vector<tsql::ColumnHint> hints,
                               const Parameters& parameters)
    : connection_(connection), postgres_(connection.onPostgres()), select_(std::move(select)), hints_(std::move(hints)),
      parameters_(parameters)
{
}

std::string DataSetFetcher::from(const std::string& rows) const
{
    return "(" + rows + (postgres_ ? ") AS korvex_rows" : ")");   // PostgreSQL names every subquery
}

void DataSetFetcher::run(const std::string& text, const Parameters* parameters, RowSink* sink,
                         const std::vector<tsql::ColumnHint>* hints)
{
    std::optional<Connection::ReadingOnly> reading;
    if (readingOnly_)
        reading.emplace(connection_);
    // PostgreSQL's result columns are named in lower case, as all its names are.
    connection_.executeSqlite(postgres_ ? pg::lowerCaseNames(QString::fromStdString(text)).toStdString() : text, parameters, sink,
                              hints);
}

Value DataSetFetcher::limitValue(std::int64_t limit) const
{
    if (limit >= 0)
        return Value(limit);
    return postgres_ ? Value() : Value(std::int64_t(-1));   // no limit: NULL on PostgreSQL, negative on SQLite
}

std::string DataSetFetcher::windowText(const QString& orderBy) const
{
    std::string text = "SELECT * FROM " + from(select_);
    if (!orderBy.isEmpty())
        text += " ORDER BY " + orderBy.toStdString();
    text += " LIMIT :" + limitName.toStdString() + " OFFSET :" + offsetName.toStdString();
    return text;
}

std::int64_t DataSetFetcher::fetch(RowSink& sink, std::int64_t offset, std::int64_t limit)
{
    Parameters window = parameters_;
    window.set(limitName, limitValue(limit));
    if (offset > 0 && limit > 0 && readsByKey()) {
        const std::vector<Value> key = keyAt(offset);
        if (!key.empty())
            return fetchFromKey(sink, key, limit);
    }
    window.set(offsetName, Value(std::max<std::int64_t>(offset, 0)));
    CountingSink counting(sink);
    run(windowText(orderBy_), &window, &counting, &hints_);
    return counting.rows;
}

std::int64_t DataSetFetcher::fetchFromKey(RowSink& sink, const std::vector<Value>& key, std::int64_t limit)
{
    Parameters window = parameters_;
    window.set(limitName, Value(limit));
    for (std::size_t i = 0; i < key.size(); ++i)
        window.set(keyName(static_cast<qsizetype>(i)), key[i]);
    CountingSink counting(sink);
    run(keyedText(), &window, &counting, &hints_);
    return counting.rows;
}

const std::vector<int>& DataSetFetcher::keyColumns()
{
    static const std::vector<int> none;
    return readsByKey() ? keyColumns_ : none;
}

void DataSetFetcher::setOrder(const QString& orderBy)
{
    orderBy_ = orderBy;
    keyState_ = backwardState_ = tableState_ = Key::Unknown;
}

void DataSetFetcher::setColumns(std::vector<ColumnInfo> columns)
{
    columns_ = std::move(columns);
    keyState_ = backwardState_ = tableState_ = Key::Unknown;
}

std::string DataSetFetcher::orderedText() const
{
    return orderBy_.isEmpty() ? select_ : "SELECT * FROM " + from(select_) + " ORDER BY " + orderBy_.toStdString();
}

std::string DataSetFetcher::keyedText() const
{
    QStringList names;
    for (qsizetype i = 0; i < key_.size(); ++i)
        names << QLatin1Char(':') + keyName(i);
    return "SELECT * FROM " + from(orderedText()) + " WHERE (" + key_.join(QLatin1Char(',')).toStdString() + ") >= ("
           + names.join(QLatin1Char(',')).toStdString() + ") LIMIT :" + limitName.toStdString();
}

QStringList DataSetFetcher::findKey(std::vector<int>& keyColumns) const
{
    keyColumns.clear();
    // The query's own order names its tables' columns: each must be a result
    // column of that name taken straight from the one table the name can mean.
    const bool own = orderBy_.isEmpty();
    QString text = orderBy_;
    const QString query = QString::fromStdString(unordered_);
    if (own) {
        if (unordered_.empty() || select_.compare(0, unordered_.size(), unordered_) != 0)
            return {};
        text = QString::fromStdString(select_.substr(unordered_.size()));
    }
    QStringList key;
    for (const OrderTerm& term : ascendingColumns(text)) {
        const int found = resultColumn(term.column);
        if (found < 0)
            return {};
        const ColumnInfo& column = columns_[static_cast<std::size_t>(found)];
        if (own) {
            if (column.origin.compare(term.column, Qt::CaseInsensitive) != 0 || column.table.isEmpty())
                return {};
            // The table named once in the query, under the qualifier when there is one.
            const QString table = QRegularExpression::escape(column.table);
            const QRegularExpression tableName(QStringLiteral("(?<![\\w$])[\"\\[`]?%1[\"\\]`]?(?![\\w$])").arg(table),
                                           QRegularExpression::CaseInsensitiveOption);
            int named = 0;
            for (auto it = tableName.globalMatch(query); it.hasNext(); it.next())
                ++named;
            if (named != 1)
                return {};
            if (!term.qualifier.isEmpty() && term.qualifier.compare(column.table, Qt::CaseInsensitive) != 0) {
                const QRegularExpression alias(
                    QStringLiteral("(?<![\\w$])[\"\\[`]?%1[\"\\]`]?\\s+(?:AS\\s+)?[\"\\[`]?%2[\"\\]`]?(?![\\w$])")
                        .arg(table, QRegularExpression::escape(term.qualifier)),
                    QRegularExpression::CaseInsensitiveOption);
                if (!alias.match(query).hasMatch())
                    return {};
            }
        }
        key << quotedResultColumn(column.name);
        keyColumns.push_back(found);
    }
    return key;
}

bool DataSetFetcher::readsByKey()
{
    if (keyState_ == Key::Unknown) {
        keyState_ = Key::None;
        key_ = findKey(keyColumns_);
        if (!key_.isEmpty()) {
            // Ordered by an index whether read from the start or from a key,
            // rows of the same key come in the same order both ways.
            Parameters plan = parameters_;
            plan.set(limitName, Value(std::int64_t(1)));
            plan.set(offsetName, Value(std::int64_t(0)));
            for (qsizetype i = 0; i < key_.size(); ++i)
                plan.set(keyName(i), Value());
            if (!planSorts(windowText(orderBy_), plan) && !planSorts(keyedText(), plan))
                keyState_ = Key::Found;
        }
    }
    return keyState_ == Key::Found;
}

std::vector<Value> DataSetFetcher::keyAt(std::int64_t offset)
{
    // The keys of the row before and of the row itself, read from the key
    // columns alone: the rows from that key on are the rows from there on
    // unless the two share it. Past the middle of a counted result they are
    // read from its end backwards, stepping over the rows after them only.
    Parameters rows = parameters_;
    std::vector<std::vector<Value>> keys;
    RowReader reader([&keys](const Row& row) { keys.push_back(row.values()); });
    const bool fromTable = readsKeysFromTable();
    if (count_ > 0 && offset > count_ / 2 && offset < count_ && (fromTable || readsKeysBackwards())) {
        rows.set(offsetName, Value(count_ - 1 - offset));
        run(fromTable ? tableKeysText(true) : backwardKeysText(), &rows, &reader);
        std::reverse(keys.begin(), keys.end());
    } else {
        rows.set(offsetName, Value(offset - 1));
        run(fromTable ? tableKeysText(false) : forwardKeysText(), &rows, &reader);
    }
    if (keys.size() != 2)
        return {};
    bool another = false;
    for (std::size_t i = 0; i < keys[1].size(); ++i) {
        if (keys[1][i].isNull() || keys[0][i].type() == Value::Type::Blob || keys[1][i].type() == Value::Type::Blob)
            return {};   // a null key is not found by comparing, nor is a blob
        another = another || keysDiffer(keys[0][i], keys[1][i]);
    }
    return another ? keys[1] : std::vector<Value>{};
}

std::string DataSetFetcher::forwardKeysText() const
{
    return "SELECT " + key_.join(QLatin1Char(',')).toStdString() + " FROM " + from(orderedText()) + " LIMIT 2 OFFSET :"
           + offsetName.toStdString();
}

std::string DataSetFetcher::tableKeysText(bool backwards) const
{
    QStringList columns, order;
    for (const int c : keyColumns_) {
        const QString column = quotedResultColumn(columns_[static_cast<std::size_t>(c)].origin);
        columns << column;
        order << (backwards ? column + QStringLiteral(" DESC") : column);
    }
    const ColumnInfo& first = columns_[static_cast<std::size_t>(keyColumns_.front())];
    return "SELECT " + columns.join(QLatin1Char(',')).toStdString() + " FROM "
           + (quotedResultColumn(first.database) + QLatin1Char('.') + quotedResultColumn(first.table)).toStdString()
           + " ORDER BY " + order.join(QLatin1Char(',')).toStdString() + " LIMIT 2 OFFSET :" + offsetName.toStdString();
}

bool DataSetFetcher::readsKeysFromTable()
{
    if (tableState_ == Key::Unknown) {
        tableState_ = Key::None;
        if (postgres_ || !fromOneTable(keyColumns_))   // the test below reads SQLite's program
            return false;
        // The result's keys are read by a program that opens that table and
        // one index and tests no row: every row of the table is a row of the
        // result, once, in the index's order (outer joins SQLite left out
        // as they add nothing). The table's keys then read the same.
        Parameters plan = parameters_;
        plan.set(offsetName, Value(std::int64_t(0)));
        PlainScanSink scan;
        try {
            run("EXPLAIN " + forwardKeysText(), &plan, &scan);
        } catch (const Error&) {
            return false;
        }
        if (scan.holds() && !planSorts(tableKeysText(false), plan) && !planSorts(tableKeysText(true), plan))
            tableState_ = Key::Found;
    }
    return tableState_ == Key::Found;
}

std::string DataSetFetcher::backwardKeysText() const
{
    QStringList descending;
    for (const QString& column : key_)
        descending << column + QStringLiteral(" DESC");
    return "SELECT " + key_.join(QLatin1Char(',')).toStdString() + " FROM " + from(wholeText()) + " ORDER BY "
           + descending.join(QLatin1Char(',')).toStdString() + " LIMIT 2 OFFSET :" + offsetName.toStdString();
}

bool DataSetFetcher::readsKeysBackwards()
{
    if (backwardState_ == Key::Unknown) {
        Parameters plan = parameters_;
        plan.set(offsetName, Value(std::int64_t(0)));
        backwardState_ = planSorts(backwardKeysText(), plan) ? Key::None : Key::Found;
    }
    return backwardState_ == Key::Found;
}

std::string DataSetFetcher::wholeText() const
{
    return unordered_.empty() ? select_ : unordered_;
}

int DataSetFetcher::resultColumn(const QString& name) const
{
    int found = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found >= 0)
            return -1;
        found = static_cast<int>(i);
    }
    return found;
}

bool DataSetFetcher::fromOneTable(const std::vector<int>& columns) const
{
    if (columns.empty())
        return false;
    const ColumnInfo& first = columns_[static_cast<std::size_t>(columns.front())];
    for (const int c : columns) {
        const ColumnInfo& column = columns_[static_cast<std::size_t>(c)];
        if (column.origin.isEmpty() || column.table.isEmpty() || column.database.isEmpty()
            || column.table.compare(first.table, Qt::CaseInsensitive) != 0
            || column.database.compare(first.database, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

std::string DataSetFetcher::rowsTable(const std::vector<int>& columns)
{
    if (postgres_ || !fromOneTable(columns))   // the test below reads SQLite's program
        return {};
    const ColumnInfo& first = columns_[static_cast<std::size_t>(columns.front())];
    QStringList read;
    for (const int c : columns)
        read << quotedResultColumn(columns_[static_cast<std::size_t>(c)].name);
    // Those columns of the result are read by a program that makes one pass
    // over that table (or its index) and tests no row, nor stops early:
    // every row of the table is a row of the result, once (outer joins
    // SQLite left out as they add nothing).
    PlainScanSink scan;
    try {
        run("EXPLAIN SELECT " + read.join(QLatin1Char(',')).toStdString() + " FROM " + from(wholeText()), &parameters_,
            &scan);
    } catch (const Error&) {
        return {};
    }
    if (!scan.holds(0))
        return {};
    return (quotedResultColumn(first.database) + QLatin1Char('.') + quotedResultColumn(first.table)).toStdString();
}

std::string DataSetFetcher::aggregatedText(const std::string& columns) const
{
    // SQLite leaves out of a plain SELECT the outer-joined tables it does not
    // read, but not out of an aggregate: over a join, the aggregate reads an
    // inner SELECT of only the columns it needs, kept apart by LIMIT -1.
    // Without one, the aggregate reads the result itself, each row handed
    // over once less.
    const std::string whole = wholeText();
    if (postgres_)   // PostgreSQL's aggregate reads only the joined tables it needs
        return from(whole);
    const bool joins = QByteArray::fromRawData(whole.data(), qsizetype(whole.size())).toUpper().contains(" JOIN ");
    if (!joins)
        return "(" + whole + ")";
    return "(SELECT " + columns + " FROM (" + whole + ") LIMIT -1)";
}

std::int64_t DataSetFetcher::count()
{
    if (count_ < 0) {
        // The rows of the table the first column comes from, when they are the result's.
        std::vector<int> first;
        for (std::size_t c = 0; c < columns_.size() && first.empty(); ++c)
            if (!columns_[c].table.isEmpty())
                first.push_back(static_cast<int>(c));
        const std::string table = rowsTable(first);
        ValuesSink values;
        run("SELECT count(*) FROM " + (table.empty() ? aggregatedText("1") : table), &parameters_, &values);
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
    return !planSorts(windowText(orderBy), window);
}

bool DataSetFetcher::planSorts(const std::string& text, const Parameters& parameters)
{
    PlanSink plan(postgres_);
    try {
        run((postgres_ ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + text, &parameters, &plan);
    } catch (const Error&) {
        return true;
    }
    return plan.sorts;
}

std::vector<double> DataSetFetcher::sums(const QStringList& columnNames)
{
    if (columnNames.isEmpty())
        return {};
    // When the result's rows are one table's, the aggregate reads that
    // table's columns themselves: the plan of a count and sums over the
    // table, with no pass over the result handing its rows on.
    std::vector<int> summed;
    for (const QString& name : columnNames)
        summed.push_back(resultColumn(name));
    const bool known = std::find(summed.begin(), summed.end(), -1) == summed.end();
    const std::string table = known ? rowsTable(summed) : std::string();
    QStringList totals{QStringLiteral("count(*)")}, columns;
    for (std::size_t i = 0; i < summed.size(); ++i) {
        const QString column = quotedResultColumn(table.empty() ? columnNames[qsizetype(i)]
                                                                : columns_[static_cast<std::size_t>(summed[i])].origin);
        totals << (postgres_ ? QStringLiteral("coalesce(sum(%1), 0)") : QStringLiteral("total(%1)")).arg(column);
        columns << column;
    }
    const std::string text = "SELECT " + totals.join(QLatin1Char(',')).toStdString() + " FROM "
                             + (table.empty() ? aggregatedText(columns.join(QLatin1Char(',')).toStdString()) : table);
    ValuesSink values;
    run(text, &parameters_, &values);
    values.values.resize(static_cast<std::size_t>(columnNames.size()) + 1, 0.0);
    count_ = static_cast<std::int64_t>(values.values.front());   // the same rows: counted on the way
    return std::vector<double>(values.values.begin() + 1, values.values.end());
}

} // namespace db
