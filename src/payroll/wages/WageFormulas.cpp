/*
 * Evaluates wage formulas by letting the database compute them in the scratch table TextGX, and
 * keeps the item columns that formulas and wage lines work on. A line's figures go into TextGX,
 * each calculated item runs there in the given order, the results come back into WageFigures, and
 * sumLine adds up gross, deductions and net last. Formula text is spliced into statements as it is
 * stored, so testFormula checks it beforehand, against a TextGX that has the columns it names.
 * Column names in the statements that create, alter or probe tables pass through columnName first.
 */
#include "payroll/wages/WageFormulas.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/tsql/Batch.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>

namespace wages {

namespace {

// Only the column name is trimmed here, because it is compared with the figures' columns and
// spliced into statements.
WageItem itemOf(const db::Result& r, std::size_t row)
{
    WageItem item;
    item.id = int(r.value(row, QStringLiteral("WageItemId")).toInt());
    item.field = r.value(row, QStringLiteral("SFieldName")).toString().trimmed();
    item.code = r.value(row, QStringLiteral("WageCode")).toString();
    item.name = r.value(row, QStringLiteral("WageName")).toString();
    item.expr = r.value(row, QStringLiteral("EXPR")).toString();
    item.addFlag = int(r.value(row, QStringLiteral("ADDFLAG")).toInt());
    item.isCalc = r.value(row, QStringLiteral("ISCALC")).toInt() == 1;
    item.calcId = int(r.value(row, QStringLiteral("CALCID")).toInt());
    item.closed = r.value(row, QStringLiteral("CLOSED")).toInt() == 1;
    item.isBase = r.value(row, QStringLiteral("ISBase")).toInt() == 1;
    return item;
}

// A query that gives no result yields an empty list, which callers cannot tell from an empty
// table.
std::vector<WageItem> itemsOf(db::Connection& connection, const QString& sql)
{
    std::vector<WageItem> items;
    if (const auto r = db::query(connection, sql))
        for (std::size_t row = 0; row < r->rows.size(); ++row)
            items.push_back(itemOf(*r, row));
    return items;
}

// The scratch values keep five decimals, as TextGX's columns store them.
double scratchValue(double value)
{
    // 12.345678 becomes 1234567.8, rounds to 1234568 and returns as 12.34568. Without this the
    // figure in memory could differ from the one the next formula reads out of TextGX.
    return std::round(value * 1e5) / 1e5;
}

// Runs work in a transaction of its own, rolled back at its end, unless the
// connection is in one already (then the caller's transaction holds it).
void onScratch(db::Connection& connection, const std::function<void()>& work)
{
    // Decided once at the start: whoever began the transaction ends it.
    const bool own = !connection.inTransaction();
    if (own)
        connection.beginTrans();
    try {
        work();
        // Inside the caller's transaction nothing is rolled back here, so the scratch rows are
        // deleted before the caller could commit them.
        if (!own)
            connection.execute(QStringLiteral("Delete from TextGX"));
    } catch (...) {
        // In the caller's transaction the scratch rows stay after an error; the next writeScratch
        // empties the table before filling it.
        if (own)
            connection.rollbackTrans();
        throw;
    }
    // Rolled back on success too: the results are in memory by now, and the rows in TextGX have no
    // further use.
    if (own)
        connection.rollbackTrans();
}

// The columns TextGX has.
QStringList scratchColumns(db::Connection& connection)
{
    // The condition matches no row, so the query brings back just the column descriptions.
    QStringList columns;
    if (const auto r = db::query(connection, QStringLiteral("Select * from TextGX where 1=2")))
        for (const db::ColumnInfo& c : r->columns)
            columns << c.name;
    return columns;
}

// The figures' columns that TextGX also has, as (scratch column, figures column).
std::vector<std::pair<QString, int>> sharedColumns(db::Connection& connection, const WageFigures& figures)
{
    // A column on one side only is left out. An item without a column in TextGX would otherwise
    // break the INSERT, and a TextGX column that the figures lack stays null in the scratch rows.
    std::vector<std::pair<QString, int>> shared;
    for (const QString& c : scratchColumns(connection))
        if (const int i = figures.column(c); i >= 0)
            shared.emplace_back(c, i);
    return shared;
}

// Writes lines [first, last) into TextGX, ID = the line's index.
void writeScratch(db::Connection& connection, const std::vector<std::pair<QString, int>>& shared,
                  const WageFigures& figures, std::size_t first, std::size_t last)
{
    connection.execute(QStringLiteral("Delete from TextGX"));
    QStringList names{QStringLiteral("ID")}, values{QStringLiteral(":ID")};
    for (const auto& [column, index] : shared) {
        names << column;
        values << QStringLiteral(":") + column;
    }
    db::Parameters params;
    std::size_t line = first;
    // One INSERT text serves all lines; the callback sets the parameters of the next line and
    // returns false once it reaches last.
    connection.executeEach(QStringLiteral("Insert Into TextGX(%1) Values(%2)").arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                           params, [&] {
                               if (line >= last)
                                   return false;
                               // The ID is the index into figures.lines, not a count from first,
                               // so evaluateLines can take a row back to its line whatever order
                               // the rows arrive in.
                               params.set(QStringLiteral("ID"), db::Value(std::int64_t(line)));
                               for (const auto& [column, index] : shared)
                                   params.set(column, db::Value(figures.lines[line][std::size_t(index)]));
                               ++line;
                               return true;
                           });
}

// Gross pay, deductions and net pay of a line from its items.
void sumLine(const std::vector<WageItem>& order, WageFigures& figures, std::size_t line)
{
    // Items of 3000 and 500 with flag 0 and one of 200 with flag 1 give Payamt 3500, Minusamt 200
    // and Truepayamt 3300. Deductions are held as positive amounts. The order must not contain the
    // three sums, or they would be counted again; evaluationOrder leaves them out.
    std::vector<double>& values = figures.lines[line];
    double gross = 0, deductions = 0;
    for (const WageItem& item : order) {
        const int i = figures.column(item.field);
        if (i < 0)
            continue;
        (item.addFlag != 0 ? deductions : gross) += values[std::size_t(i)];
    }
    const auto set = [&](const QString& field, double value) {
        if (const int i = figures.column(field); i >= 0)
            values[std::size_t(i)] = value;
    };
    set(GrossPay, gross);
    set(Deductions, deductions);
    set(NetPay, gross - deductions);
}

// A text that the translator takes as exactly one statement of that kind.
void requireOneStatement(db::Connection& connection, const QString& sql, bool returnsRows)
{
    // The translated batch must be a single SQL step that returns rows, or not, as the caller
    // expects. A SELECT that creates a table is refused as well.
    const auto batch = connection.translate(sql, false);
    const bool one = batch && batch->steps.size() == 1 && batch->steps.front().kind == db::tsql::Step::Kind::Sql
                     && batch->steps.front().sql.returnsRows == returnsRows
                     && batch->steps.front().sql.createsTable.isEmpty();
    if (!one)
        throw db::Error(db::ErrorCode::Syntax, QStringLiteral("公式只能是一个表达式"));
}

} // namespace

namespace {
// Declared ahead because rebuildScratchTable uses it before its definition further down.
QString columnName(const QString& field);
}

bool isReservedItem(const QString& field)
{
    return field.compare(GrossPay, Qt::CaseInsensitive) == 0 || field.compare(Deductions, Qt::CaseInsensitive) == 0
           || field.compare(NetPay, Qt::CaseInsensitive) == 0;
}

std::vector<WageItem> allItems(db::Connection& connection)
{
    return itemsOf(connection, QStringLiteral("Select * from GZWageItem Order By WageItemId"));
}

// A missing CALCID counts as 0, the place of typed items, and WageItemId settles ties so that the
// order is the same on each call. Closed items are left out, so they are neither evaluated nor
// summed.
std::vector<WageItem> evaluationOrder(db::Connection& connection)
{
    return itemsOf(connection, QStringLiteral("Select * from GZWageItem Where (SFieldName<>'Payamt')And (SFieldName<>'Minusamt') "
                                              "And(SFieldName<>'Truepayamt')and(isnull(CLOSED,0)=0) order by isnull(CALCID,0), WageItemId"));
}

// The numbers are compared as numbers, not as text: User2 and User10 give User11. Gaps are not
// filled, and a name such as UserA does not match.
QString nextUserColumnName(const QStringList& fieldNames)
{
    static const QRegularExpression user(QStringLiteral("^User(\\d+)$"));
    long long highest = 0;
    for (const QString& name : fieldNames)
        if (const auto m = user.match(name.trimmed()); m.hasMatch())
            highest = std::max(highest, m.captured(1).toLongLong());
    return QStringLiteral("User") + QString::number(highest + 1);
}

int nextWageItemId(db::Connection& connection)
{
    const auto r = db::query(connection, QStringLiteral("select max(WageItemId)as WageItemId from GZWageItem"));
    // max() over an empty table still returns one row, holding null, so the null needs its own
    // test. A highest id of 57 gives 100, and 100 gives 101.
    const db::Value highest = r && !r->rows.empty() ? r->rows.front().front() : db::Value();
    if (highest.isNull() || highest.toInt() < 100)
        return 100;
    return int(highest.toInt()) + 1;
}

FormulaWords formulaWords(db::Connection& connection, const FormulaWords& items)
{
    FormulaWords words;
    db::forEachRow(connection, QStringLiteral("Select SFieldName, WageName from GZChange Order By GZChangeId"),
                   [&](const db::Row& row) { words.emplace_back(row.toString(0), row.toString(1)); });
    // The words of GZChange come before the item names, and rewriteFormula applies the pairs in
    // just this order.
    words.insert(words.end(), items.begin(), items.end());
    return words;
}

// With the pairs (User1, 底薪) and (User2, 加班费), the text 加班费=底薪*2 becomes 加班费=User1*2 after the
// first pair and User2=User1*2 after the second. Each pair works on the result of the pairs before
// it, so their order can change the outcome.
QString rewriteFormula(bool toDisplay, const QString& text, const FormulaWords& words)
{
    QString result = text;
    for (const auto& [stored, display] : words) {
        const QString& from = toDisplay ? stored : display;
        const QString& to = toDisplay ? display : stored;
        // An empty search text is found at every position without moving forward, so the loop
        // would never end. A new item whose name is not typed yet has such a pair.
        if (from.isEmpty())
            continue;
        QString out;
        qsizetype at = 0;
        while (true) {
            const qsizetype found = result.indexOf(from, at, Qt::CaseSensitive);
            if (found < 0)
                break;
            out += QStringView(result).mid(at, found - at);
            out += to;
            at = found + from.size();
        }
        out += QStringView(result).mid(at);
        result = out;
    }
    return result;
}

QString formulaStartRefusal(const QString& storedFormula, const QString& field)
{
    if (storedFormula.isEmpty())
        return {};
    const int eq = int(storedFormula.indexOf(QLatin1Char('=')));
    // The text before the first equals sign is trimmed and must match the column exactly: "User3 =
    // User1*2" passes for User3, while "User3>=2" is refused because "User3>" is left of the sign.
    if (eq >= 0 && storedFormula.left(eq).trimmed() == field)
        return {};
    return QStringLiteral("公式错误：请以 ") + field + QStringLiteral("= 开始");
}

void rebuildScratchTable(db::Connection& connection, const QStringList& fieldNames)
{
    connection.execute(QStringLiteral("if exists (select * from sysobjects where name='TextGX' ) begin   Drop Table TextGX  end"));
    connection.execute(QStringLiteral("create table TextGX(ID int )"));
    for (const QString& name : fieldNames) {
        // Blank names are skipped here because columnName would throw on them.
        if (name.trimmed().isEmpty())
            continue;
        const QString field = columnName(name);
        // The existence test lets a name occur twice in the list: the second one adds nothing.
        connection.execute(QStringLiteral("if not exists (select * from dbo.syscolumns  where id = object_id(N'[dbo].[TextGX]') and [name]=%1) begin"
                                          " alter table TextGX Add %2 numeric(18,5) end")
                               .arg(db::quoted(field), field));
    }
}

void testFormula(db::Connection& connection, const QString& storedFormula)
{
    // Both uses of the formula are checked, since evaluateLine runs it as a select item and as a
    // SET item, but only the SELECT is executed. On a freshly rebuilt TextGX there are no rows, so
    // names and syntax are tested while errors that depend on values, such as a division by zero,
    // do not show.
    const QString select = QStringLiteral("select ") + storedFormula + QStringLiteral(" from TextGX");
    requireOneStatement(connection, select, true);
    requireOneStatement(connection, QStringLiteral("Update TextGX set ") + storedFormula + QStringLiteral(" "), false);
    db::query(connection, select);
}

int calcOrder(db::Connection& connection, const QString& storedFormula, int wageItemId, int currentCalcId)
{
    // If User2 has CALCID 0 and User3 has 2, the formula User5=User2+User3 gets 3 and so runs
    // after both. The item itself is excluded by its id, because its own column stands left of the
    // equals sign and would count as used.
    db::Parameters params;
    params.set(QStringLiteral("Id"), db::Value(std::int64_t(wageItemId)));
    bool used = false;
    int highest = 0;
    db::forEachRow(connection,
                   QStringLiteral("Select SFieldName,isnull(CALCID,0)as CALCID from GZWageItem where isnull(CLOSED,0)=0  and (SFieldName<>'Payamt')"
                                  "And (SFieldName<>'Minusamt') And(SFieldName<>'Truepayamt') and WAGEITEMID<>:Id"),
                   [&](const db::Row& row) {
                       const QString field = row.toString(0).trimmed();
                       if (!field.isEmpty() && storedFormula.contains(field)) {
                           used = true;
                           highest = std::max(highest, int(row.toInt(1)));
                       }
                   },
                   &params);
    return used ? highest + 1 : currentCalcId;
}

QString formulaUsing(db::Connection& connection, const QString& field)
{
    // The item's own row is excluded because its formula begins with its own column. Formulas of
    // closed items count as well.
    db::Parameters params;
    params.set(QStringLiteral("Field"), field);
    QString name;
    db::forEachRow(connection, QStringLiteral("select WageName,EXPR from GZWageItem where SFieldName<>:Field Order By WageItemId"),
                   [&](const db::Row& row) {
                       if (name.isEmpty() && row.toString(1).contains(field))
                           name = row.toString(0);
                   },
                   &params);
    return name;
}

namespace {

// An item's column name, as it goes into statement texts.
QString columnName(const QString& field)
{
    // A statement text cannot take a column name as a parameter, so anything but a plain ASCII
    // identifier throws before it is spliced in.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString name = field.trimmed();
    if (!identifier.match(name).hasMatch())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("无效的列名：") + field);
    return name;
}

void dropColumnIfExists(db::Connection& connection, const QString& table, const QString& field)
{
    // The drop depends on finding the column, so an item that has no column in TextGX can still be
    // deleted.
    connection.execute(QStringLiteral("if   exists  (select * from dbo.syscolumns   where id = object_id(N'[dbo].[%1]') and [name]=%2) "
                                      " begin  alter table %1 drop column  %3  end")
                           .arg(table, db::quoted(field), columnName(field)));
}

} // namespace

QString itemDeleteRefusal(db::Connection& connection, const WageItem& item)
{
    // The fixed flag is tested first, since it needs no query.
    if (item.isBase)
        return QStringLiteral("固定工资项目,不能删除");
    const QString s = columnName(item.field);
    // Null and 0 both count as unused; one line with any other value is enough to refuse.
    if (const auto r = db::query(connection, QStringLiteral("Select top 1 isnull(%1,0)as strFieldName from GZWageOrderDetail Where isnull(%1,0)<>0").arg(s));
        r && !r->rows.empty())
        return QStringLiteral("该工资项目已经引用,不能删除");
    if (const QString name = formulaUsing(connection, item.field); !name.isEmpty())
        return QStringLiteral("该工资项目已经被(") + name + QStringLiteral(")公式引用,不能删除");
    return {};
}

// Dropping the column of GZWageOrderDetail discards its values on every wage line, so ask
// itemDeleteRefusal in the same transaction before calling this.
void deleteItem(db::Connection& connection, const WageItem& item)
{
    dropColumnIfExists(connection, QStringLiteral("GZWageOrderDetail"), item.field);
    dropColumnIfExists(connection, QStringLiteral("TextGX"), item.field);
    db::Parameters params;
    params.set(QStringLiteral("Id"), db::Value(std::int64_t(item.id)));
    connection.execute(QStringLiteral("Delete GZWageItem Where WageItemId=:Id"), &params);
}

void addItemColumn(db::Connection& connection, const QString& field)
{
    // Wage lines keep three decimals while TextGX calculates with five. Lines already stored have
    // null in the new column, which itemDeleteRefusal reads as 0.
    connection.execute(QStringLiteral("if  not exists  (select * from dbo.syscolumns   where id = object_id(N'[dbo].[GZWageOrderDetail]') and [name]=%1) "
                                      " begin  alter table GZWageOrderDetail Add  %2 numeric(18,3)  end")
                           .arg(db::quoted(field), columnName(field)));
}

int WageFigures::column(const QString& field) const
{
    // Case is ignored; -1 means the column is absent, and callers must test for it before indexing
    // a line.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void evaluateLine(db::Connection& connection, const std::vector<WageItem>& order, WageFigures& figures, std::size_t line)
{
    // The SELECT fetches an item's value for the figures and the UPDATE then puts it into TextGX
    // for the items after it. With User1 at 100, User2=User1*2 gives 200, and User3=User2+1, next
    // in order, reads that 200 and gives 201.
    onScratch(connection, [&] {
        writeScratch(connection, sharedColumns(connection, figures), figures, line, line + 1);
        std::vector<double>& values = figures.lines[line];
        for (const WageItem& item : order) {
            if (!item.calculated())
                continue;
            const int i = figures.column(item.field);
            const auto r = db::query(connection, QStringLiteral("Select top 1 ") + item.expr + QStringLiteral(" from TextGX "));
            const double value = r && !r->rows.empty() ? scratchValue(r->rows.front().front().toDouble()) : 0.0;
            // Written at once, so a later failing formula leaves this value in place. An item
            // without a column in the figures still gets its UPDATE below, because later formulas
            // may read it.
            if (i >= 0)
                values[std::size_t(i)] = value;
            connection.execute(QStringLiteral("Update TextGX set ") + item.expr + QStringLiteral(" "));
        }
    });
    // Not reached when a formula throws, so the three sums then keep their former values.
    sumLine(order, figures, line);
}

void evaluateLines(db::Connection& connection, const std::vector<WageItem>& order, WageFigures& figures)
{
    if (figures.lines.empty())
        return;
    std::vector<const WageItem*> calculated;
    for (const WageItem& item : order)
        if (item.calculated())
            calculated.push_back(&item);
    bool allAtOnce = true;
    try {
        // Every UPDATE runs before the first figure is read back. If a formula fails, the figures
        // are still as the caller passed them, and the line by line pass starts from the same
        // input.
        onScratch(connection, [&] {
            writeScratch(connection, sharedColumns(connection, figures), figures, 0, figures.lines.size());
            // ID is read as column 0, so the value for targets[k] is in column k + 1.
            QStringList read{QStringLiteral("ID")};
            std::vector<int> targets;
            for (const WageItem* item : calculated) {
                connection.execute(QStringLiteral("Update TextGX set ") + item->expr + QStringLiteral(" "));
                if (const int i = figures.column(item->field); i >= 0) {
                    read << item->field;
                    targets.push_back(i);
                }
            }
            if (targets.empty())
                return;
            db::forEachRow(connection, QStringLiteral("Select %1 from TextGX").arg(read.join(QLatin1Char(','))), [&](const db::Row& row) {
                // The SELECT has no ORDER BY, so the ID and not the row's position tells which
                // line it belongs to.
                const auto line = std::size_t(row.toInt(0));
                if (line >= figures.lines.size())
                    return;
                for (std::size_t k = 0; k < targets.size(); ++k)
                    figures.lines[line][std::size_t(targets[k])] = row.toDouble(int(k) + 1);
            });
        });
    } catch (const db::Error&) {
        // Only database errors lead to the second pass; any other exception goes on to the caller.
        allAtOnce = false;
    }
    if (!allAtOnce) {
        // One line fails: each line alone, so that the failing one stops at
        // its failing item with the values written before it.
        for (std::size_t line = 0; line < figures.lines.size(); ++line)
            evaluateLine(connection, order, figures, line);
        // evaluateLine has already set the sums of each line.
        return;
    }
    for (std::size_t line = 0; line < figures.lines.size(); ++line)
        sumLine(order, figures, line);
}

} // namespace wages
