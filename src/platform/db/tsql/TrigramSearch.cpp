#include "platform/db/tsql/TrigramSearch.h"

#include "platform/db/Value.h"
#include "platform/db/tsql/LikePattern.h"

#include <QStringList>

#include <algorithm>
#include <bitset>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace db::tsql {

namespace {

// The characters a literal may hold for the index to find every text the
// LIKE finds: those whose case-insensitive equals (as the server's LIKE folds,
// QChar::toCaseFolded) all fold alike in the trigram tokenizer. Kelvin sign
// and k, long s and s fold alike in both; a character the LIKE takes for
// another that the tokenizer keeps apart is left out. Read once from the
// tokenizer itself, on a database of its own in memory.
class TrigramFolding {
public:
    TrigramFolding()
    {
        // A character alone in its class (no other folds with it) is found by
        // itself in both: only the members of larger classes are read.
        std::vector<char16_t> key(0x10000, 0);
        std::vector<std::uint8_t> members(0x10000, 0);
        for (char32_t u = 1; u < 0x10000; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF)
                continue;
            key[u] = QChar(char16_t(u)).toCaseFolded().unicode();
            if (members[key[u]] < 2)
                ++members[key[u]];
        }
        std::vector<char32_t> shared;
        for (char32_t u = 1; u < 0x10000; ++u)
            if (key[u] != 0 && members[key[u]] > 1)
                shared.push_back(u);
        std::vector<char32_t> tokenizerFolded(0x10000, 0);
        readTokenizerFolding(shared, tokenizerFolded);
        constexpr char32_t unset = 0xFFFFFFFF;
        std::vector<char32_t> byClass(0x10000, unset);
        std::bitset<0x10000> mixed;
        for (const char32_t u : shared) {
            const char32_t f = tokenizerFolded[u];
            if (f == 0)
                mixed.set(key[u]);   // not read from the tokenizer: not trusted
            else if (byClass[key[u]] == unset)
                byClass[key[u]] = f;
            else if (byClass[key[u]] != f)
                mixed.set(key[u]);
        }
        for (char32_t u = 1; u < 0x10000; ++u)
            if (key[u] != 0 && !mixed.test(key[u]))
                safe_.set(u);
        // what a malformed byte and a byte order mark decode to in the LIKE
        safe_.reset(0xFFFD);
        safe_.reset(0xFEFF);
    }

    bool safe(char16_t unit) const { return safe_.test(unit); }

private:
    struct Reading {
        std::vector<char32_t>* folded;
        const std::vector<char32_t>* byOffset;   // the character starting at each byte
    };

    // The first character of a token (the tokenizer writes well-formed UTF-8).
    static char32_t firstCodePoint(const char* utf8, int bytes)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(utf8);
        if (bytes < 1)
            return 0;
        if (b[0] < 0x80)
            return b[0];
        if ((b[0] & 0xE0) == 0xC0 && bytes >= 2)
            return char32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
        if ((b[0] & 0xF0) == 0xE0 && bytes >= 3)
            return char32_t(b[0] & 0x0F) << 12 | char32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
        if ((b[0] & 0xF8) == 0xF0 && bytes >= 4)
            return char32_t(b[0] & 0x07) << 18 | char32_t(b[1] & 0x3F) << 12 | char32_t(b[2] & 0x3F) << 6 | (b[3] & 0x3F);
        return 0;
    }

    // How the trigram tokenizer folds each of `characters`: the first
    // character of the trigram it gives at each one's place in a text of them all.
    static void readTokenizerFolding(const std::vector<char32_t>& characters, std::vector<char32_t>& folded)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        fts5_api* api = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        void* userData = nullptr;
        fts5_tokenizer tokenizer{};
        Fts5Tokenizer* instance = nullptr;
        const char* arguments[] = {"case_sensitive", "0"};
        if (api && api->iVersion >= 2 && api->xFindTokenizer(api, "trigram", &userData, &tokenizer) == SQLITE_OK
            && tokenizer.xCreate(userData, arguments, 2, &instance) == SQLITE_OK) {
            // Each character once, two more after the last for its trigram.
            QByteArray text;
            std::vector<char32_t> byOffset;
            text.reserve(qsizetype(characters.size() * 3 + 2));
            byOffset.reserve(characters.size() * 3 + 2);
            for (const char32_t u : characters) {
                char c[3];
                int n = 0;
                if (u < 0x80) {
                    c[n++] = char(u);
                } else if (u < 0x800) {
                    c[n++] = char(0xC0 | (u >> 6));
                    c[n++] = char(0x80 | (u & 0x3F));
                } else {
                    c[n++] = char(0xE0 | (u >> 12));
                    c[n++] = char(0x80 | ((u >> 6) & 0x3F));
                    c[n++] = char(0x80 | (u & 0x3F));
                }
                byOffset.insert(byOffset.end(), std::size_t(n), u);
                text.append(c, n);
            }
            text += "..";
            byOffset.insert(byOffset.end(), 2, 0);
            Reading reading{&folded, &byOffset};
            tokenizer.xTokenize(instance, &reading, FTS5_TOKENIZE_DOCUMENT, text.constData(), int(text.size()),
                                [](void* ctx, int, const char* token, int bytes, int start, int) {
                                    auto* r = static_cast<Reading*>(ctx);
                                    if (start >= 0 && std::size_t(start) < r->byOffset->size())
                                        if (const char32_t u = (*r->byOffset)[std::size_t(start)]; u != 0)
                                            (*r->folded)[u] = firstCodePoint(token, bytes);
                                    return SQLITE_OK;
                                });
            tokenizer.xDelete(instance);
        }
        sqlite3_close(db);
    }

    std::bitset<0x10000> safe_;
};

const TrigramFolding& trigramFolding()
{
    static const std::unique_ptr<TrigramFolding> table = std::make_unique<TrigramFolding>();
    return *table;
}

const char kSearch[] = "/*search:";
const char kPlain[] = "/*plain*/";
const char kEnd[] = "/*end*/";

} // namespace

void prepareTrigramFolding()
{
    trigramFolding();
}

std::optional<QString> trigramPhrase(const QString& pattern)
{
    // Cheap refusals first: the fold table is read only for patterns that may use it.
    if (pattern.size() < 5 || pattern.front() != QLatin1Char('%') || pattern.back() != QLatin1Char('%'))
        return std::nullopt;
    const std::optional<QString> literal = LikePattern(pattern, QChar()).containsLiteral();
    if (!literal)
        return std::nullopt;
    int characters = 0;
    for (qsizetype i = 0; i < literal->size(); ++i) {
        const QChar c = literal->at(i);
        if (c.isHighSurrogate() && i + 1 < literal->size() && literal->at(i + 1).isLowSurrogate()) {
            ++i;   // found by itself only, in both
        } else if (c.isSurrogate() || !trigramFolding().safe(c.unicode())) {
            return std::nullopt;
        }
        ++characters;
    }
    if (characters < 3)
        return std::nullopt;
    QString phrase = *literal;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

std::optional<QString> trigramPhrase(const Value& value)
{
    if (value.type() != Value::Type::Text)
        return std::nullopt;
    return trigramPhrase(value.toString());
}

QString searchCondition(const QString& column, const QString& parameter, const QString& rowid, const QString& index,
                        const QString& indexColumn)
{
    const QString plain = column + QStringLiteral(" LIKE :") + parameter;
    return QLatin1String(kSearch) + parameter + QStringLiteral("*/(") + rowid + QStringLiteral(" IN (SELECT rowid FROM ")
         + index + QStringLiteral(" WHERE ") + indexColumn + QStringLiteral(" MATCH tsql_search(:") + parameter
         + QStringLiteral(")) AND ") + plain + QLatin1Char(')') + QLatin1String(kPlain) + plain + QLatin1String(kEnd);
}

std::optional<QString> trigramQuery(const std::vector<ColumnPattern>& searched)
{
    // phrases in the order first met, each with the columns searched for it
    std::vector<std::pair<QString, QStringList>> phrases;
    for (const ColumnPattern& s : searched) {
        std::optional<QString> phrase = trigramPhrase(s.pattern);
        if (!phrase)
            return std::nullopt;
        QString column = s.column;
        column.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        column = QLatin1Char('"') + column + QLatin1Char('"');
        auto same = std::find_if(phrases.begin(), phrases.end(), [&](const auto& p) { return p.first == *phrase; });
        if (same == phrases.end())
            phrases.push_back({std::move(*phrase), {column}});
        else if (!same->second.contains(column))
            same->second << column;
    }
    QStringList parts;
    for (const auto& [phrase, columns] : phrases)
        parts << QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QStringLiteral("}: ") + phrase;
    return parts.join(QStringLiteral(" OR "));
}

QString searchCondition(const std::vector<SearchTerm>& terms, const QString& rowid, const QString& index,
                        const QString& indexTable)
{
    QStringList parameters, likes, arguments;
    for (const SearchTerm& t : terms) {
        parameters << t.parameter;
        likes << t.column + QStringLiteral(" LIKE :") + t.parameter;
        QString column = t.indexColumn;
        column.replace(QLatin1Char('\''), QStringLiteral("''"));
        arguments << QLatin1Char('\'') + column + QStringLiteral("',:") + t.parameter;
    }
    const QString plain = QLatin1Char('(') + likes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return QLatin1String(kSearch) + parameters.join(QLatin1Char(',')) + QStringLiteral("*/(") + rowid
         + QStringLiteral(" IN (SELECT rowid FROM ") + index + QStringLiteral(" WHERE ") + indexTable
         + QStringLiteral(" MATCH tsql_search(") + arguments.join(QLatin1Char(',')) + QStringLiteral(")) AND ") + plain
         + QLatin1Char(')') + QLatin1String(kPlain) + plain + QLatin1String(kEnd);
}

QString postgresSearchCondition(const std::vector<SearchTerm>& terms)
{
    QStringList parameters, indexed, plain;
    for (const SearchTerm& t : terms) {
        parameters << t.parameter;
        const QString text = t.column + QStringLiteral("::text COLLATE \"default\"");
        // T-SQL's classes ([%] for a typed %) are any character here, no
        // escape character: rows the pattern may match, which the plain form checks
        indexed << QStringLiteral("lower(%1) LIKE regexp_replace(lower(:%2), '\\[[^]]*\\]', '_', 'g') ESCAPE ''")
                       .arg(text, t.parameter);
        plain << QStringLiteral("tsql_like(%1, :%2)").arg(text, t.parameter);
    }
    const QString plainForm = QLatin1Char('(') + plain.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return QLatin1String(kSearch) + parameters.join(QLatin1Char(',')) + QStringLiteral("*/((") + indexed.join(QStringLiteral(" OR "))
         + QStringLiteral(") AND ") + plainForm + QLatin1Char(')') + QLatin1String(kPlain) + plainForm + QLatin1String(kEnd);
}

bool hasSearchForms(const std::string& sql)
{
    return sql.find(kSearch) != std::string::npos;
}

std::string chooseSearchForms(const std::string& sql, const std::function<bool(const QString& parameter)>& indexed)
{
    // The marks stand outside literals and quoted names; a literal may hold
    // the same characters.
    std::string out;
    out.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            std::size_t j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < n && sql[j + 1] == close) { ++j; continue; }
                    break;
                }
            }
            j = std::min(j + 1, n);
            out.append(sql, i, j - i);
            i = j;
            continue;
        }
        if (c == '/' && sql.compare(i, sizeof kSearch - 1, kSearch) == 0) {
            const std::size_t nameAt = i + sizeof kSearch - 1;
            const std::size_t nameEnd = sql.find("*/", nameAt);
            const std::size_t plainAt = nameEnd == std::string::npos ? nameEnd : sql.find(kPlain, nameEnd);
            const std::size_t endAt = plainAt == std::string::npos ? plainAt : sql.find(kEnd, plainAt);
            if (endAt != std::string::npos) {
                const QString parameters = QString::fromUtf8(sql.data() + nameAt, qsizetype(nameEnd - nameAt));
                const QStringList names = parameters.split(QLatin1Char(','));
                if (std::all_of(names.begin(), names.end(), indexed))
                    out.append(sql, nameEnd + 2, plainAt - (nameEnd + 2));
                else
                    out.append(sql, plainAt + sizeof kPlain - 1, endAt - (plainAt + sizeof kPlain - 1));
                i = endAt + sizeof kEnd - 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace db::tsql
