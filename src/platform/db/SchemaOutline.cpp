/*
 * Reads a database's catalogue over a connection and turns it into sorted lines of text that can
 * be compared between databases. schemaOutline reads the columns first, since that pass both
 * writes their entries and fills the Spelling that later steps use to bring names to one form. One
 * of two readers, for PostgreSQL or for the embedded server, then adds defaults, indexes and views
 * to the same list and hands primary and foreign keys back as data. Those keys become text only
 * once both sets are complete, because a foreign key may borrow its columns from another table's
 * primary key.
 */
#include "platform/db/SchemaOutline.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <utility>

namespace db {

namespace {

// SysColumns' type numbers by name.
QString typeName(int xtype)
{
    // Built once, at the first call, and shared by later ones.
    static const QHash<int, QString> names = {
        {34, QStringLiteral("image")},     {35, QStringLiteral("text")},      {36, QStringLiteral("uniqueidentifier")},
        {40, QStringLiteral("date")},      {48, QStringLiteral("tinyint")},   {52, QStringLiteral("smallint")},
        {56, QStringLiteral("int")},       {58, QStringLiteral("smalldatetime")}, {59, QStringLiteral("real")},
        {60, QStringLiteral("money")},     {61, QStringLiteral("datetime")},  {62, QStringLiteral("float")},
        {99, QStringLiteral("ntext")},     {104, QStringLiteral("bit")},      {106, QStringLiteral("decimal")},
        {108, QStringLiteral("numeric")},  {122, QStringLiteral("smallmoney")}, {127, QStringLiteral("bigint")},
        {165, QStringLiteral("varbinary")}, {167, QStringLiteral("varchar")}, {173, QStringLiteral("binary")},
        {175, QStringLiteral("char")},     {231, QStringLiteral("nvarchar")}, {239, QStringLiteral("nchar")},
    };
    // A number missing from the table still yields a stable text, so 98 gives "type98" and the
    // column keeps its entry.
    return names.value(xtype, QStringLiteral("type%1").arg(xtype));
}

// The rows of back-end text (the layer's own catalogue reading), as text.
void eachRow(Connection& connection, const QString& text, const std::function<void(const QStringList&)>& onRow)
{
    // SQL NULL becomes a null QString, so the callbacks' isEmpty() tests cover it.
    RowReader reader([&](const Row& row) {
        QStringList values;
        for (int i = 0; i < row.size(); ++i)
            values << (row.isNull(i) ? QString() : row.toString(i));
        onRow(values);
    });
    // Despite its name, this call also carries the PostgreSQL catalogue queries below.
    connection.executeSqlite(text.toStdString(), nullptr, &reader);
}

// A default in one form whichever back end keeps it: a number as its value,
// a text quoted, null, getdate(), newid(); a form this system does not write
// as the back end shows it.
QString defaultText(const QString& shown, bool postgres)
{
    QString text = shown.trimmed();
    if (postgres) {
        // 'x'::bpchar, (0)::numeric, public.tsql_getdate()
        static const QRegularExpression cast(QStringLiteral("::(?:\"[^\"]+\"|[a-z_][a-z_0-9 ]*)(?:\\([0-9, ]+\\))?(?:\\[\\])?"));
        // Handles type names of several words, a length and an array mark: 'x'::character
        // varying(20) becomes 'x', and (0)::numeric becomes (0).
        text.replace(cast, QString());
        text.replace(QRegularExpression(QStringLiteral("\\bpublic\\.")), QString());
    }
    // The stripped text serves only for recognition. When it is not recognised, the result is the
    // text as shown, casts included.
    const std::optional<DatabaseFiles::Default> own = DatabaseFiles::ownDefault(text);
    if (!own)
        return shown.trimmed();
    bool number = own->kind == DatabaseFiles::Default::Kind::Number;
    double value = 0;
    if (own->kind == DatabaseFiles::Default::Kind::Text)
        value = own->value.toDouble(&number);
    else if (number)
        value = own->value.toDouble();
    // Fifteen significant digits without trailing zeros: 1.50 gives 1.5 and 0.0000 gives 0, so the
    // scale a back end shows makes no difference.
    if (number)
        return QString::number(value, 'g', 15);
    switch (own->kind) {
    case DatabaseFiles::Default::Kind::Null: return QStringLiteral("null");
    case DatabaseFiles::Default::Kind::Now: return QStringLiteral("getdate()");
    case DatabaseFiles::Default::Kind::NewId: return QStringLiteral("newid()");
    // Reached by texts that are not numbers. Quotes inside are doubled, so it's is written as
    // 'it''s'. The replacement works on a copy because own is const.
    default: return QLatin1Char('\'') + QString(own->value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
}

// A view's T-SQL as its entry holds it: each line trimmed, blank lines left out.
QString viewEntry(const QString& name, const QString& tsql)
{
    // With null or empty T-SQL the entry is this heading alone, since the single empty line that
    // split returns is skipped.
    QString entry = name + QStringLiteral(" view");
    // Trimming also removes the carriage return of a CR LF line end, so line ends and indentation
    // do not make two outlines differ.
    for (const QString& line : tsql.split(QLatin1Char('\n')))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            entry += QStringLiteral("\n    ") + trimmed;
    return entry;
}

// Names as the columns' entries spell them.
struct Spelling {
    // Both maps are filled by the column pass in schemaOutline. Their keys are lower case because
    // a back end's catalogue may report a name in another case than the column entries use.
    QHash<QString, QString> tables;    // folded table -> table
    QHash<QString, QString> columns;   // folded "table.column" -> column

    // A name that is not in the map comes back as it was given.
    QString table(const QString& name) const { return tables.value(name.toLower(), name); }
    QString column(const QString& table, const QString& name) const
    {
        // The key includes the table, because two tables may spell the same column differently:
        // "jbgoods.stopflag" leads to StopFlag of JBGoods alone.
        return columns.value((table + QLatin1Char('.') + name).toLower(), name);
    }
    // Keeps the order of names, which is part of what a key or index means: (OrderNo, SerialNo)
    // differs from (SerialNo, OrderNo).
    QString list(const QString& table, const QStringList& names) const
    {
        QStringList spelled;
        for (const QString& name : names)
            spelled << column(table, name);
        return QLatin1Char('(') + spelled.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
};

// from and to run in parallel, one position per column pair. to stays empty when the declaration
// names no referenced columns, and an action is empty when it has nothing to show.
struct ForeignKey {
    QString table, referenced, onUpdate, onDelete;
    QStringList from, to;
};

QString actionText(const QString& action)
{
    static const QHash<QString, QString> actions = {
        {QStringLiteral("c"), QStringLiteral("cascade")},     {QStringLiteral("n"), QStringLiteral("set null")},
        {QStringLiteral("d"), QStringLiteral("set default")}, {QStringLiteral("cascade"), QStringLiteral("cascade")},
        {QStringLiteral("set null"), QStringLiteral("set null")}, {QStringLiteral("set default"), QStringLiteral("set default")},
    };
    // Other actions, such as SQLite's NO ACTION and RESTRICT or PostgreSQL's a and r, give an
    // empty text, and the foreign key's entry then has no clause for them.
    return actions.value(action.toLower());
}

// The indexes by "table index": unique or not, and their columns in order.
using Indexes = QMap<QString, std::pair<QString, QStringList>>;

// The index's own name only groups its columns and is left out of the entry, so indexes that
// differ in name alone read the same in two databases.
void indexEntries(const Spelling& spelling, const Indexes& indexes, QStringList& entries)
{
    for (auto i = indexes.cbegin(); i != indexes.cend(); ++i) {
        // The key is "table index", and the part before the first blank is the table.
        const QString table = spelling.table(i.key().section(QLatin1Char(' '), 0, 0));
        entries << QStringLiteral("%1 %2 %3").arg(table, spelling.list(table, i.value().second), i.value().first);
    }
}

// What the tables declare beside their columns, and the views, on the
// embedded server.
void embeddedEntries(Connection& connection, const Spelling& spelling, QStringList& entries,
                     QMap<QString, QStringList>& primaryKeys, std::vector<ForeignKey>& foreignKeys)
{
    // Leaves out SQLite's own tables and those whose names start with two underscores, such as
    // __views. The condition relies on the alias m, which the queries below give to sqlite_master.
    const QString tables = QStringLiteral("m.type='table' AND substr(m.name,1,7)<>'sqlite_' AND substr(m.name,1,2)<>'__'");
    // pk is 0 for a column outside the primary key and otherwise its place in it, counted from 1.
    // Ordering by it collects the key's columns in key order even where the table lists them
    // differently.
    eachRow(connection, QStringLiteral("SELECT m.name, p.name, p.dflt_value, p.pk FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                                       "WHERE %1 ORDER BY m.name, p.pk").arg(tables),
            [&](const QStringList& r) {
                const QString table = spelling.table(r[0]);
                if (!r[2].isEmpty())
                    entries << QStringLiteral("%1 %2 default %3").arg(table, spelling.column(table, r[1]), defaultText(r[2], false));
                // Stored under the spelled table name, the same form in which a foreign key later
                // looks up the table it refers to.
                if (r[3].toInt() > 0)
                    primaryKeys[table] << r[1];
            });
    Indexes indexes;
    // Origin pk marks the index SQLite makes for a primary key, which the query above has already
    // covered. seqno puts an index's columns in order.
    eachRow(connection, QStringLiteral("SELECT m.name, l.name, l.\"unique\", i.name FROM sqlite_master m JOIN pragma_index_list(m.name) l "
                                       "JOIN pragma_index_info(l.name) i WHERE %1 AND l.origin<>'pk' ORDER BY m.name, l.name, i.seqno")
                            .arg(tables),
            [&](const QStringList& r) {
                // An index of several columns comes as several rows. The first makes the map entry
                // and the rest append to it.
                auto& index = indexes[r[0] + QLatin1Char(' ') + r[1]];
                index.first = r[2].toInt() ? QStringLiteral("unique") : QStringLiteral("index");
                index.second << r[3];
            });
    indexEntries(spelling, indexes, entries);
    // Holds the key of the previous row. A row's key contains a blank, so the first row always
    // differs from this empty text and starts a foreign key before back() is used.
    QString last;
    // The order by id and seq is required: rows of one foreign key must be adjacent, since the
    // callback opens a new one whenever the id changes. Two rows with id 0 and seq 0 and 1 make
    // one key of two columns.
    eachRow(connection, QStringLiteral("SELECT m.name, f.id, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete "
                                       "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f WHERE %1 ORDER BY m.name, f.id, f.seq")
                            .arg(tables),
            [&](const QStringList& r) {
                const QString key = r[0] + QLatin1Char(' ') + r[1];
                if (key != last)
                    foreignKeys.push_back({spelling.table(r[0]), spelling.table(r[2]), actionText(r[5]), actionText(r[6]), {}, {}});
                last = key;
                foreignKeys.back().from << r[3];
                // SQLite gives NULL here when the declaration names only the other table. to then
                // stays empty, and schemaOutline puts that table's primary key in its place.
                if (!r[4].isEmpty())
                    foreignKeys.back().to << r[4];
            });
    bool kept = false;
    // A query that names a missing table fails to prepare, so the presence of __views decides
    // which of the two queries below runs.
    eachRow(connection, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name='__views'"), [&](const QStringList&) { kept = true; });
    // Both forms return a name and a T-SQL column, so one callback serves them. The left join
    // keeps a view that has no row in __views, and its entry is then the heading alone.
    eachRow(connection,
            kept ? QStringLiteral("SELECT m.name, v.tsql FROM sqlite_master m LEFT JOIN __views v ON v.name=m.name COLLATE NOCASE "
                                  "WHERE m.type='view'")
                 : QStringLiteral("SELECT name, NULL FROM sqlite_master WHERE type='view'"),
            [&](const QStringList& r) { entries << viewEntry(r[0], r[1]); });
}

// The same on PostgreSQL, from its catalogue of the account's schema.
void postgresEntries(Connection& connection, const Spelling& spelling, QStringList& entries,
                     QMap<QString, QStringList>& primaryKeys, std::vector<ForeignKey>& foreignKeys)
{
    // Starts with a join and leaves its WHERE open, so a query must place it after its own joins
    // and continue with AND. The backslashes are needed because a bare underscore in LIKE matches
    // any character.
    const QString inSchema = QStringLiteral("JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                                            "AND c.relname NOT LIKE '\\_\\_%'");
    // Columns that number themselves, by identity or by a sequence's nextval, are left out, as
    // their default belongs to the numbering.
    eachRow(connection, QStringLiteral("SELECT c.relname::text, a.attname::text, pg_get_expr(d.adbin, d.adrelid) FROM pg_attrdef d "
                                       "JOIN pg_class c ON c.oid = d.adrelid JOIN pg_attribute a ON a.attrelid = d.adrelid "
                                       "AND a.attnum = d.adnum %1 AND a.attidentity = '' AND c.relkind = 'r' "
                                       "AND pg_get_expr(d.adbin, d.adrelid) NOT LIKE 'nextval(%'").arg(inSchema),
            [&](const QStringList& r) {
                const QString table = spelling.table(r[0]);
                entries << QStringLiteral("%1 %2 default %3").arg(table, spelling.column(table, r[1]), defaultText(r[2], true));
            });
    Indexes indexes;
    // Unnesting indkey with its ordinality gives the position n, which keeps columns in index
    // order. Indexes with expressions and those that are not btree are left out.
    eachRow(connection, QStringLiteral("SELECT c.relname::text, i.relname::text, x.indisprimary::integer, x.indisunique::integer, "
                                       "a.attname::text FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                                       "JOIN pg_class c ON c.oid = x.indrelid JOIN pg_am am ON am.oid = i.relam "
                                       "CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY k(attnum, n) "
                                       "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum "
                                       "%1 AND am.amname = 'btree' AND x.indexprs IS NULL ORDER BY 1, 2, k.n").arg(inSchema),
            [&](const QStringList& r) {
                const QString table = spelling.table(r[0]);
                // The primary key's index comes through this same query. Returning here keeps it
                // from also showing as a unique index.
                if (r[2].toInt()) {
                    primaryKeys[table] << r[4];
                    return;
                }
                auto& index = indexes[r[0] + QLatin1Char(' ') + r[1]];
                index.first = r[3].toInt() ? QStringLiteral("unique") : QStringLiteral("index");
                index.second << r[4];
            });
    indexEntries(spelling, indexes, entries);
    QString last;
    // Unnesting conkey and confkey together pairs the first referencing column with the first
    // referenced one, and so on. Rows are ordered by table and constraint name so that the
    // grouping by last works as in the embedded reader.
    eachRow(connection, QStringLiteral("SELECT c.relname::text, con.conname::text, f.relname::text, a.attname::text, fa.attname::text, "
                                       "con.confupdtype::text, con.confdeltype::text FROM pg_constraint con "
                                       "JOIN pg_class c ON c.oid = con.conrelid JOIN pg_class f ON f.oid = con.confrelid "
                                       "CROSS JOIN LATERAL unnest(con.conkey, con.confkey) WITH ORDINALITY k(attnum, fattnum, n) "
                                       "JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.attnum "
                                       "JOIN pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fattnum "
                                       "%1 AND con.contype = 'f' ORDER BY 1, 2, k.n").arg(inSchema),
            [&](const QStringList& r) {
                const QString key = r[0] + QLatin1Char(' ') + r[1];
                if (key != last)
                    foreignKeys.push_back({spelling.table(r[0]), spelling.table(r[2]), actionText(r[5]), actionText(r[6]), {}, {}});
                last = key;
                foreignKeys.back().from << r[3];
                // The catalogue holds the referenced columns even when the declaration left them
                // out, so no test for an empty name is needed.
                foreignKeys.back().to << r[4];
            });
    // The checks: each bounded text column keeps its text within its length
    // by one, as its table was made or its column added or changed; a
    // column without it, or with another length, shows, as does any other
    // check (the embedded server holds a column's text to its type itself).
    QHash<QString, int> lengths;   // folded "table.column" -> declared length
    // Finds bounded text columns among the entries already written, which is why the column pass
    // must come first. "CKLose StockMoved varchar(10) null" gives the key ckloses's table and
    // column joined by a dot, with length 10; varbinary and binary do not match.
    static const QRegularExpression bounded(QStringLiteral("^(\\S+) (\\S+) n?(?:var)?char\\((\\d+)\\) "));
    for (const QString& entry : std::as_const(entries))
        if (const QRegularExpressionMatch m = bounded.match(entry); m.hasMatch())
            lengths.insert((m.captured(1) + QLatin1Char('.') + m.captured(2)).toLower(), m.captured(3).toInt());
    QHash<QString, int> checked;
    // Accepts the column bare or quoted, with or without a cast to text, as in CHECK
    // ((char_length(("StockMoved")::text) <= 20)).
    static const QRegularExpression lengthCheck(
        QStringLiteral("^CHECK \\(\\(char_length\\(\\(?\"?([^\")]+)\"?\\)?(?:::text)?\\) <= (\\d+)\\)\\)$"));
    eachRow(connection, QStringLiteral("SELECT c.relname::text, pg_get_constraintdef(con.oid) FROM pg_constraint con "
                                       "JOIN pg_class c ON c.oid = con.conrelid %1 AND con.contype = 'c' AND c.relkind = 'r'")
                            .arg(inSchema),
            [&](const QStringList& r) {
                const QString table = spelling.table(r[0]);
                // A length check is only noted here, under the same folded key as in lengths, so
                // that the loops below can compare the two. A check of another form becomes an
                // entry at once.
                if (const QRegularExpressionMatch m = lengthCheck.match(r[1]); m.hasMatch())
                    checked.insert((table + QLatin1Char('.') + m.captured(1)).toLower(), m.captured(2).toInt());
                else
                    entries << QStringLiteral("%1 check %2").arg(table, r[1]);
            });
    // First direction: a declared length for which no check was found.
    for (auto length = lengths.cbegin(); length != lengths.cend(); ++length) {
        const QString table = spelling.table(length.key().section(QLatin1Char('.'), 0, 0));
        const QString column = spelling.column(table, length.key().section(QLatin1Char('.'), 1));
        if (!checked.contains(length.key()))
            entries << QStringLiteral("%1 %2 length unchecked").arg(table, column);
    }
    // Second direction: a check whose number differs from the declared one. A type of varchar(10)
    // with a check at 20 gives "length checked at 20", while equal numbers give nothing. A column
    // without a bounded type yields -1, which no check's number can equal, so its check shows too.
    for (auto check = checked.cbegin(); check != checked.cend(); ++check)
        if (lengths.value(check.key(), -1) != check.value()) {
            const QString table = spelling.table(check.key().section(QLatin1Char('.'), 0, 0));
            entries << QStringLiteral("%1 %2 length checked at %3")
                           .arg(table, spelling.column(table, check.key().section(QLatin1Char('.'), 1)))
                           .arg(check.value());
        }
    // a view by the name it was made with, which its kept T-SQL holds
    bool kept = false;
    // to_regclass returns NULL for a missing table where a plain reference would raise an error.
    // The inner quotes keep the name's case.
    eachRow(connection, QStringLiteral("SELECT 1 WHERE to_regclass('\"__views\"') IS NOT NULL"), [&](const QStringList&) { kept = true; });
    // The names are matched in lower case, since the catalogue may hold a folded name. A view
    // without a kept row falls back to its catalogue name. The explicit collation makes both sides
    // fold and compare by the same rule.
    eachRow(connection,
            kept ? QStringLiteral("SELECT coalesce(v.name::text COLLATE \"C\", c.relname::text COLLATE \"C\"), v.tsql "
                                  "FROM pg_class c LEFT JOIN \"__views\" v ON lower(v.name::text COLLATE \"C\") = "
                                  "lower(c.relname::text COLLATE \"C\") %1 AND c.relkind = 'v'").arg(inSchema)
                 : QStringLiteral("SELECT c.relname::text, NULL FROM pg_class c %1 AND c.relkind = 'v'").arg(inSchema),
            [&](const QStringList& r) { entries << viewEntry(r[0], r[1]); });
}

} // namespace

bool isColumnEntry(const QString& entry)
{
    // The tests are needed because other entries can end in " null" too: "T C default null" has
    // four parts, a foreign key may end in "on delete set null", and a view's last line may end
    // that way.
    const QStringList parts = entry.split(QLatin1Char(' '));
    return parts.size() >= 4 && !parts[1].startsWith(QLatin1Char('(')) && parts[2] != QLatin1String("default")
           && parts[2] != QLatin1String("view") && entry.endsWith(QLatin1String(" null")) && !entry.contains(QLatin1Char('\n'));
}

QStringList schemaOutline(Connection& connection)
{
    QStringList entries;
    Spelling spelling;
    // Must run before the back-end readers, which need both the filled Spelling and the column
    // entries.
    forEachRow(connection,
               QStringLiteral("Select o.name, c.name, c.xtype, c.length, c.prec, c.scale, c.isnullable "
                              "From SysObjects o Join SysColumns c On c.id=o.id Where o.xtype='U'"),
               [&](const Row& row) {
                   const int xtype = int(row.toInt(2));
                   QString type = typeName(xtype);
                   // Decimal types show precision and scale, as in numeric(18,4). The n types
                   // halve the stored length, which counts two bytes a character: 40 gives
                   // nvarchar(20). Types outside these branches show their bare name.
                   if (xtype == 106 || xtype == 108)
                       type += QStringLiteral("(%1,%2)").arg(row.toInt(4)).arg(row.toInt(5));
                   else if (xtype == 167 || xtype == 175 || xtype == 165 || xtype == 173)
                       type += QStringLiteral("(%1)").arg(row.toInt(3));
                   else if (xtype == 231 || xtype == 239)
                       type += QStringLiteral("(%1)").arg(row.toInt(3) / 2);
                   // Blanks around a name would enter the map keys and make later lookups of the
                   // same name miss.
                   const QString table = row.toString(0).trimmed(), column = row.toString(1).trimmed();
                   spelling.tables.insert(table.toLower(), table);
                   spelling.columns.insert((table + QLatin1Char('.') + column).toLower(), column);
                   // The form of this line is relied on elsewhere: isColumnEntry and the length
                   // pattern in postgresEntries both parse it. Passing the four texts to one arg()
                   // call keeps a percent sign in a name from being taken for a placeholder.
                   entries << QStringLiteral("%1 %2 %3 %4")
                                  .arg(table, column, type, row.toInt(6) ? QStringLiteral("null") : QStringLiteral("not null"));
               });

    QMap<QString, QStringList> primaryKeys;
    std::vector<ForeignKey> foreignKeys;
    if (connection.onPostgres())
        postgresEntries(connection, spelling, entries, primaryKeys, foreignKeys);
    else
        embeddedEntries(connection, spelling, entries, primaryKeys, foreignKeys);
    for (auto key = primaryKeys.cbegin(); key != primaryKeys.cend(); ++key)
        entries << QStringLiteral("%1 %2 primary key").arg(key.key(), spelling.list(key.key(), key.value()));
    // Runs after the primary keys of all tables are known, since a table may refer to one that is
    // read later.
    for (const ForeignKey& key : foreignKeys) {
        // a key naming no column refers to the other table's primary key
        const QStringList to = key.to.isEmpty() ? primaryKeys.value(key.referenced) : key.to;
        QString entry = QStringLiteral("%1 %2 references %3 %4")
                            .arg(key.table, spelling.list(key.table, key.from), key.referenced, spelling.list(key.referenced, to));
        // The update clause comes before the delete clause, so a key with both has one fixed text.
        if (!key.onUpdate.isEmpty())
            entry += QStringLiteral(" on update ") + key.onUpdate;
        if (!key.onDelete.isEmpty())
            entry += QStringLiteral(" on delete ") + key.onDelete;
        entries << entry;
    }

    // Entries that differ only in case compare equal at first, and the plain comparison then
    // settles them: "ABC" comes before "abc". Without it their order could depend on the order in
    // which the catalogue gave them.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const int byFolded = QString::compare(a, b, Qt::CaseInsensitive);
        return byFolded != 0 ? byFolded < 0 : a < b;
    });
    return entries;
}

} // namespace db
