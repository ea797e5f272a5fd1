#include "platform/db/DatabaseFiles.h"

#include "platform/db/Connection.h"
#include "platform/db/DurableFile.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/TableShape.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

struct Handle {
    sqlite3* h = nullptr;
    ~Handle() { sqlite3_close_v2(h); }
};

void openFile(Handle& handle, const QString& file, int flags, const QString& what)
{
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &handle.h, flags, nullptr);
    if (rc != SQLITE_OK)
        throw serverError(ServerError::CannotOpenFile, {file});
    sqlite3_extended_result_codes(handle.h, 1);
    // The schema's collation and defaults must be known to check or copy it.
    tsql::registerFunctions(handle.h, &Server::now);
}

void copyDatabase(sqlite3* source, const char* sourceSchema, sqlite3* target, const QString& context)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, sourceSchema);
    if (!backup)
        throwSqliteError(target, sqlite3_errcode(target), context);
    int rc;
    do {
        rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Error(errorCodeFor(rc), QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errstr(rc))));
}

void replaceViews(sqlite3* handle);

// Copies the database `source` into a new file made under a partial name and
// gives it the name `target` only when whole, so neither a kill nor a failure
// leaves an empty or half-made database under the name. False when `target`
// was made meanwhile.
bool copyToNewFile(sqlite3* source, const QString& target, const QString& context)
{
    const QString partial = DurableFile::partialName(target);
    QFile::remove(partial);
    DatabaseFiles::removeLogFiles(partial);   // of a killed program that had this id
    if (!DurableFile::createPrivate(partial))
        throw Error(ErrorCode::General, QStringLiteral("%1: cannot create %2").arg(context, target));
    try {
        Handle created;
        openFile(created, partial, SQLITE_OPEN_READWRITE, QStringLiteral("database"));
        copyDatabase(source, "main", created.h, context);
        // Made a database of the server, in its journal mode; closing the
        // handle moves everything into the file and deletes the log.
        if (sqlite3_exec(created.h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            throwSqliteError(created.h, sqlite3_errcode(created.h), context);
    } catch (...) {
        QFile::remove(partial);
        DatabaseFiles::removeLogFiles(partial);
        throw;
    }
    DurableFile::sync(partial);
    // A log left beside the name by a database dropped before would be
    // read as this one's.
    if (!QFileInfo::exists(target))
        DatabaseFiles::removeLogFiles(target);
    return DurableFile::publish(partial, target);
}

// The tables and views this system makes: those of the account template
// beside the program (every account is restored from it, and upgraded
// accounts get what it has), read once for each state of that file. Not
// known where the program folder holds no template (a server without the
// program).
struct OwnObjects {
    bool known = false;
    QHash<QString, TableShape> tables;    // lower case -> what the template's statement makes
    QHash<QString, QString> tableNames;   // lower case -> as the template writes it
    QHash<QString, QString> layerTables;  // lower case -> the statement of a table of the layer's own
    QSet<QString> layerIndexes;           // the statements of the indexes of those tables
    QHash<QString, QString> viewTsql;     // lower-case name -> the T-SQL that makes it
    std::vector<std::pair<QString, QString>> views;   // name, SQLite statement, in the order the template made them
    std::vector<std::pair<QString, QString>> keptViews;   // the template's __views rows: name, T-SQL
    QHash<QString, QHash<QString, QStringList>> catalogue;   // table -> column -> type, identity, pk (lower case)
    double version = 0;   // the highest of its XTUpgrade, 0 without one
    std::vector<std::pair<double, QSet<QString>>> madeByVersion;   // a version, the tables its step makes (lower case)
};

QString templateFile()
{
    return Server::programFolder() + QStringLiteral("/Data/Korv.dat");
}

// The tables a version's step makes ("Create Table X", bracketed or owned
// by dbo or not): a backup of an earlier version has none of them.
QSet<QString> tablesMadeBy(const QString& tableSql)
{
    static const QRegularExpression made(
        QStringLiteral("\\bCreate\\s+Table\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> tables;
    for (auto it = made.globalMatch(tableSql); it.hasNext();)
        tables.insert(it.next().captured(1).toLower());
    return tables;
}

const QRegularExpression& searchIndexPart()
{
    static const QRegularExpression shadow(QStringLiteral("^(__fts_.+)_(data|idx|config|docsize|content)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return shadow;
}

// A search index's own table's statement with the index's name marked, so
// that the same table of another index compares equal.
QString searchIndexPartStatement(const QString& sql, const QString& index)
{
    QString marked = sql;
    return marked.replace(index, QStringLiteral("\x01"));
}

// The statements of the tables SQLite makes for a search index, in the
// form searchIndexPartStatement gives: read once from an index the layer's
// statement makes in memory.
const QSet<QString>& searchIndexParts()
{
    static const QSet<QString> parts = [] {
        QSet<QString> statements;
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            const QString table = QStringLiteral("T");
            const QString index = SearchIndex::indexName(table);
            const QString made = SearchIndex::indexObjects(QString(), table, {QStringLiteral("A")}).front().sql;
            if (sqlite3_exec(handle, made.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table'")))
                    if (row.at(0) != index)
                        statements.insert(searchIndexPartStatement(row.at(1), index));
        }
        sqlite3_close_v2(handle);
        return statements;
    }();
    return parts;
}

// The column catalogue of a file: table -> column -> type, identity, pk,
// "table.column" as written (lower-case keys).
QHash<QString, QHash<QString, QStringList>> catalogueOf(sqlite3* handle)
{
    QHash<QString, QHash<QString, QStringList>> catalogue;
    for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT tbl, col, lower(type), ifnull(identity,0), ifnull(pk,0) "
                                                                "FROM __columns")))
        catalogue[row.at(0).toLower()].insert(row.at(1).toLower(), {row.at(2), row.at(3), row.at(4), row.at(0) + QLatin1Char('.') + row.at(1)});
    return catalogue;
}

bool layerTable(const QString& name);

OwnObjects ownObjects()
{
    static std::mutex mutex;
    static QString readFrom;
    static OwnObjects read;
    const QFileInfo file(templateFile());
    if (!file.isFile())
        return {};
    const QString state = file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
                          + QString::number(file.lastModified().toMSecsSinceEpoch());
    std::lock_guard lock(mutex);
    if (readFrom == state)
        return read;
    OwnObjects objects;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file.absoluteFilePath()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The template's collation must be known to read its columns.
        tsql::registerFunctions(handle, &Server::now);
        for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT type, name, ifnull(sql,'') FROM sqlite_master "
                                                                    "WHERE type IN ('table','view') ORDER BY rowid"))) {
            objects.known = true;
            if (row.at(0) == QLatin1String("table")) {
                if (layerTable(row.at(1)))
                    objects.layerTables.insert(row.at(1).toLower(), row.at(2).simplified());
                else
                    objects.tables.insert(row.at(1).toLower(), readTableShape(handle, row.at(1)));
                objects.tableNames.insert(row.at(1).toLower(), row.at(1));
            } else {
                objects.viewTsql.insert(row.at(1).toLower(), QString());
                objects.views.emplace_back(row.at(1), row.at(2));
            }
        }
        for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT tbl_name, ifnull(sql,'') FROM sqlite_master WHERE type = 'index'")))
            if (layerTable(row.at(0)) && !row.at(1).isEmpty())
                objects.layerIndexes.insert(row.at(1).simplified());
        for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT name, tsql FROM __views ORDER BY rowid"))) {
            objects.keptViews.emplace_back(row.at(0), row.at(1));
            if (objects.viewTsql.contains(row.at(0).toLower()))
                objects.viewTsql.insert(row.at(0).toLower(), row.at(1));
        }
        objects.catalogue = catalogueOf(handle);
        for (const QStringList& row : rowsOf(handle, QStringLiteral("SELECT CurrVersion, ifnull(TableSQL,'') FROM XTUpgrade"))) {
            const double version = row.at(0).toDouble();
            objects.version = std::max(objects.version, version);
            objects.madeByVersion.emplace_back(version, tablesMadeBy(row.at(1)));
        }
    }
    sqlite3_close_v2(handle);
    readFrom = state;
    read = objects;
    return objects;
}

// The layer's own tables and SQLite's, in every database of the server.
bool layerTable(const QString& name)
{
    static const QSet<QString> names = {QStringLiteral("__columns"), QStringLiteral("__views"), QStringLiteral("sqlite_sequence"),
                                        QStringLiteral("sqlite_stat1"), QStringLiteral("sqlite_stat4")};
    return names.contains(name.toLower());
}

// SQLite's own tables as SQLite makes them: the identity counters and the
// planner's figures.
bool sqliteOwnTable(const QString& name, const QString& statement)
{
    static const QHash<QString, QString> made = {
        {QStringLiteral("sqlite_sequence"), QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)")},
        {QStringLiteral("sqlite_stat1"), QStringLiteral("CREATE TABLE sqlite_stat1(tbl,idx,stat)")},
        {QStringLiteral("sqlite_stat4"), QStringLiteral("CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)")},
    };
    const auto found = made.constFind(name);
    return found != made.cend() && found.value() == statement;
}

// The version a file declares: the highest of its XTUpgrade; nullopt
// where it has none.
std::optional<double> fileVersion(sqlite3* handle)
{
    const std::vector<QStringList> rows = rowsOf(handle, QStringLiteral("SELECT max(CurrVersion) FROM XTUpgrade"));
    if (rows.empty() || rows.front().at(0).isEmpty())
        return std::nullopt;
    bool ok = false;
    const double version = rows.front().at(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return version;
}

// A search index of the file: its table and columns as its statement names
// them, when the statement is exactly the one the layer makes for the table
// over them.
struct SearchIndexOf {
    QString table;
    QStringList columns;
};

std::optional<SearchIndexOf> searchIndexOf(const QString& index, const QString& sql, const QSet<QString>& tables)
{
    static const QRegularExpression made(QStringLiteral("^CREATE VIRTUAL TABLE \"__fts_((?:[^\"]|\"\")+)\" USING fts5\\((.*), content='"));
    static const QRegularExpression column(QStringLiteral("\"((?:[^\"]|\"\")*)\""));
    const QRegularExpressionMatch match = made.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    const QString table = match.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (SearchIndex::indexName(table) != index || !tables.contains(table.toLower()))
        return std::nullopt;
    QStringList columns;
    for (auto it = column.globalMatch(match.captured(2)); it.hasNext();)
        columns << it.next().captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (columns.isEmpty() || SearchIndex::indexObjects(QString(), table, columns).front().sql != sql)
        return std::nullopt;
    return SearchIndexOf{table, columns};
}

[[noreturn]] void foreignObject(const QString& file, const QString& kind, const QString& name)
{
    throw serverError(ServerError::ForeignObject, {file, kind, name});
}

// The file's column catalogue says what each column is to the layer (its
// T-SQL type, identity, key), and a PostgreSQL restore makes the tables from
// it: a column of the system's table keeps its identity and key and the
// kind of its type (the decimal places tool changes numbers' places, an
// upgrade widens texts); a column added to it is of a known type, no
// identity and no key.
void checkCatalogue(sqlite3* handle, const QString& file, const OwnObjects& own)
{
    static const QSet<QString> knownTypes = {
        QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("nchar"), QStringLiteral("nvarchar"),
        QStringLiteral("text"), QStringLiteral("ntext"), QStringLiteral("sysname"), QStringLiteral("bigint"),
        QStringLiteral("int"), QStringLiteral("smallint"), QStringLiteral("tinyint"), QStringLiteral("bit"),
        QStringLiteral("numeric"), QStringLiteral("decimal"), QStringLiteral("money"), QStringLiteral("smallmoney"),
        QStringLiteral("float"), QStringLiteral("real"), QStringLiteral("datetime"), QStringLiteral("smalldatetime"),
        QStringLiteral("date"), QStringLiteral("datetime2"), QStringLiteral("time"), QStringLiteral("image"),
        QStringLiteral("varbinary"), QStringLiteral("binary"), QStringLiteral("uniqueidentifier"), QStringLiteral("xml"),
        QStringLiteral("timestamp"), QStringLiteral("rowversion")};
    const auto kind = [](const QString& type) {
        const FieldType field = TypeCatalogue::fieldTypeOf(type);
        return field == FieldType::Integer || field == FieldType::Boolean ? FieldType::Float : field;
    };
    const QHash<QString, QHash<QString, QStringList>> catalogue = catalogueOf(handle);
    for (auto table = catalogue.cbegin(); table != catalogue.cend(); ++table) {
        // the layer's own tables are no columns of the account's
        if (layerTable(table.key()) || table.key().startsWith(QLatin1String("sqlite_")))
            foreignObject(file, QStringLiteral("列类型"), table.value().cbegin().value().at(3));
        const auto mine = own.catalogue.constFind(table.key());
        for (auto column = table.value().cbegin(); column != table.value().cend(); ++column) {
            const QStringList& is = column.value();
            bool fits = knownTypes.contains(is.at(0));
            if (fits && mine != own.catalogue.cend() && mine->contains(column.key())) {
                const QStringList& was = mine->value(column.key());
                fits = kind(is.at(0)) == kind(was.at(0)) && is.at(1).toInt() == was.at(1).toInt() && is.at(2).toInt() == was.at(2).toInt();
            } else {
                fits = fits && is.at(1).toInt() == 0 && is.at(2).toInt() == 0;
            }
            if (!fits)
                foreignObject(file, QStringLiteral("列类型"), is.at(3));
        }
    }
}

// The views of a database made anew from the template's, whatever views
// and view texts a restored or attached file had: every view of the file
// dropped, the template's made in the order it made them, and the T-SQL it
// keeps for them (__views) written from the template's. Nothing where there
// is no template.
void replaceViews(sqlite3* handle)
{
    const OwnObjects own = ownObjects();
    if (!own.known)
        return;
    execSql(handle, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const QStringList& view : rowsOf(handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'")))
            execSql(handle, QStringLiteral("DROP VIEW %1").arg(quoteIdentifier(view.at(0))));
        for (const auto& [name, sql] : own.views)
            execSql(handle, sql);
        execSql(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS __views (name TEXT PRIMARY KEY COLLATE NOCASE, tsql TEXT NOT NULL)"));
        execSql(handle, QStringLiteral("DELETE FROM __views"));
        for (const auto& [name, tsql] : own.keptViews)
            execSql(handle, QStringLiteral("INSERT INTO __views (name, tsql) VALUES (%1, %2)").arg(quoted(name), quoted(tsql)));
        execSql(handle, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QByteArray jetHash(const QString& password)
{
    return QCryptographicHash::hash((QStringLiteral("korvex-jet\n") + password).toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

QString DatabaseFiles::localPath(const QString& name)
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

namespace {

std::function<void()>& checkedHook()
{
    static std::function<void()> hook;
    return hook;
}

// A database file whose pages are whole and whose objects are this system's.
void checkOpenedFile(sqlite3* handle, const QString& named)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &st, nullptr);
    QString result;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (result != QLatin1String("ok"))
        throw serverError(ServerError::NotADatabaseFile, {named});
    DatabaseFiles::checkOwnObjects(handle, named);
}

// The identity counters of a checked file made anew from its rows: a
// counter the file carries (at its end, say) never outlives the restore.
void rebuildIdentityCounters(sqlite3* handle)
{
    if (rowsOf(handle, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")).empty())
        return;
    execSql(handle, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        execSql(handle, QStringLiteral("DELETE FROM sqlite_sequence"));
        for (const QStringList& table :
             rowsOf(handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%'")))
            execSql(handle, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT %1, m FROM (SELECT max(rowid) AS m FROM %2) "
                                           "WHERE m IS NOT NULL")
                                .arg(quoted(table.at(0)), quoteIdentifier(table.at(0))));
        execSql(handle, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The private copy of a file to restore or attach, opened, checked and
// made what the database will be: a file of its own journal (no log
// beside it is read), its identity counters from its rows, the system's
// views. Only then may its content go anywhere.
void prepareCopy(Handle& handle, const DatabaseFiles::PrivateCopy& copy)
{
    openFile(handle, copy.path(), SQLITE_OPEN_READWRITE, QStringLiteral("file"));
    sqlite3_exec(handle.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    checkOpenedFile(handle.h, copy.named());
    rebuildIdentityCounters(handle.h);
    replaceViews(handle.h);
    DatabaseFiles::runCheckedHook();
}

int pageSizeOf(sqlite3* handle)
{
    const std::vector<QStringList> rows = rowsOf(handle, QStringLiteral("PRAGMA page_size"));
    return rows.empty() ? 0 : rows.front().at(0).toInt();
}

} // namespace

DatabaseFiles::PrivateCopy::PrivateCopy(const QString& file, const QString& folder)
    : named_(file)
{
    const int in = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (in >= 0)
            ::close(in);
        throw serverError(ServerError::BackupDevice, {file});
    }
    // The copies of programs killed while they restored go first.
    static const QRegularExpression left(QStringLiteral("^\\.restore-([0-9]+)-......$"));
    for (const QString& name : QDir(folder).entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = left.match(name);
        if (!match.hasMatch() || ::kill(static_cast<pid_t>(match.captured(1).toLongLong()), 0) == 0 || errno != ESRCH)
            continue;
        const QString copy = folder + QLatin1Char('/') + name + QStringLiteral("/copy");
        QFile::remove(copy);
        removeLogFiles(copy);
        ::rmdir(QFile::encodeName(folder + QLatin1Char('/') + name).constData());
    }
    QByteArray made = QFile::encodeName(folder + QStringLiteral("/.restore-%1-XXXXXX").arg(::getpid()));
    if (!::mkdtemp(made.data())) {   // owner-only
        ::close(in);
        throw serverError(ServerError::CannotCreateFile, {folder});
    }
    folder_ = QFile::decodeName(made);
    path_ = folder_ + QStringLiteral("/copy");
    const int out = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    QString failure;
    if (out < 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failure = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
            if (got == 0)
                break;
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(out, buffer + written, static_cast<size_t>(got - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put < 0) {
                    failure = QString::fromLocal8Bit(std::strerror(errno));
                    break;
                }
                written += put;
            }
            if (!failure.isEmpty())
                break;
        }
        ::close(out);
    }
    ::close(in);
    if (!failure.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
        ::rmdir(made.constData());
        throw serverError(ServerError::WriteFailed, {path_, failure});
    }
}

DatabaseFiles::PrivateCopy::~PrivateCopy()
{
    QFile::remove(path_);
    removeLogFiles(path_);
    ::rmdir(QFile::encodeName(folder_).constData());
}

void DatabaseFiles::setCheckedHook(std::function<void()> hook)
{
    checkedHook() = std::move(hook);
}

void DatabaseFiles::runCheckedHook()
{
    if (checkedHook())
        checkedHook()();
}

void DatabaseFiles::checkDatabaseFile(const QString& file, const QString& named)
{
    const QString shown = named.isEmpty() ? file : named;
    if (!QFileInfo(file).isFile())
        throw serverError(ServerError::BackupDevice, {shown});
    Handle handle;
    openFile(handle, file, SQLITE_OPEN_READONLY, QStringLiteral("file"));
    checkOpenedFile(handle.h, shown);
}

void DatabaseFiles::checkOwnObjects(sqlite3* handle, const QString& file)
{
    // A table of the file is taken only when its statement is one the system
    // makes for it: its columns may be fewer (a backup of an earlier version)
    // or more (wage items add columns), and retyped where the catalogue
    // says so (the decimal places tool), but a generated column, a CHECK, a
    // collation, a key, an index or a foreign key of its own would act on
    // every later change. A trigger, view or table of its own is no part of
    // this system. Only the search indexes' objects are the layer's own,
    // and only in the very form it makes them. Views are made anew from the
    // system's own (replaceViews) whatever the file's say.
    const OwnObjects own = ownObjects();
    // What the file is compared with must be there: nothing is taken unseen.
    if (!own.known)
        throw serverError(ServerError::NoAccountTemplate, {QDir::toNativeSeparators(templateFile()), file});
    // The version the file declares says which of the template's tables and
    // columns it may lack: those of later versions, which the upgrade makes.
    const std::optional<double> version = own.version > 0 ? fileVersion(handle) : std::optional<double>(0);
    const bool earlier = version && *version < own.version;
    QSet<QString> required = {QStringLiteral("__columns")};
    for (auto it = own.tables.cbegin(); it != own.tables.cend(); ++it)
        if (!it.key().startsWith(QLatin1String("__fts_")))   // search indexes are made where missing
            required.insert(it.key());
    for (const auto& [madeIn, tables] : own.madeByVersion)
        if (version && madeIn > *version)
            required.subtract(tables);
    // A virtual table has no pages of its own, whatever its statement says.
    const std::vector<QStringList> objects =
        rowsOf(handle, QStringLiteral("SELECT type, name, ifnull(sql,''), ifnull(rootpage,0) > 0, tbl_name FROM sqlite_master"));
    QSet<QString> plainTables;
    for (const QStringList& o : objects)
        if (o.at(0) == QLatin1String("table") && o.at(3) == QLatin1String("1"))
            plainTables.insert(o.at(1).toLower());
    QHash<QString, SearchIndexOf> indexes;   // search index (lower case) -> its table and columns
    QHash<QString, QString> indexTriggers;    // the triggers those indexes have -> their statements
    for (const QStringList& o : objects)
        if (o.at(0) == QLatin1String("table") && !plainTables.contains(o.at(1).toLower())) {
            const std::optional<SearchIndexOf> index = searchIndexOf(o.at(1), o.at(2), plainTables);
            if (!index)
                foreignObject(file, QStringLiteral("虚拟表"), o.at(1));
            indexes.insert(o.at(1).toLower(), *index);
            for (const SearchIndex::IndexObject& object : SearchIndex::indexObjects(QString(), index->table, index->columns))
                indexTriggers.insert(object.name, object.sql);
        }
    QSet<QString> comparedTables;   // lower case: their indexes were compared with them
    for (const QStringList& o : objects) {
        const QString& type = o.at(0);
        const QString& name = o.at(1);
        if (type == QLatin1String("index")) {
            continue;   // judged below, once every table is
        } else if (type == QLatin1String("table")) {
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                if (!sqliteOwnTable(name, o.at(2)))
                    foreignObject(file, QStringLiteral("表"), name);
                continue;
            }
            if (indexes.contains(name.toLower()))
                continue;
            const QRegularExpressionMatch part = searchIndexPart().match(name);
            if (part.hasMatch() && indexes.contains(part.captured(1).toLower())) {
                // where the search index keeps its trigrams, as SQLite makes it
                if (!searchIndexParts().contains(searchIndexPartStatement(o.at(2), part.captured(1))))
                    foreignObject(file, QStringLiteral("表定义"), name);
                continue;
            }
            if (const auto layer = own.layerTables.constFind(name.toLower()); layer != own.layerTables.cend()) {
                // the layer's own table, in the very form the layer makes it
                if (layer.value() != o.at(2).simplified())
                    foreignObject(file, QStringLiteral("表定义"), name);
                comparedTables.insert(name.toLower());
                continue;
            }
            const auto mine = own.tables.constFind(name.toLower());
            if (mine == own.tables.cend()) {
                if (!layerTable(name))
                    foreignObject(file, QStringLiteral("表"), name);
                comparedTables.insert(name.toLower());   // a table of the layer's the template does not hold
                continue;
            }
            if (const std::optional<ShapeDifference> difference =
                    tableDifference(name, o.at(2), readTableShape(handle, name), *mine, earlier)) {
                if (difference->missing)
                    throw serverError(ServerError::MissingObject, {file, difference->kind, difference->name});
                foreignObject(file, difference->kind, difference->name);
            }
            comparedTables.insert(name.toLower());
        } else if (type == QLatin1String("view")) {
            if (!own.viewTsql.contains(name.toLower()))
                foreignObject(file, QStringLiteral("视图"), name);
        } else if (type == QLatin1String("trigger")) {
            // only a search index's own, word for word
            const auto made = indexTriggers.constFind(name);
            if (made == indexTriggers.cend() || made.value() != o.at(2) || indexes.contains(name.toLower()))
                foreignObject(file, QStringLiteral("触发器"), name);
        } else {
            foreignObject(file, type, name);
        }
    }
    // An index of a table compared above is one of the system's table; on
    // any other (a search index's own tables, the layer's) there is none.
    for (const QStringList& o : objects) {
        if (o.at(0) != QLatin1String("index"))
            continue;
        if (own.layerTables.contains(o.at(4).toLower())) {
            // a key its statement declares, or an index the layer makes
            if (!o.at(2).isEmpty() && !own.layerIndexes.contains(o.at(2).simplified()))
                foreignObject(file, QStringLiteral("索引"), o.at(1));
        } else if (!comparedTables.contains(o.at(4).toLower())) {
            foreignObject(file, QStringLiteral("索引"), o.at(1));
        }
    }
    // Every table the account has at the file's version, and the catalogue
    // that says what their columns are, is there.
    for (const QStringList& o : objects)
        if (o.at(0) == QLatin1String("table") && o.at(3) == QLatin1String("1"))
            required.remove(o.at(1).toLower());
    if (!required.isEmpty()) {
        QStringList missing(required.cbegin(), required.cend());
        missing.sort();
        throw serverError(ServerError::MissingObject,
                          {file, QStringLiteral("表"), own.tableNames.value(missing.front(), missing.front())});
    }
    if (!version)
        throw serverError(ServerError::MissingObject, {file, QStringLiteral("版本记录"), QStringLiteral("XTUpgrade")});
    checkCatalogue(handle, file, own);
}

std::optional<DatabaseFiles::Default> DatabaseFiles::ownDefault(const QString& written)
{
    QString text = written.trimmed();
    // A default that is no constant is stored wrapped in its column's stored
    // form (tsql_datetime(getdate()) for a datetime column): the forms the
    // layer writes, each taken off to reach the default itself.
    static const QRegularExpression storedForms[] = {
        QRegularExpression(QStringLiteral("^tsql_datetime\\((.*)\\)$")),
        QRegularExpression(QStringLiteral("^tsql_convert\\('(?:int|smalldatetime|date)',(.*)\\)$")),
        QRegularExpression(QStringLiteral("^tsql_(?:text|fill|column_round)\\((.*),[0-9]+\\)$")),
        QRegularExpression(QStringLiteral("^tsql_numeric\\((.*),[0-9.e]+,[0-2]\\)$")),
    };
    for (int depth = 0; depth < 8; ++depth) {
        if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
            text = text.mid(1, text.size() - 2).trimmed();
            continue;
        }
        bool unwrapped = false;
        for (const QRegularExpression& form : storedForms)
            if (const QRegularExpressionMatch match = form.match(text); match.hasMatch()) {
                text = match.captured(1).trimmed();
                unwrapped = true;
                break;
            }
        if (!unwrapped)
            break;
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:[0-9]{1,40}(?:\\.[0-9]{0,40})?|\\.[0-9]{1,40})(?:[eE][+-]?[0-9]{1,3})?$"));
    static const QRegularExpression literal(QStringLiteral("^[Nn]?'((?:[^']|'')*)'$"));
    if (number.match(text).hasMatch()) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return Default{Default::Kind::Number, text.startsWith(QLatin1Char('+')) ? text.mid(1) : text};
    }
    if (const QRegularExpressionMatch match = literal.match(text); match.hasMatch())
        return Default{Default::Kind::Text, match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))};
    static const QHash<QString, Default::Kind> functions = {
        {QStringLiteral("null"), Default::Kind::Null},
        {QStringLiteral("getdate()"), Default::Kind::Now},
        {QStringLiteral("tsql_getdate()"), Default::Kind::Now},
        {QStringLiteral("current_timestamp"), Default::Kind::Now},
        {QStringLiteral("newid()"), Default::Kind::NewId},
        {QStringLiteral("tsql_newid()"), Default::Kind::NewId},
    };
    const auto known = functions.constFind(text.toLower().remove(QLatin1Char(' ')));
    if (known == functions.cend())
        return std::nullopt;
    return Default{known.value(), QString()};
}

std::optional<TableShape> DatabaseFiles::ownTable(const QString& table)
{
    const OwnObjects own = ownObjects();
    const auto found = own.tables.constFind(table.toLower());
    if (found == own.tables.cend())
        return std::nullopt;
    return found.value();
}

QStringList DatabaseFiles::ownViewsTsql()
{
    QStringList views;
    for (const auto& [name, tsql] : ownObjects().keptViews)
        views << tsql;
    return views;
}

std::optional<QString> DatabaseFiles::ownViewTsql(const QString& view)
{
    const OwnObjects own = ownObjects();
    if (!own.known)
        return std::nullopt;
    return own.viewTsql.value(view.toLower());
}

bool DatabaseFiles::pathInFolder(const QString& folder, const QString& path)
{
    const auto resolved = [](const QString& file) {
        const QFileInfo info(file);
        if (info.exists())
            return info.canonicalFilePath();
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : parent + QLatin1Char('/') + info.fileName();
    };
    const QString root = resolved(folder);
    const QString target = resolved(path);
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

void DatabaseFiles::checkBackupTarget(const QString& file)
{
    // The program's folder holds its own files (the account template, the
    // upgrade file, the program): an operator's backup never lands there.
    if (pathInFolder(Server::programFolder(), file))
        throw Error(ErrorCode::General,
                    QStringLiteral("备份文件不能放在程序所在的文件夹中，请换一个位置：%1").arg(file));
    const QFileInfo info(file);
    if (!info.exists())
        return;
    bool backup = false;
    if (info.isFile()) {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(info.absoluteFilePath()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='__columns'", -1, &st,
                                   nullptr)
                == SQLITE_OK)
                backup = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(handle);
    }
    if (!backup)
        throw Error(ErrorCode::General,
                    QStringLiteral("文件已存在，且不是本系统的备份文件，不能覆盖，请换一个文件名：%1").arg(file));
}

void DatabaseFiles::backup(sqlite3* source, const QString& schema, const QString& file)
{
    // The copy is made beside the file and renamed over it when whole: the
    // previous backup stays until the new one has taken its place.
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    DurableFile::createPrivate(partial);
    try {
        Handle target;
        openFile(target, partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, QStringLiteral("backup device"));
        copyDatabase(source, schema.toUtf8().constData(), target.h, QStringLiteral("BACKUP DATABASE failed"));
        // The copy of a database with a write-ahead log says so in its
        // header: a backup is one file, readable where nothing may be
        // written beside it.
        if (sqlite3_exec(target.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throwSqliteError(target.h, sqlite3_errcode(target.h), QStringLiteral("BACKUP DATABASE failed"));
    } catch (...) {
        QFile::remove(partial);
        removeLogFiles(partial);
        throw;
    }
    DurableFile::sync(partial);
    if (!DurableFile::replace(partial, file)) {
        QFile::remove(partial);
        throw serverError(ServerError::BackupFailed, {file});
    }
}

void DatabaseFiles::restore(const Server& server, const QString& database, const QString& backupFile, int timeoutMs)
{
    const QString target = server.databaseFile(database);
    if (Server::isMsdb(database))
        throw serverError(ServerError::RestoreSystem);
    // Read once into a file of this process's beside the databases; that
    // copy is what is checked and what is restored.
    const PrivateCopy copy(backupFile, QFileInfo(target).absolutePath());
    Handle source;
    prepareCopy(source, copy);
    const QString context = QStringLiteral("RESTORE DATABASE is terminating abnormally");
    if (!QFileInfo::exists(target) && copyToNewFile(source.h, target, context))
        return;
    Handle live;
    openFile(live, target, SQLITE_OPEN_READWRITE, QStringLiteral("database"));
    // Pages of another size cannot go into a file with a write-ahead log.
    const int pageSize = pageSizeOf(source.h);
    const int livePageSize = pageSizeOf(live.h);
    if (pageSize != livePageSize)
        throw serverError(ServerError::BackupPageSize, {backupFile, QString::number(pageSize), QString::number(livePageSize)});
    // The backup writes the pages of the live file under its write lock,
    // through its log, in one transaction; connections that have it open
    // read the restored content from their next statement on.
    sqlite3_busy_timeout(live.h, timeoutMs > 0 ? timeoutMs : INT_MAX);
    sqlite3_exec(live.h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(live.h, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    copyDatabase(source.h, "main", live.h, context);
    // Into the file itself now where no reader holds back the checkpoint:
    // the log does not keep a second copy of the whole database.
    sqlite3_wal_checkpoint_v2(live.h, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void DatabaseFiles::attach(const Server& server, const QString& database, const QString& dataFile)
{
    const QString target = server.databaseFile(database);
    if (QFileInfo::exists(target))
        throw serverError(ServerError::DatabaseExists, {database});
    const PrivateCopy copy(dataFile, QFileInfo(target).absolutePath());
    Handle source;
    prepareCopy(source, copy);
    if (!copyToNewFile(source.h, target, QStringLiteral("sp_attach_db failed")))
        throw serverError(ServerError::DatabaseExists, {database});
    // Statements that named the database before it was there were translated
    // without its column types.
    tsql::clearTranslationCache();
}

void DatabaseFiles::drop(const Server& server, const QString& database)
{
    if (Server::isMsdb(database))
        throw serverError(ServerError::DropSystem);
    const QString file = server.databaseFile(database);
    if (!QFileInfo::exists(file))
        throw serverError(ServerError::NoDrop, {database});
    if (!QFile::remove(file))
        throw serverError(ServerError::DropInUse, {database});
    removeLogFiles(file);
    // A database made again under the name may have other columns.
    tsql::clearTranslationCache();
}

void DatabaseFiles::removeLogFiles(const QString& databaseFile)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(databaseFile + QLatin1String(suffix));
}

void DatabaseFiles::createJetFile(const QString& file, const QString& password)
{
    Handle handle;
    openFile(handle, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, QStringLiteral("file"));
    execSql(handle.h, QStringLiteral("CREATE TABLE IF NOT EXISTS __jet(hash TEXT NOT NULL)"));
    execSql(handle.h, QStringLiteral("DELETE FROM __jet"));
    execSql(handle.h, QStringLiteral("INSERT INTO __jet(hash) VALUES(%1)").arg(quoted(QString::fromLatin1(jetHash(password)))));
}

void DatabaseFiles::checkJetPassword(sqlite3* handle, const QString& file, const QString& password)
{
    sqlite3_stmt* st = nullptr;
    QByteArray stored;
    int rc = sqlite3_prepare_v2(handle, "SELECT hash FROM __jet", -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        stored = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (stored.isEmpty())
        throw serverError(ServerError::NotADatabaseFile, {file});
    if (stored != jetHash(password))
        throw Error(ErrorCode::LoginFailed, serverMessage(ServerError::BadPassword), ServerError::BadPassword);
}

} // namespace db
