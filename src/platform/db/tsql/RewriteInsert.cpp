// INSERT [INTO] table [(columns)] VALUES (...), ... | DEFAULT VALUES | SELECT ...

#include "platform/db/tsql/Rewriter.h"

#include <algorithm>

namespace db::tsql {

using K = Token::Kind;

// Rewrites one T-SQL INSERT for the target database. parseInsert splits the tokens into target
// table, column list and source; insert then looks up the table's columns, pairs each value with
// the column it goes to and writes the text. On SQLite a value whose column has a stored form is
// wrapped in it, in place for VALUES rows and through a WITH query for a SELECT source. Column
// types come from what an earlier SELECT ... INTO recorded for a temp table, else from
// catalogTable.
Rewriter::InsertParts Rewriter::parseInsert(int b, int e)
{
    InsertParts parts;
    int i = b + 1;
    if (t_.isWord(i, "into"))
        ++i;
    // tableName moves i past the table's name, so the tests below look at the token that follows
    // it.
    parts.target = tableName(i, e);
    // A parenthesis followed by SELECT opens a bracketed source query, not a column list, and is
    // left for the branches below.
    if (t_.isOp(i, "(") && !t_.isWord(i + 1, "select")) {
        const int c = matching(i);
        for (const TokenRange column : commaItems({i + 1, c})) {
            if (column.e != column.b + 1 || !(t_[column.b].is(K::Word) || t_[column.b].is(K::Name)))
                unsupported(i, c + 1, QStringLiteral("INSERT column list"));
            // The two lists stay parallel: the bare name is kept for looking up the column's type,
            // the quoted one for the output.
            parts.columnNames.append(t_[column.b].is(K::Name) ? t_[column.b].value : t_.text(column.b).toString());
            parts.columns.append(quoteName(parts.columnNames.constLast()));
        }
        i = c + 1;
    }
    if (t_.isWord(i, "values")) {
        ++i;
        for (;;) {
            // A trailing comma comes back here with no parenthesis behind it and is rejected.
            if (!t_.isOp(i, "("))
                unsupported(i, i + 1, QStringLiteral("VALUES"));
            const int c = matching(i);
            if (c == i + 1)
                unsupported(i, c + 1, QStringLiteral("empty VALUES"));
            // The range leaves out both parentheses, so commaItems sees only the values.
            parts.rows.push_back({i + 1, c});
            i = c + 1;
            if (!t_.isOp(i, ","))
                break;
            ++i;
        }
        if (i != e)
            unsupported(i, e, QStringLiteral("after VALUES"));
    } else if (t_.isWord(i, "default") && t_.isWord(i + 1, "values") && i + 2 == e) {
        parts.defaultValues = true;
    } else if (t_.isWord(i, "select") || (t_.isOp(i, "(") && t_.isWord(i + 1, "select"))) {
        // A bracketed query keeps its parentheses here; query() takes them off.
        parts.select = {i, e};
    } else {
        unsupported(i, i + 1, QStringLiteral("INSERT"));
    }
    return parts;
}

namespace {

// The type of a column as a query's or a definition's type text gives it
// ("numeric(18,2)", "money").
CatalogColumn columnOfType(const QString& name, const QString& typeText)
{
    // "numeric(18,2)" gives type numeric, precision 18 and scale 2; "varchar(50)" gives type
    // varchar and length 50.
    CatalogColumn col;
    col.name = name;
    const qsizetype open = typeText.indexOf(QLatin1Char('('));
    // Without a parenthesis open is -1, and left() with a negative count returns the whole text.
    col.type = typeText.left(open).trimmed().toLower();
    // The money types carry no arguments in their text, so their precision and scale are set here.
    if (col.type == QLatin1String("money") || col.type == QLatin1String("smallmoney")) {
        col.precision = col.type == QLatin1String("money") ? 19 : 10;
        col.scale = 4;
    }
    if (open < 0) {
        if (col.type == QLatin1String("char") || col.type == QLatin1String("nchar"))
            col.length = 1;   // char alone is char(1)
        return col;
    }
    const QStringList args = typeText.mid(open + 1).section(QLatin1Char(')'), 0, 0).split(QLatin1Char(','));
    // A missing or non-numeric argument reads as 0: "varchar(max)" gets length 0, and
    // "numeric(18)" gets scale 0.
    const int first = args.value(0).trimmed().toInt();
    if (col.type == QLatin1String("numeric") || col.type == QLatin1String("decimal")) {
        col.precision = first;
        col.scale = args.value(1).trimmed().toInt();
    } else {
        col.length = first;
    }
    return col;
}

// The probe text "x" stands for any value, as only whether a form comes back matters. A null
// column, one whose type is not known, counts as stored unchanged.
bool storesAsGiven(const CatalogColumn* col)
{
    return !col || storedForm(*col, QStringLiteral("x")).isEmpty();
}

bool anyStoredForm(const std::vector<const CatalogColumn*>& columns)
{
    return !std::all_of(columns.begin(), columns.end(), storesAsGiven);
}

} // namespace

// Reads the column definitions of a table and files them under its lower-case key. One definition
// that can't be read drops the whole table, because a partial list would pair values with the
// wrong columns.
void Rewriter::declareTable(const TableRef& table, TokenRange definitions)
{
    std::vector<CatalogColumn> columns;
    for (const TokenRange item : commaItems(definitions)) {
        const int i = item.b;
        // Table-level constraints stand among the columns but define none, so they are skipped
        // without ending the scan.
        if (item.empty() || t_.isWord(i, "constraint") || t_.isWord(i, "primary") || t_.isWord(i, "unique")
            || t_.isWord(i, "foreign") || t_.isWord(i, "check"))
            continue;
        if (item.e < i + 2 || !(t_[i].is(K::Word) || t_[i].is(K::Name)) || !(t_[i + 1].is(K::Word) || t_[i + 1].is(K::Name)))
            return;   // not read: the table stays unknown
        QString type = t_[i + 1].is(K::Name) ? t_[i + 1].value : t_.text(i + 1).toString();
        QStringList arguments;
        // Only number tokens are kept: numeric(10, 2) becomes "numeric(10,2)", while varchar(max)
        // ends up as plain "varchar".
        if (t_.isOp(i + 2, "(") && matching(i + 2) < item.e)
            for (int k = i + 3; k < matching(i + 2); ++k)
                if (t_[k].is(K::Number))
                    arguments.append(t_.text(k).toString());
        if (!arguments.isEmpty())
            type += QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
        columns.push_back(columnOfType(t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString(), type));
    }
    tableColumns_.insert(table.key.toLower(), std::make_shared<const CatalogTable>(std::move(columns)));
}

// A temp table's recorded columns are used only when they are fully known. The list is returned by
// value, so the caller must keep it alive as long as it holds pointers into it.
std::vector<CatalogColumn> Rewriter::writtenColumns(const TableRef& table) const
{
    if (table.temp) {
        const auto hints = tempHints_.constFind(table.key.toLower());
        if (hints != tempHints_.constEnd() && hints->columnsKnown) {
            std::vector<CatalogColumn> columns;
            for (const OutColumn& col : hints->columns)
                columns.push_back(columnOfType(col.name, col.type));
            return columns;
        }
    }
    return catalogTable(table.key)->columns();
}

// The result points into the given vector and is valid only while that vector is unchanged; null
// means no column has that name.
const CatalogColumn* Rewriter::columnNamed(const std::vector<CatalogColumn>& columns, QStringView name)
{
    for (const CatalogColumn& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Returns two texts for a value, stored and as given. They differ only for a lone parameter while
// storedParams_ is set; any other value with a stored form carries that form in both.
Rewriter::Written Rewriter::writtenValue(const CatalogColumn* column, TokenRange tokens, const QString& value)
{
    // PostgreSQL's columns store a value in their own form (numeric(p,s)
    // rounds, timestamp reads a date, a text's length is checked).
    const QString form = column && options_.target == Target::Sqlite ? storedForm(*column, value) : QString();
    if (form.isEmpty())
        return {value, value};
    if (tokens.e != tokens.b + 1 || !t_[tokens.b].is(K::Parameter) || !storedParams_)
        return {form, form};
    // The column is copied because the pointer leads into a list local to the caller, which the
    // recorded parameter outlives.
    storedParams_->push_back({t_[tokens.b].value, std::make_shared<const CatalogColumn>(*column), storedRule(*column)});
    return {form, value};
}

// Wraps a source query so that each result column passes through its target's stored form. With
// two targets, the second having a form, the source's columns are named _c1 and _c2, and the outer
// SELECT takes _c1 as it is and the form of _c2. Naming them in the WITH head also serves source
// columns that have no name of their own. The targets must match the source's columns in number
// and order.
QString Rewriter::storedSource(const std::vector<const CatalogColumn*>& targets, const QString& source) const
{
    if (options_.target == Target::Postgres || !anyStoredForm(targets))
        return source;
    QStringList names, values;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const QString name = quoteName(QStringLiteral("_c%1").arg(k + 1));
        names.append(name);
        const QString form = targets[k] ? storedForm(*targets[k], name) : QString();
        values.append(form.isEmpty() ? name : form);
    }
    return QStringLiteral("WITH [_source](") + names.join(QLatin1Char(',')) + QStringLiteral(") AS (") + source
         + QStringLiteral(") SELECT ") + values.join(QLatin1Char(',')) + QStringLiteral(" FROM [_source]");
}

// A table made by SELECT ... INTO has the query's own columns, so they serve as the targets too.
QString Rewriter::intoSource(const Query& q) const
{
    std::vector<CatalogColumn> columns;
    for (const OutColumn& col : q.columns)
        columns.push_back(columnOfType(col.name, col.type));
    // Pointers are taken only after the vector is full, since a push_back could move its elements.
    std::vector<const CatalogColumn*> targets;
    for (const CatalogColumn& c : columns)
        targets.push_back(&c);
    return storedSource(targets, q.sql);
}

// VALUES rows, each value in its column's stored form in place (a form
// names its value once). A lone parameter's form is left out of the text
// as given, run when every such value is stored as it is.
Rewriter::Written Rewriter::insertValues(const InsertParts& parts, const std::vector<const CatalogColumn*>& targets)
{
    QStringList rows, rowsAsGiven;
    for (const TokenRange row : parts.rows) {
        QStringList values, valuesAsGiven;
        const std::vector<TokenRange> items = commaItems(row);
        for (std::size_t k = 0; k < items.size(); ++k) {
            // Values beyond the known columns, or all of them when the table is unknown, get a
            // null column and are written unchanged.
            const Written value = writtenValue(k < targets.size() ? targets[k] : nullptr, items[k], expr(items[k], nullptr));
            values.append(value.stored);
            valuesAsGiven.append(value.asGiven);
        }
        rows.append(QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')'));
        rowsAsGiven.append(QLatin1Char('(') + valuesAsGiven.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    return {QStringLiteral(" VALUES ") + rows.join(QLatin1Char(',')), QStringLiteral(" VALUES ") + rowsAsGiven.join(QLatin1Char(','))};
}

SqlStep Rewriter::insert(int b, int e)
{
    SqlStep step;
    begin(step);
    const InsertParts parts = parseInsert(b, e);
    QString sql = QStringLiteral("INSERT INTO ") + parts.target.sql;
    if (!parts.columns.isEmpty())
        sql += QStringLiteral(" (") + parts.columns.join(QLatin1Char(',')) + QLatin1Char(')');
    // the column each value goes to: those listed, else all in their order
    const std::vector<CatalogColumn> columns = writtenColumns(parts.target);
    // These pointers lead into columns, which must therefore live until the values are written. A
    // listed name that isn't found gives null, and its value goes in unchanged.
    std::vector<const CatalogColumn*> targets;
    if (parts.columnNames.isEmpty()) {
        for (const CatalogColumn& c : columns)
            targets.push_back(&c);
    } else {
        for (const QString& name : parts.columnNames)
            targets.push_back(columnNamed(columns, name));
    }
    if (parts.defaultValues) {
        sql += QStringLiteral(" DEFAULT VALUES");   // defaults are kept in their stored form
    } else if (parts.select.present()) {
        const Query q = query(parts.select.b, parts.select.e, nullptr);
        if (q.hasInto)
            unsupported(parts.select.b, parts.select.e, QStringLiteral("INTO in INSERT ... SELECT"));
        sql += QLatin1Char(' ') + storedSource(targets, q.sql);
    } else {
        const Written values = insertValues(parts, targets);
        // The second text is set only if a lone parameter was recorded while the rows were
        // written; otherwise step.sql is the only one.
        if (!step.storedParameters.empty())
            step.sqlAsGiven = QString(sql + values.asGiven).toStdString();
        sql += values.stored;
    }
    step.sql = sql.toStdString();
    end();
    return step;
}

} // namespace db::tsql
