/*
 * Cuts T-SQL source into tokens in one pass from left to right, dropping blanks and comments. The
 * TokenList constructor looks at the first character or two, picks the reader for that kind of
 * token and resumes at the index the reader returns. A token records its position and length in
 * source_, and quoted tokens and parameters also get their text in value, so the lookups at the
 * end compare against source_ itself. Bare words are also looked up in a keyword table built once,
 * which gives them their class flags. A literal, quoted name or block comment left open throws a
 * syntax Error out of the constructor, so no partial list results.
 */
#include "platform/db/tsql/Tokenizer.h"

#include "platform/db/Connection.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace db::tsql {

namespace {

// Identifier characters of the ASCII range: 1 may start a name, 2 may continue one.
constexpr std::array<std::uint8_t, 128> kAsciiIdent = [] {
    std::array<std::uint8_t, 128> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = table[static_cast<std::size_t>(c - 32)] = 3;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = 2;
    table['_'] = table['#'] = 3;
    // These continue a name but cannot start one: a@b is one word, while @b falls through to the
    // variable branch of the constructor.
    table['$'] = table['@'] = 2;
    return table;
}();

inline bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (kAsciiIdent[u] & 1) != 0;
    // Blanks and digits beyond ASCII also pass here; the constructor has dealt with both before it
    // asks.
    return true;   // every character beyond ASCII may start a name
}

inline bool isIdentPart(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (kAsciiIdent[u] & 2) != 0;
    return !c.isSpace();   // letters, digits and any other character beyond ASCII but blanks
}

struct Keyword {
    const char* word;
    std::uint8_t flags;
};

// The keywords by their first letter (lower case) and length, with the classes each belongs to.
constexpr int kLongestKeyword = 10;
using KeywordTable = std::array<std::array<std::vector<Keyword>, kLongestKeyword + 1>, 26>;

KeywordTable makeKeywordTable()
{
    std::vector<std::pair<std::string_view, std::uint8_t>> words;
    auto add = [&](std::initializer_list<std::string_view> list, std::uint8_t flag) {
        for (const std::string_view w : list) {
            // A word in several lists gets one entry with the flags joined: "end" is an expression
            // keyword, a CaseOrEnd and a statement word at once.
            auto it = std::find_if(words.begin(), words.end(), [&](const auto& p) { return p.first == w; });
            if (it == words.end())
                words.emplace_back(w, flag);
            else
                it->second |= flag;
        }
    };
    add({"and", "or", "not", "is", "like", "in", "between", "exists", "escape", "asc", "desc",
         "distinct", "all", "any", "some", "when", "then", "else", "end", "as", "on", "null",
         "true", "false"}, Token::ExpressionKeyword);
    add({"select", "from", "where", "group", "order", "having", "union", "except", "intersect",
         "into", "on", "join", "inner", "left", "right", "full", "cross", "outer", "set",
         "values", "for", "option", "with", "compute", "by", "apply"}, Token::ClauseKeyword);
    add({"case", "end"}, Token::CaseOrEnd);
    add({"select", "insert", "update", "delete", "drop", "create", "alter", "if", "else", "begin",
         "end", "set", "use", "exec", "execute", "backup", "restore", "kill", "truncate",
         "declare", "while", "print", "raiserror", "return", "goto", "commit", "rollback",
         "save", "grant", "revoke", "deny", "fetch", "open", "close", "deallocate", "waitfor",
         "break", "continue"}, Token::StatementWord);
    KeywordTable table;
    // The first letter and the length are used as indexes unchecked, so a listed word must start
    // with a lower case letter and have at most kLongestKeyword characters; raise that constant
    // before adding a longer one. The stored pointers outlive the local list because they point
    // into string literals.
    for (const auto& [w, flags] : words)
        table[static_cast<std::size_t>(w[0] - 'a')][w.size()].push_back({w.data(), flags});
    return table;
}

// Returns 0 for a word that is no keyword. The word must have at least one character, as s[0] is
// read at once.
std::uint8_t keywordFlags(const QChar* s, int n)
{
    static const KeywordTable table = makeKeywordTable();
    // Setting bit 0x20 turns A-Z into a-z; '_' becomes 0x7F and '#' stays 0x23, so both fall
    // outside the range tested next, as does anything beyond ASCII.
    const ushort first = s[0].unicode() | 0x20;
    if (first < 'a' || first > 'z' || n > kLongestKeyword)
        return 0;
    for (const Keyword& k : table[static_cast<std::size_t>(first - 'a')][static_cast<std::size_t>(n)]) {
        // The bucket already settles the first letter and the length, so comparing starts at 1 and
        // cannot run past the end of k.word.
        int i = 1;
        for (; i < n; ++i) {
            ushort u = s[i].unicode();
            if (u >= 'A' && u <= 'Z')
                u += 32;
            if (u != static_cast<unsigned char>(k.word[i]))
                break;
        }
        if (i == n)
            return k.flags;
    }
    return 0;
}

[[noreturn]] void unclosed(const QString& src, int pos, const char* what)
{
    // The message quotes up to 30 characters from the opening mark, not from the place where the
    // source ran out.
    throw Error(ErrorCode::Syntax,
                QStringLiteral("Unclosed %1 at: %2").arg(QLatin1String(what), src.mid(pos, 30)));
}

} // namespace

namespace {

// Each reader takes the token starting at s[i], fills t and returns where the next one may start.

// The text from s[j] up to the closing mark, a doubled mark standing for one;
// returns where the next token may start. The text is copied in runs, and
// stays null when empty.
int readQuoted(const QString& src, const QChar* s, int n, int start, int j, QChar close, const char* what, QString& value)
{
    int run = j;
    for (;; ++j) {
        if (j >= n) unclosed(src, start, what);
        if (s[j] != close)
            continue;
        if (j + 1 < n && s[j + 1] == close) {
            value.append(s + run, j + 1 - run);   // the run with one of the two marks
            // Steps over the second mark and starts the next run after it. For 'it''s' the first
            // run adds it' and the second adds s, giving it's.
            run = ++j + 1;
            continue;
        }
        if (j > run)
            value.append(s + run, j - run);
        return j + 1;
    }
}

// 'text' or N'text', doubled quotes standing for one.
int readString(const QString& src, const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::String;
    // The text begins after the quote, or after both N and the quote.
    const int j = s[i] == QLatin1Char('\'') ? i + 1 : i + 2;
    return readQuoted(src, s, n, i, j, QLatin1Char('\''), "quotation mark", t.value);
}

// [name] or "name", a doubled closing mark standing for one.
int readName(const QString& src, const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Name;
    const bool bracket = s[i] == QLatin1Char('[');
    return readQuoted(src, s, n, i, i + 1, bracket ? QLatin1Char(']') : QLatin1Char('"'),
                      bracket ? "bracket" : "double quotation mark", t.value);
}

// 12, 1.5, .5, 1e3, 1.5E-2, 0x1F
int readNumber(const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Number;
    int j = i;
    if (s[i] == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        // Hex digits are optional here: 0x alone is a number token of two characters.
        j += 2;
        while (j < n && (s[j].isDigit() || (s[j].toLower() >= QLatin1Char('a') && s[j].toLower() <= QLatin1Char('f')))) ++j;
        return j;
    }
    while (j < n && s[j].isDigit()) ++j;
    if (j < n && s[j] == QLatin1Char('.')) { ++j; while (j < n && s[j].isDigit()) ++j; }
    if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        // The exponent is taken only once a digit is seen, so 1e+x gives the number 1, then the
        // word e, the operator + and the word x.
        if (k < n && s[k].isDigit()) { j = k; while (j < n && s[j].isDigit()) ++j; }
    }
    return j;
}

// One- or two-character operators (<=, <>, !=, !<, !>, ||, *=, =*, ::).
int readOperator(const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Op;
    if (i + 1 >= n)
        return i + 1;
    const ushort v = s[i + 1].unicode();
    bool pair = false;
    switch (s[i].unicode()) {
    case '<': pair = v == '=' || v == '>'; break;
    case '>': pair = v == '='; break;
    case '!': pair = v == '=' || v == '<' || v == '>'; break;
    case '|': pair = v == '|'; break;
    case '*': pair = v == '='; break;
    case '=': pair = v == '*'; break;
    case ':': pair = v == ':'; break;
    default: break;
    }
    // Any character no other branch claims, such as a bracket, a comma or a lone colon, becomes an
    // operator of length one.
    return pair ? i + 2 : i + 1;
}

// Skips a -- or /* */ comment (these nest) starting at s[i]; returns i when there is none.
int skipComment(const QString& src, const QChar* s, int n, int i)
{
    if (s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        while (i < n && s[i] != QLatin1Char('\n')) ++i;
        // The line break is left for the caller, which skips it as a blank. Running into the end
        // of the source is fine here, unlike for a block comment.
        return i;
    }
    if (!(s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')))
        return i;
    const int start = i;
    int depth = 1;
    i += 2;
    while (i < n && depth > 0) {
        if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) { ++depth; i += 2; }
        else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) { --depth; i += 2; }
        else ++i;
    }
    if (depth > 0) unclosed(src, start, "comment");
    return i;
}

} // namespace

TokenList::TokenList(const QString& source, bool parseParameters) : source_(source)
{
    const QChar* s = source_.constData();
    const int n = source_.size();
    // An estimate, not a bound: a source such as (((( yields one token per character and the list
    // grows.
    tokens_.reserve(static_cast<std::size_t>(n / 2 + 8));
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const ushort u = c.unicode();
        if (c.isSpace()) { ++i; continue; }
        // Comments must be tried before operators, or -- would come out as two minus signs.
        if (const int after = skipComment(source_, s, n, i); after != i) { i = after; continue; }
        Token& t = tokens_.emplace_back();
        t.pos = i;
        t.first = u;
        int j;
        if (u == '\'' || ((u == 'N' || u == 'n') && i + 1 < n && s[i + 1] == QLatin1Char('\''))) {
            // Tested before words, since N would otherwise be read as a name followed by a
            // separate string.
            j = readString(source_, s, n, i, t);
        } else if (u == '[' || u == '"') {
            j = readName(source_, s, n, i, t);
        } else if (c.isDigit() || (u == '.' && i + 1 < n && s[i + 1].isDigit())) {
            j = readNumber(s, n, i, t);
        } else if (isIdentStart(c)) {
            t.kind = Token::Kind::Word;
            j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
            // Only bare words are looked up, so [select] stays a Name and is not flagged as the
            // keyword.
            t.flags = keywordFlags(s + i, j - i);
        } else if (u == '@') {
            t.kind = Token::Kind::Variable;
            // As @ may continue a name, @@rowcount is a single variable token.
            j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
        } else if (u == ':' && parseParameters && i + 1 < n && (isIdentPart(s[i + 1]) && s[i + 1] != QLatin1Char('#'))) {
            // A colon followed by another colon does not get here, because ':' is no name
            // character: a::b gives a, the operator :: and b. The name ends before an @, so :a@b
            // is the parameter a and then the variable @b.
            t.kind = Token::Kind::Parameter;
            j = i + 1;
            while (j < n && isIdentPart(s[j]) && s[j] != QLatin1Char('@')) ++j;
            t.value = source_.mid(i + 1, j - i - 1);
        } else {
            j = readOperator(s, n, i, t);
        }
        // The length covers marks and prefix: N'it''s' has length 8 while its value is it's. Each
        // branch leaves j beyond i, which is what ends the loop.
        t.len = j - i;
        i = j;
    }
}

// Compares without regard to ASCII case; the keyword must be given in lower case, as only the
// source side is folded.
bool TokenList::wordIs(const Token& t, const char* keyword) const
{
    const QChar* s = source_.constData() + t.pos;
    int k = 0;
    for (; k < t.len; ++k) {
        ushort u = s[k].unicode();
        if (u >= 'A' && u <= 'Z')
            u += 32;
        // The check for the keyword's end comes first, so "selected" against "select" stops at the
        // terminator instead of reading past it.
        if (keyword[k] == '\0' || u != static_cast<unsigned char>(keyword[k]))
            return false;
    }
    return keyword[k] == '\0';
}

bool TokenList::opFollows(const Token& t, const char* op) const
{
    const QChar* s = source_.constData() + t.pos;
    for (int k = 0; k < t.len; ++k)
        if (s[k].unicode() != static_cast<unsigned char>(op[k]))
            return false;
    // Refuses a token that is only the beginning of op, such as < when <= is asked for.
    return op[t.len] == '\0';
}

QString TokenList::sourceText(int from, int to) const
{
    if (from >= to || from < 0 || to > size())
        return {};
    const int start = tokens_[static_cast<std::size_t>(from)].pos;
    const Token& last = tokens_[static_cast<std::size_t>(to - 1)];
    return source_.mid(start, last.pos + last.len - start);
}

} // namespace db::tsql
