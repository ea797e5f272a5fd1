#include "platform/db/tsql/Translator.h"
#include "platform/db/SqliteError.h"

#include "platform/db/Connection.h"
#include "platform/db/tsql/BatchBuilder.h"
#include "platform/db/tsql/Tokenizer.h"

#include <QHash>
#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <mutex>

namespace db::tsql {

namespace {

struct CacheKey {
    QString text;
    TranslateOptions options;
    const Catalog* catalog = nullptr;
    bool operator==(const CacheKey& o) const
    {
        return catalog == o.catalog && options == o.options && text == o.text;
    }
};

size_t qHash(const CacheKey& k, size_t seed = 0)
{
    return ::qHash(k.text, seed) ^ ::qHash(k.options.currentDatabase, seed) ^ ::qHash(k.options.currentSchema, seed)
         ^ (k.options.parseParameters ? 0x9e3779b9u : 0u) ^ (static_cast<size_t>(k.options.target) << 7)
         ^ ::qHash(reinterpret_cast<quintptr>(k.catalog), seed);
}

// Bounded: a program that builds texts with literal values in them would
// otherwise grow the cache without end.
constexpr int kCacheLimit = 4096;

struct Cache {
    std::mutex mutex;
    QHash<CacheKey, std::shared_ptr<const Batch>> entries;
};

// Never destroyed: catalogues of connections that outlive main() (statics)
// still remove their entries while the process exits.
Cache& cache()
{
    static Cache* c = new Cache;
    return *c;
}

// Whether `name` starts with `prefix` (lower-case ASCII), case ignored as
// QStringView::startsWith(..., Qt::CaseInsensitive) ignores it. Names are
// nearly always ASCII: they are compared here unit by unit, and handed to
// Qt's comparison only where a character beyond ASCII would be compared
// (Qt folds some of those onto ASCII letters).
bool startsWithFolded(QStringView name, const char* prefix)
{
    const qsizetype n = qsizetype(std::strlen(prefix));
    if (name.size() < n)
        return false;
    for (qsizetype k = 0; k < n; ++k) {
        char16_t u = name[k].unicode();
        if (u >= 0x80)
            return name.startsWith(QLatin1String(prefix, n), Qt::CaseInsensitive);
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        if (u != char16_t(static_cast<unsigned char>(prefix[k])))
            return false;
    }
    return true;
}

// The server's own tables (__columns, __sessions, ...), SQLite's insides
// (sqlite_schema, pragma_database_list and the other pragma tables, which
// show the server's files) and PostgreSQL's (the pg_ catalogue and
// functions, information_schema) are not T-SQL's to read or write, whoever
// asks, on either back end.
void refuseInternalTables(const TokenList& tokens)
{
    for (const Token& t : tokens.tokens()) {
        if (t.is(Token::Kind::Word)) {
            const char16_t first = t.first | 0x20;
            if (t.first != u'_' && first != u's' && first != u'p' && first != u'i')
                continue;
        } else if (!t.is(Token::Kind::Name)) {
            continue;
        }
        const QStringView name = t.is(Token::Kind::Name) ? QStringView(t.value) : QStringView(tokens.source()).mid(t.pos, t.len);
        if (name.startsWith(u"__") || startsWithFolded(name, "sqlite_") || startsWithFolded(name, "pragma_")
            || startsWithFolded(name, "pg_") || (name.size() == 18 && startsWithFolded(name, "information_schema")))
            throw serverError(ServerError::InvalidObject, {name.toString()});
    }
}

// The catalogue's batch while one is translated.
class CatalogBatch {
public:
    explicit CatalogBatch(const Catalog* catalog) : catalog_(catalog)
    {
        if (catalog_)
            catalog_->beginBatch();
    }
    ~CatalogBatch()
    {
        if (catalog_)
            catalog_->endBatch();
    }
    CatalogBatch(const CatalogBatch&) = delete;
    CatalogBatch& operator=(const CatalogBatch&) = delete;

private:
    const Catalog* catalog_;
};

// tsql_convert('int', ... at `rest`: PostgreSQL's functions have one result
// type, so a Convert to a number, a bit or a date calls its own function
// (tsql_to_int, tsql_to_float, tsql_to_bit, tsql_to_date,
// tsql_to_smalldatetime); Convert to text stays tsql_convert. Moves `at`
// past what it wrote.
bool typedConvert(QStringView rest, QString& out, qsizetype& at)
{
    static const char* const kinds[] = {"int", "float", "bit", "date", "smalldatetime"};
    for (const char* kind : kinds) {
        const QString head = QStringLiteral("('%1',").arg(QLatin1String(kind));
        if (rest.startsWith(head)) {
            out += QStringLiteral("tsql_to_%1(").arg(QLatin1String(kind));
            at += head.size();
            return true;
        }
    }
    return false;
}

// The SQLite text of a step as PostgreSQL text (see Target). The SQLite
// text is the rewriter's own: names in [brackets] or "quotes", literals in
// 'quotes', parameters as :Name, the temp schema and ifnull as bare words.
std::string postgresText(const std::string& sqlite, const QStringList& parameters)
{
    const QString in = QString::fromStdString(sqlite);
    QString out;
    out.reserve(in.size() + 16);
    const qsizetype n = in.size();
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = in[i];
        if (c == u'\'' || c == u'"') {   // a literal as it is, a quoted name in lower case
            qsizetype j = i + 1;
            while (j < n && (in[j] != c || (j + 1 < n && in[j + 1] == c)))
                j += in[j] == c ? 2 : 1;
            out += c == u'"' ? QStringView(in).mid(i, j + 1 - i).toString().toLower() : QStringView(in).mid(i, j + 1 - i).toString();
            i = j + 1;
        } else if (c == u'[') {
            const qsizetype j = in.indexOf(u']', i);
            out += u'"';
            for (const QChar d : QStringView(in).mid(i + 1, j - i - 1).toString().toLower())
                out += d == u'"' ? QStringView(u"\"\"") : QStringView(&d, 1);
            out += u'"';
            i = j + 1;
        } else if (c == u'/' && i + 1 < n && in[i + 1] == u'*') {   // a comment as it is (the marks of search forms)
            const qsizetype j = in.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = j < 0 ? n : j + 2;
            out += QStringView(in).mid(i, end - i);
            i = end;
        } else if (c == u':' && i + 1 < n && in[i + 1] == u':') {
            out += QLatin1String("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && wordChar(in[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && wordChar(in[j]))
                ++j;
            const QStringView name = QStringView(in).mid(i + 1, j - i - 1);
            qsizetype k = 0;
            while (k < parameters.size() && name.compare(parameters[k], Qt::CaseInsensitive) != 0)
                ++k;
            out += u'$' + QString::number(k + 1);
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(in[j]))
                ++j;
            const QStringView word = QStringView(in).mid(i, j - i);
            if (j < n && in[j] == u'(' && word.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0)
                out += QLatin1String("coalesce");
            else if (j < n && in[j] == u'.' && word == QLatin1String("temp"))
                out += QLatin1String("pg_temp");
            else if (word == QLatin1String("COLLATE") && out.endsWith(QLatin1String(") "))) {
                // text compared, grouped and sorted as the server's (collated()): blank-padded
                // there, so that trailing blanks count for nothing as in a text column
                out.chop(1);
                out += QLatin1String("::bpchar COLLATE");
            }
            else if (word != QLatin1String("tsql_convert") || !typedConvert(QStringView(in).mid(j), out, j))
                out += word;
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out.toStdString();
}

void toPostgres(SqlStep& step)
{
    step.sql = postgresText(step.sql, step.parameterNames);
    if (!step.sqlWithoutFinalOrder.empty())
        step.sqlWithoutFinalOrder = postgresText(step.sqlWithoutFinalOrder, step.parameterNames);
    if (!step.sqlAsGiven.empty())
        step.sqlAsGiven = postgresText(step.sqlAsGiven, step.parameterNames);
}

void toPostgres(Steps& steps)
{
    for (Step& step : steps) {
        toPostgres(step.sql);
        toPostgres(step.branch.probe);
        if (step.branch.thenSteps)
            toPostgres(*step.branch.thenSteps);
        if (step.branch.elseSteps)
            toPostgres(*step.branch.elseSteps);
    }
}

} // namespace

QString schemaForDatabase(const QString& database, const TranslateOptions& options)
{
    if (database.isEmpty() || database.compare(options.currentDatabase, Qt::CaseInsensitive) == 0
        || database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        return options.currentSchema;
    if (database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("MSDB");
    if (database.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("temp");
    return database;
}

std::shared_ptr<const Batch> translate(const QString& tsql, const Catalog* catalog, const TranslateOptions& options)
{
    CacheKey key{tsql, options, catalog};
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.entries.constFind(key);
        if (it != c.entries.constEnd())
            return it.value();
    }
    TokenList tokens(tsql, options.parseParameters);
    refuseInternalTables(tokens);
    const CatalogBatch catalogBatch(catalog);
    BatchBuilder builder(tokens, catalog, options);
    Batch built = builder.build();
    if (options.target == Target::Postgres)
        toPostgres(built.steps);
    auto batch = std::make_shared<const Batch>(std::move(built));
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.entries.size() >= kCacheLimit)
            c.entries.clear();
        c.entries.insert(std::move(key), batch);
    }
    return batch;
}

Catalog::~Catalog()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end();) {
        if (it.key().catalog == this)
            it = c.entries.erase(it);
        else
            ++it;
    }
}

namespace {
std::atomic<std::uint64_t> generation{0};
} // namespace

void clearTranslationCache()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.clear();
    ++generation;
}

std::uint64_t translationCacheGeneration()
{
    return generation.load();
}

bool isGoLine(const QString& line)
{
    // Only the line's own end is dropped: " GO" or "GO " belongs to its batch.
    const QStringView text = line.endsWith(QLatin1Char('\r')) ? QStringView(line).chopped(1) : QStringView(line);
    return text.toString().toUpper() == QLatin1String("GO");
}

QStringList splitGoBatches(const QString& script)
{
    QStringList batches;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (isGoLine(line)) {
            if (!current.trimmed().isEmpty())
                batches.append(current);
            current.clear();
            continue;
        }
        current += line;
        current += QLatin1Char('\n');
    }
    if (!current.trimmed().isEmpty())
        batches.append(current);
    return batches;
}

} // namespace db::tsql
