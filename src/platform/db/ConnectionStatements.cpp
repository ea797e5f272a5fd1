// The connection's statements, their cache, parameters and result columns.

#include "platform/db/ConnectionImpl.h"
#include "platform/db/Rows.h"

#include "platform/db/NameCompare.h"
#include "platform/db/SqliteError.h"
#include "platform/db/StatementLog.h"
#include "platform/db/tsql/TrigramSearch.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace db {

// ---- Parameters -------------------------------------------------------------

namespace {
QString parameterKey(const QString& name)
{
    // A plain name is kept as the very string given, so that it is found
    // again by its text's address.
    const QChar* const begin = name.constData();
    const QChar* const end = begin + name.size();
    const bool prefixed = begin != end && (*begin == QLatin1Char(':') || *begin == QLatin1Char('@'));
    if (!prefixed && std::find(begin, end, QLatin1Char(' ')) == end)
        return name;
    QString key = name;
    key.remove(QLatin1Char(' '));
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')))
        key = key.mid(1);
    return key;
}
} // namespace

std::uint64_t Parameters::nextNamesStamp()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Parameter& Parameters::operator[](const QString& name)
{
    if (next_ >= items_.size())
        next_ = 0;
    if (next_ < items_.size()) {
        Parameter& p = items_[next_];
        if (p.name.constData() == name.constData() && p.name.size() == name.size()) {
            ++next_;
            return p;
        }
    }
    if (Parameter* p = find(name)) {
        next_ = std::size_t(p - items_.data()) + 1;
        return *p;
    }
    if (items_.empty())
        items_.reserve(8);
    Parameter& p = items_.emplace_back();
    p.name = parameterKey(name);
    next_ = items_.size();
    names_ = nextNamesStamp();
    return p;
}

namespace {
// Compares two parameter names as parameterKey() would normalise them,
// without allocating (this runs for every bound value).
bool sameParameterName(QStringView a, QStringView b)
{
    auto skipPrefix = [](QStringView v) {
        qsizetype i = 0;
        while (i < v.size() && v[i] == QLatin1Char(' '))
            ++i;
        if (i < v.size() && (v[i] == QLatin1Char(':') || v[i] == QLatin1Char('@')))
            ++i;
        return i;
    };
    qsizetype i = skipPrefix(a), j = skipPrefix(b);
    for (;;) {
        while (i < a.size() && a[i] == QLatin1Char(' '))
            ++i;
        while (j < b.size() && b[j] == QLatin1Char(' '))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (!sameNameChar(a[i++].unicode(), b[j++].unicode()))
            return false;
    }
}
} // namespace

const Parameter* Parameters::find(const QString& name) const
{
    // The names held are as parameterKey() leaves them. A name asked for
    // without blanks inside compares only with those of its length, and a
    // name asked for by the string it was set with (the program's names are
    // written once, held and passed again) is the same text.
    QStringView key = name;
    while (!key.isEmpty() && key.front() == QLatin1Char(' '))
        key = key.mid(1);
    if (!key.isEmpty() && (key.front() == QLatin1Char(':') || key.front() == QLatin1Char('@')))
        key = key.mid(1);
    while (!key.isEmpty() && key.back() == QLatin1Char(' '))
        key.chop(1);
    if (std::find(key.begin(), key.end(), QLatin1Char(' ')) == key.end()) {
        for (const Parameter& p : items_)
            if (p.name.size() == key.size() && (p.name.constData() == key.data() || sameName(p.name, key)))
                return &p;
        return nullptr;
    }
    for (const Parameter& p : items_)
        if (p.name.constData() == name.constData() && p.name.size() == name.size())
            return &p;
    for (const Parameter& p : items_)
        if (sameParameterName(p.name, name))
            return &p;
    return nullptr;
}

Parameter* Parameters::find(const QString& name)
{
    return const_cast<Parameter*>(static_cast<const Parameters*>(this)->find(name));
}


// Text with contains-searches in two forms (tsql/TrigramSearch.h) runs the
// indexed form of each where its parameter's value lets the index serve it.
const std::string& Connection::Impl::chooseSearchForms(const std::string& sql, const Parameters* params, std::string& chosen)
{
    if (!tsql::hasSearchForms(sql))
        return sql;
    chosen = tsql::chooseSearchForms(sql, [params](const QString& name) {
        const Parameter* p = params ? params->find(name) : nullptr;
        return p && p->type != FieldType::DateTime && tsql::trigramPhrase(p->value).has_value();
    });
    return chosen;
}

sqlite3_stmt* Connection::Impl::prepare(const std::string& sql, const char** tail, bool& cached, CachedStatement** entry)
{
    auto it = statements.find(sql);
    // A cached statement still stepping (a nested call running the same
    // text from a sink or a procedure) is left alone: prepare another.
    const bool inUse = it != statements.end() && sqlite3_stmt_busy(it->second.st);
    if (it != statements.end() && !inUse) {
        if (readingOnly > 0 && !sqlite3_stmt_readonly(it->second.st))
            refuseWriting(QString::fromStdString(sql));
        cached = true;
        *tail = nullptr;
        it->second.used = ++statementUses;
        if (entry)
            *entry = &it->second;
        return it->second.st;
    }
    sqlite3_stmt* st = nullptr;
    const char* rest = nullptr;
    const int rc = sqlite3_prepare_v3(handle, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &rest);
    if (rc != SQLITE_OK) {
        const Error e = sqliteError(handle, rc);
        throw rc == SQLITE_ERROR ? Error(ErrorCode::Syntax, e.message(), e.nativeError()) : e;
    }
    if (readingOnly > 0 && st && !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        refuseWriting(QString::fromStdString(sql));
    }
    bool onlyStatement = true;
    for (const char* p = rest; p && *p; ++p)
        if (!isspace(static_cast<unsigned char>(*p)) && *p != ';') { onlyStatement = false; break; }
    if (onlyStatement && st && !inUse) {
        if (statements.size() >= kCachedStatements) {
            // The one used longest ago (and not stepping) makes room.
            auto oldest = statements.end();
            for (auto i = statements.begin(); i != statements.end(); ++i)
                if (!sqlite3_stmt_busy(i->second.st) && (oldest == statements.end() || i->second.used < oldest->second.used))
                    oldest = i;
            if (oldest != statements.end()) {
                sqlite3_finalize(oldest->second.st);
                statements.erase(oldest);
                ++statementsDropped;
            }
        }
        const auto made = statements.emplace(sql, CachedStatement{st, ++statementUses});
        if (entry)
            *entry = &made.first->second;
        cached = true;
        *tail = nullptr;
    } else {
        cached = false;
        *tail = rest;
    }
    return st;
}

void Connection::Impl::finalizeStatements()
{
    for (auto& [text, statement] : statements)
        sqlite3_finalize(statement.st);
    statements.clear();
    ++statementUses;   // what was looked up before is gone (see executeEach)
    ++statementsDropped;
    for (sqlite3_stmt** kept : {&dataVersionStatement, &mainVersionStatement, &beginStatement, &writeLockStatement}) {
        sqlite3_finalize(*kept);
        *kept = nullptr;
    }
    msdbLooked = false;   // a handle opened again looks again
}

bool Connection::Impl::anyStatementRunning() const
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (sqlite3_stmt_busy(st))
            return true;
    return false;
}

namespace {
// Whether a name written in ASCII reads the same as `utf8`.
bool sameAsciiName(const QString& name, const char* utf8)
{
    const QChar* utf16 = name.constData();
    const qsizetype size = name.size();
    for (qsizetype k = 0; k < size; ++k) {
        const auto c = static_cast<unsigned char>(utf8[k]);
        if (c == 0 || c >= 0x80 || utf16[k].unicode() != c)
            return false;
    }
    return utf8[size] == 0;
}

// The error of a marker no parameter gives a value for (i: 1-based).
Error missingParameterError(sqlite3_stmt* st, int i)
{
    const char* rawName = sqlite3_bind_parameter_name(st, i);
    return Error(ErrorCode::BadArgument,
                 serverMessage(ServerError::ParameterValue, {rawName ? QString::fromUtf8(rawName) : QStringLiteral("?")}),
                 ServerError::ParameterValue);
}
} // namespace

// The parameter of a name in the statement (UTF-8, without its ':'),
// usually the one at the same place and written alike; else found as
// Parameters::find finds it.
const Parameter* Connection::Impl::boundParameter(const Parameters& params, const char* name, std::size_t place)
{
    const std::vector<Parameter>& items = params.items();
    if (place < items.size() && sameAsciiName(items[place].name, name))
        return &items[place];
    for (const Parameter& p : items)
        if (sameAsciiName(p.name, name))
            return &p;
    const QString text = QString::fromUtf8(name);
    return text.isEmpty() ? nullptr : params.find(text);
}

bool Connection::Impl::ParameterPlaces::matches(const Parameters* params) const
{
    if (!known)
        return false;
    // The same names as found last: most often the very parameters run again.
    if (params && params->namesStamp() == stamp)
        return true;
    static const std::vector<Parameter> none;
    const std::vector<Parameter>& items = params ? params->items() : none;
    if (items.size() != names.size())
        return false;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (!sameText(names[k], items[k].name))
            return false;
    stamp = params ? params->namesStamp() : 0;
    return true;
}

void Connection::Impl::ParameterPlaces::note(const Parameters* params)
{
    names.clear();
    if (params)
        for (const Parameter& p : params->items())
            names.push_back(p.name);
    stamp = params ? params->namesStamp() : 0;
    known = true;
}

void Connection::Impl::matchMarkers(sqlite3_stmt* st, const Parameters* params, std::vector<int>& places)
{
    const int count = sqlite3_bind_parameter_count(st);
    places.assign(std::size_t(count), -1);
    if (!params)
        return;
    for (int i = 1; i <= count; ++i)
        if (const char* rawName = sqlite3_bind_parameter_name(st, i))
            if (const Parameter* p = boundParameter(*params, rawName + 1, std::size_t(i - 1)))
                places[std::size_t(i - 1)] = int(p - params->items().data());
}

void Connection::Impl::bindParameters(Bindings& bindings, const Parameters* params, CachedStatement* entry)
{
    sqlite3_stmt* st = bindings.st;
    std::vector<int> found;
    const std::vector<int>* places = &found;
    if (entry) {
        if (!entry->markers.matches(params)) {
            matchMarkers(st, params, entry->markers.places);
            entry->markers.note(params);
        }
        places = &entry->markers.places;
    } else {
        matchMarkers(st, params, found);
    }
    for (std::size_t i = 0; i < places->size(); ++i) {
        const int place = (*places)[i];
        if (place < 0)
            throw missingParameterError(st, int(i + 1));
        const Parameter& p = params->items()[std::size_t(place)];
        bindValue(bindings, int(i + 1), p.value, p.type);
    }
}

void Connection::Impl::Bindings::release()
{
    // One call unbinds them all: each unbinding by itself would take the
    // connection's mutex again. Text bound from a buffer that outlives the
    // run may stay bound: the next run binds every marker anew.
    if (large || (borrowed && !kept))
        sqlite3_clear_bindings(st);
    borrowed = false;
    used = 0;
    large = false;
}

void Connection::Impl::bindText(Bindings& bindings, int i, const QString& text)
{
    const qsizetype size = text.size();
    if (size > Bindings::kSmallValue)
        bindings.large = true;
    // Text that fits is written as UTF-8 into the bindings' buffer and bound
    // from there; a NUL or a lone surrogate stops it, and checkBoundText()
    // names what it refuses.
    char* const start = bindings.text + bindings.used;
    char* const end = bindings.text + kBoundText;
    if (size <= end - start) {
        char* out = start;
        const char16_t* utf16 = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype k = 0;
        // ASCII takes a byte a character: it fits
        for (; k < size && utf16[k] < 0x80 && utf16[k] != 0; ++k)
            *out++ = static_cast<char>(utf16[k]);
        for (; k < size && end - out >= 4; ++k) {
            const char16_t c = utf16[k];
            if (c < 0x80) {
                if (c == 0)
                    break;
                *out++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c >= 0xE000) {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0xDC00 && k + 1 < size && QChar::isLowSurrogate(utf16[k + 1])) {
                const char32_t code = QChar::surrogateToUcs4(c, utf16[++k]);
                *out++ = static_cast<char>(0xF0 | (code >> 18));
                *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (code & 0x3F));
            } else {
                break;
            }
        }
        if (k == size) {
            sqlite3_bind_text(bindings.st, i, start, static_cast<int>(out - start), SQLITE_STATIC);
            bindings.used += static_cast<int>(out - start);
            bindings.borrowed = true;
            return;
        }
    }
    checkBoundText(text);
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(bindings.st, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

void Connection::Impl::bindValue(Bindings& bindings, int i, const Value& value, FieldType type)
{
    sqlite3_stmt* st = bindings.st;
    switch (value.type()) {
    case Value::Type::Null: sqlite3_bind_null(st, i); break;
    case Value::Type::Integer: sqlite3_bind_int64(st, i, value.toInt()); break;
    case Value::Type::Real:
        checkBoundReal(value.toDouble());
        sqlite3_bind_double(st, i, value.toDouble());
        break;
    case Value::Type::Text: {
        const QString& text = *value.text();
        if (type == FieldType::DateTime) {
            const QDateTime dt = parseDateTime(text);
            if (dt.isValid()) {
                bindText(bindings, i, canonicalDateTime(dt));
                break;
            }
        }
        bindText(bindings, i, text);
        break;
    }
    case Value::Type::Blob: {
        const QByteArray blob = value.toBlob();
        sqlite3_bind_blob(st, i, blob.constData(), blob.size(), SQLITE_TRANSIENT);
        bindings.large = true;
        break;
    }
    }
}

FieldType Connection::Impl::fieldTypeOfDeclared(const char* declared)
{
    if (!declared)
        return FieldType::Unknown;
    const QString d = QString::fromUtf8(declared).toUpper();
    if (d.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB")))
        return FieldType::String;
    if (d.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")))
        return FieldType::Float;
    if (d.contains(QLatin1String("DATE")))
        return FieldType::DateTime;
    return FieldType::Unknown;
}

FieldType Connection::Impl::fieldTypeOfHint(tsql::ColumnHint hint)
{
    switch (hint) {
    case tsql::ColumnHint::Boolean: return FieldType::Boolean;
    case tsql::ColumnHint::Integer: return FieldType::Integer;
    case tsql::ColumnHint::Numeric: return FieldType::Float;
    case tsql::ColumnHint::DateTime: return FieldType::DateTime;
    case tsql::ColumnHint::Text: return FieldType::String;
    default: return FieldType::Unknown;
    }
}

std::vector<ColumnInfo> Connection::Impl::describe(sqlite3_stmt* st, const std::vector<tsql::ColumnHint>* hints)
{
    const int count = sqlite3_column_count(st);
    std::vector<ColumnInfo> columns(count);
    // Each table's catalogue columns, with where the next search starts: the
    // result's columns mostly follow the table's order (Select *), so each is
    // found at the first look.
    struct TableColumns {
        std::vector<tsql::CatalogColumn> columns;
        std::size_t next = 0;
    };
    QHash<QString, TableColumns> tables;
    for (int i = 0; i < count; ++i) {
        ColumnInfo& c = columns[i];
        c.name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* database = sqlite3_column_database_name(st, i);
        const char* table = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        bool known = false;
        if (database && table && origin) {
            c.database = QString::fromUtf8(database);
            c.table = QString::fromUtf8(table);
            c.origin = QString::fromUtf8(origin);
            const QString key = c.database + QLatin1Char('.') + c.table;
            auto found = tables.find(key);
            if (found == tables.end())
                found = tables.insert(key, {catalogue.columnsIn(c.database, c.table), 0});
            TableColumns& catalogued = found.value();
            const std::size_t size = catalogued.columns.size();
            for (std::size_t n = 0; n < size; ++n) {
                const std::size_t at = (catalogued.next + n) % size;
                const tsql::CatalogColumn& col = catalogued.columns[at];
                if (!sameName(col.name, c.origin))
                    continue;
                catalogued.next = at + 1;
                c.declaredType = col.type;
                c.type = TypeCatalogue::fieldTypeOf(col.type);
                c.size = col.type.contains(QLatin1String("char")) || col.type.contains(QLatin1String("text")) ? col.length : 0;
                c.precision = col.precision;
                c.scale = col.scale;
                c.primaryKey = col.primaryKey;
                c.autoIncrement = col.identity;
                c.nullable = col.nullable;
                known = true;
                break;
            }
            if (!known) {
                const char* declared = nullptr;
                int notNull = 0, primaryKey = 0, autoIncrement = 0;
                if (sqlite3_table_column_metadata(handle, database, table, origin, &declared, nullptr, &notNull,
                                                  &primaryKey, &autoIncrement) == SQLITE_OK) {
                    c.type = fieldTypeOfDeclared(declared);
                    c.primaryKey = primaryKey != 0;
                    c.autoIncrement = autoIncrement != 0;
                    c.nullable = notNull == 0;
                }
            }
        } else {
            c.type = fieldTypeOfDeclared(sqlite3_column_decltype(st, i));
        }
        if (!known && hints && i < static_cast<int>(hints->size()) && (*hints)[i] != tsql::ColumnHint::None)
            c.type = fieldTypeOfHint((*hints)[i]);
    }
    return columns;
}

std::int64_t Connection::Impl::mainDataVersion()
{
    const bool inWrite = sqlite3_txn_state(handle, "main") == SQLITE_TXN_WRITE;
    if (inWrite && mainVersionInWrite && mainVersionEnded == transactionsEnded)
        return mainVersion;
    mainVersion = catalogue.dataVersion(QStringLiteral("main"));
    mainVersionEnded = transactionsEnded;
    mainVersionInWrite = inWrite;
    return mainVersion;
}

std::shared_ptr<const std::vector<ColumnInfo>> Connection::Impl::describeCached(CachedStatement& entry,
                                                                               const std::vector<tsql::ColumnHint>* hints)
{
    static const std::vector<tsql::ColumnHint> none;
    const std::vector<tsql::ColumnHint>& given = hints ? *hints : none;
    const std::uint64_t generation = tsql::translationCacheGeneration();
    const std::int64_t version = mainDataVersion();
    // Prepared again since (its tables' columns changed): described anew.
    const int prepared = sqlite3_stmt_status(entry.st, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (entry.columns && version >= 0 && entry.columnsGeneration == generation && entry.columnsVersion == version
        && entry.columnsPrepared == prepared && entry.columns->size() == static_cast<std::size_t>(sqlite3_column_count(entry.st))
        && entry.columnHints == given)
        return entry.columns;
    auto columns = std::make_shared<const std::vector<ColumnInfo>>(describe(entry.st, hints));
    const bool mainOnly = std::all_of(columns->begin(), columns->end(), [](const ColumnInfo& c) {
        return c.database.isEmpty() || c.database == QLatin1String("main");
    });
    entry.columns = mainOnly ? columns : nullptr;
    entry.columnHints = given;
    entry.columnsGeneration = generation;
    entry.columnsVersion = version;
    entry.columnsPrepared = prepared;
    return columns;
}

namespace {
// Holds the handle's own mutex while a statement is bound, stepped and
// reset: SQLite's calls inside then find it held already instead of taking
// and leaving it for every value bound and every row read.
class HandleLock {
public:
    explicit HandleLock(sqlite3* handle) : mutex_(sqlite3_db_mutex(handle)) { sqlite3_mutex_enter(mutex_); }
    ~HandleLock() { sqlite3_mutex_leave(mutex_); }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
private:
    sqlite3_mutex* mutex_;
};
} // namespace

// Runs SQLite text (one or more statements) as it stands. `ref`, where the
// text is one statement of a step, keeps the statement the cache gave it.
void Connection::Impl::runStatements(const std::string& sqlText, const std::vector<tsql::ColumnHint>* hints, Run& run,
                                     StatementRef* ref)
{
    // The usual text is one statement: no copies on that path.
    std::string chosen;
    const std::string& sql = ref ? sqlText : chooseSearchForms(sqlText, run.params, chosen);
    const std::string* text = &sql;
    std::string rest;
    for (;;) {
        const char* tail = nullptr;
        bool cached = false;
        CachedStatement* entry = nullptr;
        sqlite3_stmt* st = nullptr;
        // A statement still stepping (a nested call running the same text)
        // is left alone, as prepare() leaves it.
        if (ref && ref->entry && ref->dropped == statementsDropped && !sqlite3_stmt_busy(ref->entry->st)) {
            entry = ref->entry;
            entry->used = ++statementUses;
            st = entry->st;
            cached = true;
        } else {
            st = prepare(*text, &tail, cached, &entry);
            if (ref) {
                ref->entry = cached ? entry : nullptr;
                ref->dropped = statementsDropped;
            }
        }
        // The text's later statements are not the one the reference keeps;
        // nor is it touched once rows are read (a nested call may reuse it).
        ref = nullptr;
        std::string next;
        if (tail) {
            while (*tail && (isspace(static_cast<unsigned char>(*tail)) || *tail == ';'))
                ++tail;
            next = tail;
        }
        if (st) {
            HandleLock lock(handle);
            Bindings bindings = entry ? Bindings(*entry) : Bindings(st);
            struct Finish {
                Bindings& bindings;
                bool cached;
                ~Finish()
                {
                    if (!cached) {
                        sqlite3_finalize(bindings.st);
                        return;
                    }
                    sqlite3_reset(bindings.st);
                    bindings.release();
                }
            } finish{bindings, cached};
            bindParameters(bindings, run.params, entry);
            // The columns are read after the first step: a statement whose
            // tables changed since it was prepared (an added column, on this
            // connection or another) is prepared again by that step, and its
            // columns are the new ones.
            int rc = sqlite3_step(st);
            RowSink* sink = nullptr;
            if (run.sink && sqlite3_column_count(st) > 0) {
                sink = run.takeSink();
                if (entry)
                    sink->begin(*describeCached(*entry, hints));
                else
                    sink->begin(describe(st, hints));
            }
            for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
                if (sink)
                    sink->row(Row(st));
            if (rc != SQLITE_DONE)
                throw sqliteError(handle, rc, st);
            if (sink)
                sink->end();
            if (!sqlite3_stmt_readonly(st))
                run.changes = sqlite3_changes64(handle);
        }
        if (next.empty())
            break;
        rest = std::move(next);
        text = &rest;
    }
}

// ---- One text run for each row ----------------------------------------------

namespace {

// A statement of the repeated text as the connection's cache holds it, with
// the parameter (its place in Parameters::items(), -1: none) that each of
// its markers takes.
struct RepeatedStatement {
    const std::string* sql = nullptr;
    sqlite3_stmt* st = nullptr;
    Connection::Impl::CachedStatement* entry = nullptr;   // st's place in the cache
    std::uint64_t lookedUp = 0;       // the cache's use count when st was looked up
    std::vector<int> places;
    const Parameter* matchedItems = nullptr;
    std::size_t matchedCount = 0;
};

// What stays the same from one run to the next: the batch, and, when it is
// one statement that runs as it stands, its statements.
struct RepeatedPlan {
    std::shared_ptr<const tsql::Batch> batch;
    std::uint64_t generation = 0;
    QString database;
    const tsql::SqlStep* step = nullptr;   // null: each run goes as execute() runs it
    RepeatedStatement full, asGiven;
    std::vector<int> storedSlots;          // per stored parameter of the step
    const Parameter* matchedItems = nullptr;
    std::size_t matchedCount = 0;
};

int slotOf(const Parameters& params, const Parameter* p)
{
    return p ? int(p - params.items().data()) : -1;
}

// Whether the parameters are the ones matched last (not made anew since).
template <class Matched>
bool sameParameters(const Matched& matched, const Parameters& params)
{
    return matched.matchedItems == params.items().data() && matched.matchedCount == params.items().size();
}

template <class Matched>
void noteParameters(Matched& matched, const Parameters& params)
{
    matched.matchedItems = params.items().data();
    matched.matchedCount = params.items().size();
}

// The batch of the text now; a step that runs as it stands gets a plan.
void makeRepeatedPlan(Connection::Impl& c, const QString& tsql, RepeatedPlan& plan)
{
    plan = RepeatedPlan{};
    plan.batch = c.translate(tsql, true);
    plan.generation = tsql::translationCacheGeneration();
    plan.database = c.currentDatabase;
    const tsql::Steps& steps = plan.batch->steps;
    if (steps.size() != 1 || steps.front().kind != tsql::Step::Kind::Sql)
        return;
    const tsql::SqlStep& step = steps.front().sql;
    // Text whose contains-searches come in two forms chooses one per
    // run from the values: it runs as execute() runs it.
    if (step.facts.ddl != tsql::StatementFacts::Ddl::None || !step.createsTable.isEmpty() || step.returnsRows
        || tsql::hasSearchForms(step.sql))
        return;
    plan.step = &step;
    plan.full.sql = &step.sql;
    plan.asGiven.sql = &step.sqlAsGiven;
}

// Whether the values of the planned step's stored parameters are stored as
// given (as Connection::Impl::valuesStoredAsGiven says); the parameters are
// found again when they were made anew.
bool repeatedValuesStoredAsGiven(RepeatedPlan& plan, const Parameters& params)
{
    const tsql::SqlStep& step = *plan.step;
    if (step.sqlAsGiven.empty())
        return false;
    if (!sameParameters(plan, params)) {
        plan.storedSlots.clear();
        for (const tsql::SqlStep::StoredParameter& stored : step.storedParameters)
            plan.storedSlots.push_back(slotOf(params, params.find(stored.name)));
        noteParameters(plan, params);
    }
    const std::vector<Parameter>& items = params.items();
    for (std::size_t k = 0; k < plan.storedSlots.size(); ++k) {
        const int slot = plan.storedSlots[k];
        const tsql::SqlStep::StoredParameter& stored = step.storedParameters[k];
        if (slot < 0 || !tsql::isStoredAsGiven(stored.rule, stored.column->type, items[std::size_t(slot)].value))
            return false;
    }
    return true;
}

// The statement prepared and its markers matched, or null when the cache
// would not keep it (more than one statement of SQLite, or the statement
// still stepping in an outer call).
sqlite3_stmt* repeatedStatement(Connection::Impl& c, RepeatedStatement& s, const Parameters& params)
{
    if (!s.st || s.lookedUp != c.statementUses) {
        const char* tail = nullptr;
        bool cached = false;
        Connection::Impl::CachedStatement* entry = nullptr;
        sqlite3_stmt* st = c.prepare(*s.sql, &tail, cached, &entry);
        if (!cached || !entry) {
            if (!cached)
                sqlite3_finalize(st);
            s.st = nullptr;
            return nullptr;
        }
        s.st = st;
        s.entry = entry;
        s.lookedUp = c.statementUses;
        s.matchedItems = nullptr;
    }
    if (!sameParameters(s, params)) {
        const int count = sqlite3_bind_parameter_count(s.st);
        s.places.assign(std::size_t(count), -1);
        for (int i = 1; i <= count; ++i)
            if (const char* name = sqlite3_bind_parameter_name(s.st, i))
                s.places[std::size_t(i - 1)] = slotOf(params, Connection::Impl::boundParameter(params, name + 1, std::size_t(i - 1)));
        noteParameters(s, params);
    }
    return s.st;
}

// Binds each marker of the statement its parameter's value and runs it to its end.
// Returns the rows the statement changed.
std::int64_t runRepeatedStatement(Connection::Impl& c, const RepeatedStatement& s, const Parameters& params)
{
    sqlite3_stmt* st = s.st;
    // Short text is bound from the cached statement's own buffer: it stays
    // bound after the run, which the next run binds anew.
    Connection::Impl::Bindings bindings(*s.entry);
    struct Finish {
        Connection::Impl::Bindings& bindings;
        ~Finish()
        {
            sqlite3_reset(bindings.st);
            bindings.release();
        }
    } finish{bindings};
    const std::vector<Parameter>& items = params.items();
    for (std::size_t i = 0; i < s.places.size(); ++i) {
        const int slot = s.places[i];
        if (slot < 0)
            throw missingParameterError(st, int(i + 1));
        const Parameter& p = items[std::size_t(slot)];
        Connection::Impl::bindValue(bindings, int(i + 1), p.value, p.type);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw sqliteError(c.handle, rc, st);
    return sqlite3_stmt_readonly(st) ? 0 : sqlite3_changes64(c.handle);
}

} // namespace

std::int64_t Connection::executeEach(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow,
                                     std::int64_t* changedByRun)
{
    if (d->pg) {
        Batch batch(*this);
        std::int64_t runs = 0;
        if (changedByRun) {
            while (nextRow())
                batch.add(tsql, &params, changedByRun + runs++);
        } else {
            runs = batch.addEach(tsql, params, nextRow);
        }
        batch.run();
        return runs;
    }
    RepeatedPlan plan;
    bool recorded = false;
    std::int64_t runs = 0;
    Impl& c = *d;
    while (nextRow()) {
        std::lock_guard inUse(c.killSwitch.inUse);
        c.errors.clear();
        try {
            c.requireOpen();
            c.checkKilled();
            c.letGoOfMovedDatabases();
            c.reportingKill([&] {
                if (!plan.batch || plan.generation != tsql::translationCacheGeneration() || plan.database != c.currentDatabase)
                    makeRepeatedPlan(c, tsql, plan);
                bool ran = false;
                std::int64_t changed = 0;
                if (plan.step) {
                    // As runSql() runs the step.
                    c.reachNamedDatabases(plan.step->facts);
                    c.lockForTransaction(plan.step->facts);
                    RepeatedStatement& s = repeatedValuesStoredAsGiven(plan, params) ? plan.asGiven : plan.full;
                    if (repeatedStatement(c, s, params)) {
                        changed = runRepeatedStatement(c, s, params);
                        ran = true;
                    } else {
                        plan.step = nullptr;   // more than one statement of SQLite: run as execute() runs them
                    }
                }
                if (!ran) {
                    Impl::Run run;
                    run.params = &params;
                    c.runSteps(*this, plan.batch->steps, run);
                    changed = run.changes;
                }
                if (changedByRun)
                    changedByRun[runs] = changed;
                if (!recorded) {
                    StatementLog::record(tsql, true);
                    recorded = true;
                }
            });
        } catch (const Error& e) {
            c.errors << e.message();
            throw;
        }
        ++runs;
    }
    return runs;
}

} // namespace db
