/*
 * Maintains an FTS5 trigram index beside declared tables of a SQLite database. Declarations
 * collect in a registry shared by the whole process, and ensure or ensureTable compares a copy of
 * them with what the database holds. An index that is missing, incomplete or over other columns is
 * dropped and rebuilt from the table's rows, inside one transaction or savepoint for all the
 * tables concerned. After that, triggers on the table carry its changes into the index. A
 * declaration has effect only from the next ensure call on.
 */
#include "platform/db/SearchIndex.h"

#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"

#include <QSet>
#include <limits>
#include <mutex>
#include <sqlite3.h>

namespace db {

namespace {

// Guards both the registry and the progress hook. Code that needs either for longer copies it
// under the lock and works on the copy, so no lock is held during a build or while the hook runs.
std::mutex declaredIndexesMutex;
// A static inside a function is made at first use, so declaring from another file's static
// initialisation works. The reference may be used only while the mutex is held.
std::vector<SearchIndex::Declared>& registry()
{
    static std::vector<SearchIndex::Declared> declared;
    return declared;
}
SearchIndex::Progress& progressHook()
{
    static SearchIndex::Progress progress;
    return progress;
}

// Rows indexed per step of a build: the progress moves at least this often.
constexpr std::int64_t kBuildStep = 20000;

class Statement {
public:
    Statement(sqlite3* handle, const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &st_, nullptr);
        // A constructor that throws gets no destructor call, so the statement is finalized here
        // first. Finalizing a null statement does nothing.
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            throwSqliteError(handle, rc);
        }
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return st_; }
    void bind(int i, const QString& text) const
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since utf8 is gone when this function
        // returns. Parameters count from 1, while the columns of text() count from 0.
        sqlite3_bind_text(st_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    bool step() const { return sqlite3_step(st_) == SQLITE_ROW; }
    // Copies at once, because SQLite's pointer holds only until the statement steps again.
    QString text(int c) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, c))); }

private:
    sqlite3_stmt* st_ = nullptr;
};

QStringList columnsOf(sqlite3* handle, const QString& schema, const QString& table)
{
    Statement st(handle, QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"));
    st.bind(1, table);
    st.bind(2, schema);
    QStringList columns;
    while (st.step())
        columns << st.text(0);
    return columns;
}

// The lower-case names of the tables and triggers of a schema.
QSet<QString> namesIn(sqlite3* handle, const QString& schema)
{
    Statement st(handle, QStringLiteral("SELECT lower(name) FROM %1.sqlite_master WHERE type IN ('table','trigger')")
                             .arg(quoteIdentifier(schema)));
    QSet<QString> names;
    while (st.step())
        names.insert(st.text(0));
    return names;
}

// The declared columns the table has, as it spells them; empty when the
// table is not there or holds none of them.
QStringList indexedColumns(sqlite3* handle, const QString& schema, const SearchIndex::Declared& declared)
{
    const QStringList have = columnsOf(handle, schema, declared.table);
    QStringList columns;
    // The outer loop runs over the declaration, so the result follows its order, not the table's:
    // goodsname, GoodsCode declared on a table of GoodsCode, GoodsName gives GoodsName, GoodsCode.
    // A column declared twice is taken once.
    for (const QString& wanted : declared.columns)
        for (const QString& c : have)
            if (c.compare(wanted, Qt::CaseInsensitive) == 0 && !columns.contains(c, Qt::CaseInsensitive))
                columns << c;
    return columns;
}

QString triggerName(const QString& table, const char* suffix)
{
    return SearchIndex::indexName(table) + QLatin1String(suffix);
}

// Order counts as well as names, so an index whose columns were declared in another order is
// rebuilt.
bool sameColumns(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool upToDate(sqlite3* handle, const QString& schema, const QString& table, const QStringList& columns,
              const QSet<QString>& names)
{
    const QString index = SearchIndex::indexName(table);
    // The empty suffix stands for the index table itself. One missing trigger is enough for a
    // rebuild, since changes of its kind may have gone past the index.
    for (const char* suffix : {"", "_ai", "_ad", "_au"})
        if (!names.contains((index + QLatin1String(suffix)).toLower()))
            return false;
    return sameColumns(columnsOf(handle, schema, index), columns);
}

// The work on a database, in a transaction of its own that holds that
// database's write lock, or in a savepoint of the caller's transaction.
class Writing {
public:
    // Autocommit is on only when no transaction is open, so own_ tells whether this object must
    // begin and end one.
    Writing(sqlite3* handle, const QString& schema) : handle_(handle), own_(sqlite3_get_autocommit(handle) != 0)
    {
        // SQLite refuses a BEGIN inside an open transaction, hence the savepoint in the other
        // branch.
        if (own_)
            beginWriting(handle_, quoteIdentifier(schema) + QStringLiteral(".__columns"));
        else
            execSql(handle_, QStringLiteral("SAVEPOINT korvex_search"));
    }
    ~Writing()
    {
        if (done_)
            return;
        // Uses sqlite3_exec and ignores the results, because this can run while an exception
        // unwinds and must not throw another.
        if (own_) {
            sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it
            // removes it from the caller's transaction.
            sqlite3_exec(handle_, "ROLLBACK TO korvex_search", nullptr, nullptr, nullptr);
            sqlite3_exec(handle_, "RELEASE korvex_search", nullptr, nullptr, nullptr);
        }
    }
    void commit()
    {
        // For a savepoint this only joins the work to the caller's transaction, which may still be
        // rolled back. done_ is set afterwards, so a commit that throws still leads to the
        // rollback in the destructor.
        execSql(handle_, own_ ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE korvex_search"));
        done_ = true;
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

private:
    sqlite3* handle_;
    bool own_;
    bool done_ = false;
};

void dropIndex(sqlite3* handle, const QString& schema, const QString& table, const QSet<QString>& names)
{
    const QString s = quoteIdentifier(schema);
    // The triggers belong to the indexed table, so dropping the index table would leave them
    // behind, and the next insert would fail on the missing index.
    for (const char* suffix : {"_ai", "_ad", "_au"})
        if (names.contains(triggerName(table, suffix).toLower()))
            execSql(handle, QStringLiteral("DROP TRIGGER %1.%2").arg(s, quoteIdentifier(triggerName(table, suffix))));
    if (names.contains(SearchIndex::indexName(table).toLower()))
        execSql(handle, QStringLiteral("DROP TABLE %1.%2").arg(s, quoteIdentifier(SearchIndex::indexName(table))));
}

// The columns quoted and joined by commas, each after `prefix` ("new.").
QString columnList(const QStringList& columns, const QString& prefix = QString())
{
    // With the prefix "new." the columns GoodsCode and GoodsName give
    // new."GoodsCode",new."GoodsName".
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns << prefix + quoteIdentifier(c);
    return quotedColumns.join(QLatin1Char(','));
}

// Fills a new index from the table's rows, a step at a time, telling the
// progress of a long build.
void fillIndex(sqlite3* handle, const QString& schema, const QString& table, const QString& columnList)
{
    const QString s = quoteIdentifier(schema);
    const QString t = quoteIdentifier(table);
    const QString index = quoteIdentifier(SearchIndex::indexName(table));
    std::int64_t total = 0;
    {
        Statement count(handle, QStringLiteral("SELECT count(*) FROM %1.%2").arg(s, t));
        if (count.step())
            total = sqlite3_column_int64(count.get(), 0);
    }
    // The hook is copied so that the lock is released before any call to it; a hook that calls
    // back into this class does not deadlock, and replacing it does not disturb a running build.
    const SearchIndex::Progress progress = [] {
        std::lock_guard lock(declaredIndexesMutex);
        return progressHook();
    }();
    // Takes the next kBuildStep rows above a given rowid. Index rows carry the table's own rowids,
    // which the triggers and the external content depend on.
    Statement fill(handle, QStringLiteral("INSERT INTO %1.%2(rowid,%3) SELECT rowid,%3 FROM %1.%4 WHERE rowid>?1 ORDER BY rowid LIMIT %5")
                               .arg(s, index, columnList, t)
                               .arg(kBuildStep));
    // Selects the same window as the fill to learn its highest rowid, which the INSERT does not
    // report.
    Statement last(handle, QStringLiteral("SELECT max(rowid) FROM (SELECT rowid FROM %1.%2 WHERE rowid>?1 ORDER BY rowid LIMIT %3)")
                               .arg(s, t)
                               .arg(kBuildStep));
    // Rowids may be negative, so starting from 0 would miss rows.
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    std::int64_t done = 0;
    // A table that fits in one step is filled without any report.
    const bool reports = progress && total > kBuildStep;
    if (reports)
        progress(table, 0, total);
    // With 45000 rows the steps add 20000, 20000 and 5000, and the short third step ends the loop.
    // With exactly 40000 a third step adds nothing and ends it.
    for (;;) {
        sqlite3_bind_int64(fill.get(), 1, after);
        const int rc = sqlite3_step(fill.get());
        // An INSERT returns no rows, so anything but SQLITE_DONE is an error.
        if (rc != SQLITE_DONE)
            throwSqliteError(handle, rc);
        const int added = sqlite3_changes(handle);
        // A statement must be reset before its parameter can be bound again in the next round.
        sqlite3_reset(fill.get());
        if (added == 0)
            break;
        done += added;
        sqlite3_bind_int64(last.get(), 1, after);
        if (!last.step())
            break;
        after = sqlite3_column_int64(last.get(), 0);
        sqlite3_reset(last.get());
        if (reports)
            progress(table, std::min(done, total), total);
        if (added < kBuildStep)
            break;
    }
    // Closes the reports at the full total, so a listener sees the end whichever way the loop
    // stopped.
    if (reports)
        progress(table, total, total);
}

// Makes the index of a table over `columns`, fills it from the table's rows
// and keeps it in step from then on.
void build(sqlite3* handle, const QString& schema, const QString& table, const QStringList& columns)
{
    // The first object is the index table, which must exist before it can be filled; the others
    // are its triggers.
    const std::vector<SearchIndex::IndexObject> objects = SearchIndex::indexObjects(schema, table, columns);
    execSql(handle, objects.front().sql);
    fillIndex(handle, schema, table, columnList(columns));
    for (std::size_t i = 1; i < objects.size(); ++i)
        execSql(handle, objects[i].sql);
}

bool hasRowid(sqlite3* handle, const QString& schema, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1.%2 LIMIT 0").arg(quoteIdentifier(schema), quoteIdentifier(table)).toUtf8();
    // Compiling is the whole test, and the query is not run: a WITHOUT ROWID table has no such
    // column, so preparing fails. Such a table cannot be indexed here, because index rows are tied
    // to table rows by rowid.
    const bool ok = sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    return ok;
}

bool ensureDeclared(sqlite3* handle, const QString& schema, const std::vector<SearchIndex::Declared>& declared)
{
    if (declared.empty())
        return false;
    // This first pass only reads, so a database whose indexes are in order costs no write lock.
    const QSet<QString> names = namesIn(handle, schema);
    struct Work { QString table; QStringList columns; };
    std::vector<Work> work;
    for (const SearchIndex::Declared& d : declared) {
        if (!names.contains(d.table.toLower()))
            continue;
        const QStringList columns = indexedColumns(handle, schema, d);
        // Skips a table that has none of the declared columns, one whose index is in order, and
        // one without a rowid.
        if (columns.isEmpty() || upToDate(handle, schema, d.table, columns, names) || !hasRowid(handle, schema, d.table))
            continue;
        work.push_back({d.table, columns});
    }
    if (work.empty())
        return false;
    // If a build below throws, this object's destructor undoes the work on all the tables, so no
    // index is left half filled.
    Writing writing(handle, schema);
    // Checked again under the write lock: another program may have built them.
    const QSet<QString> locked = namesIn(handle, schema);
    bool built = false;
    for (const Work& w : work) {
        if (upToDate(handle, schema, w.table, w.columns, locked))
            continue;
        dropIndex(handle, schema, w.table, locked);
        build(handle, schema, w.table, w.columns);
        built = true;
    }
    writing.commit();
    // False when another program had built everything by the time the lock was held.
    return built;
}

} // namespace

void SearchIndex::declare(const QString& table, const QStringList& columns)
{
    std::lock_guard lock(declaredIndexesMutex);
    // Declarations of one table merge, case ignored: JBGoods with GoodsCode, then jbgoods with
    // goodscode and GoodsName, leave one entry with GoodsCode, GoodsName. An added column makes an
    // existing index differ, so the next ensure rebuilds it.
    for (Declared& d : registry()) {
        if (d.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString& c : columns)
            if (!d.columns.contains(c, Qt::CaseInsensitive))
                d.columns << c;
        return;
    }
    registry().push_back({table, columns});
}

std::vector<SearchIndex::Declared> SearchIndex::declared()
{
    std::lock_guard lock(declaredIndexesMutex);
    // The copy is made before the lock is released.
    return registry();
}

void SearchIndex::setBuildProgress(Progress progress)
{
    std::lock_guard lock(declaredIndexesMutex);
    progressHook() = std::move(progress);
}

std::vector<SearchIndex::IndexObject> SearchIndex::indexObjects(const QString& schema, const QString& table,
                                                                const QStringList& columns)
{
    // Only the created object's name takes the schema. SQLite does not allow qualified table names
    // in the statements of a trigger's body, and looks them up in the trigger's own database.
    const QString s = schema.isEmpty() ? QString() : quoteIdentifier(schema) + QLatin1Char('.');
    const QString t = quoteIdentifier(table);
    const QString index = quoteIdentifier(indexName(table));
    const QString list = columnList(columns);
    std::vector<IndexObject> objects;
    // With content= the index keeps no copy of the texts and reads them from the table by rowid.
    // The trigram tokenizer allows matches inside words, and columnsize=0 leaves out the stored
    // size of each value.
    objects.push_back({indexName(table), QStringLiteral("CREATE VIRTUAL TABLE %1%2 USING fts5(%3, content=%4, tokenize='trigram', columnsize=0)")
                                             .arg(s, index, list, quoted(table))});
    // The triggers that keep the index in step with every insert, update
    // and delete; a change compared as stored (a change of case or of
    // trailing blanks changes the trigrams).
    QStringList changed;
    // IS NOT treats NULL as a value: NULL to 'x' counts as a change and NULL to NULL does not,
    // where <> would give NULL for both.
    for (const QString& c : columns)
        changed << QStringLiteral("old.%1 IS NOT new.%1 COLLATE BINARY").arg(quoteIdentifier(c));
    const QString newValues = columnList(columns, QStringLiteral("new."));
    const QString oldValues = columnList(columns, QStringLiteral("old."));
    objects.push_back({triggerName(table, "_ai"), QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 BEGIN "
                                                                 "INSERT INTO %4(rowid,%5) VALUES (new.rowid,%6); END")
                                                      .arg(s, quoteIdentifier(triggerName(table, "_ai")), t, index, list, newValues)});
    // An insert into the column named after the index is FTS5's command form. Its delete must be
    // given the old values, because the row has already left the table and the index cannot read
    // them there.
    objects.push_back({triggerName(table, "_ad"), QStringLiteral("CREATE TRIGGER %1%2 AFTER DELETE ON %3 BEGIN "
                                                                 "INSERT INTO %4(%4,rowid,%5) VALUES ('delete',old.rowid,%6); END")
                                                      .arg(s, quoteIdentifier(triggerName(table, "_ad")), t, index, list, oldValues)});
    // An update is a delete of the old values followed by an insert of the new. The WHEN condition
    // spares the index when neither the rowid nor an indexed column changed.
    objects.push_back({triggerName(table, "_au"),
                       QStringLiteral("CREATE TRIGGER %1%2 AFTER UPDATE ON %3 WHEN old.rowid IS NOT new.rowid OR %7 BEGIN "
                                      "INSERT INTO %4(%4,rowid,%5) VALUES ('delete',old.rowid,%6); "
                                      "INSERT INTO %4(rowid,%5) VALUES (new.rowid,%8); END")
                           .arg(s, quoteIdentifier(triggerName(table, "_au")), t, index, list, oldValues,
                                changed.join(QStringLiteral(" OR ")), newValues)});
    return objects;
}

bool SearchIndex::ensure(sqlite3* handle, const QString& schema)
{
    return ensureDeclared(handle, schema, declared());
}

bool SearchIndex::ensureTable(sqlite3* handle, const QString& schema, const QString& table)
{
    std::vector<Declared> mine;
    // declared() returns a copy, so moving out of it leaves the registry whole. An undeclared
    // table leaves mine empty, and the result is false.
    for (Declared& d : declared())
        if (d.table.compare(table, Qt::CaseInsensitive) == 0)
            mine.push_back(std::move(d));
    return ensureDeclared(handle, schema, mine);
}

void SearchIndex::dropFor(sqlite3* handle, const QString& schema, const QString& table)
{
    // Opens no transaction or savepoint of its own, unlike the building path.
    const QSet<QString> names = namesIn(handle, schema);
    if (names.contains(indexName(table).toLower()))
        dropIndex(handle, schema, table, names);
}

} // namespace db
