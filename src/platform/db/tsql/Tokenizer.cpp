#include "platform/db/tsql/Tokenizer.h"

#include "platform/db/Connection.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace db::tsql {

namespace {

bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '#';
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c.unicode() > 0x7f;
}

bool isIdentPart(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '#'
            || u == '$' || u == '@';
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('$')
        || c == QLatin1Char('@') || (c.unicode() > 0x7f && !c.isSpace());
}

std::uint8_t keywordFlags(const QChar* s, int n)
{
    static const std::unordered_map<std::string, std::uint8_t> words = [] {
        std::unordered_map<std::string, std::uint8_t> m;
        for (const char* w : {"and", "or", "not", "is", "like", "in", "between", "exists", "escape", "asc", "desc",
                              "distinct", "all", "any", "some", "when", "then", "else", "end", "as", "on", "null",
                              "true", "false"})
            m[w] |= Token::ExpressionKeyword;
        for (const char* w : {"select", "from", "where", "group", "order", "having", "union", "except", "intersect",
                              "into", "on", "join", "inner", "left", "right", "full", "cross", "outer", "set",
                              "values", "for", "option", "with", "compute", "by", "apply"})
            m[w] |= Token::ClauseKeyword;
        m["case"] |= Token::CaseOrEnd;
        m["end"] |= Token::CaseOrEnd;
        for (const char* w : {"select", "insert", "update", "delete", "drop", "create", "alter", "if", "else", "begin",
                              "end", "set", "use", "exec", "execute", "backup", "restore", "kill", "truncate",
                              "declare", "while", "print", "raiserror", "return", "goto", "commit", "rollback",
                              "save", "grant", "revoke", "deny", "fetch", "open", "close", "deallocate", "waitfor",
                              "break", "continue"})
            m[w] |= Token::StatementWord;
        return m;
    }();
    if (n > 12)
        return 0;
    char buf[13];
    for (int i = 0; i < n; ++i) {
        const ushort u = s[i].unicode();
        if (u > 0x7f)
            return 0;
        buf[i] = static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    const auto it = words.find(std::string(buf, static_cast<std::size_t>(n)));
    return it == words.end() ? 0 : it->second;
}

[[noreturn]] void unclosed(const QString& src, int pos, const char* what)
{
    throw Error(ErrorCode::Syntax,
                QStringLiteral("Unclosed %1 at: %2").arg(QLatin1String(what), src.mid(pos, 30)));
}

} // namespace

namespace {

// Each reader takes the token starting at s[i], fills t and returns where the next one may start.

// 'text' or N'text', doubled quotes standing for one.
int readString(const QString& src, const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::String;
    int j = s[i] == QLatin1Char('\'') ? i + 1 : i + 2;
    QString v;
    for (;;) {
        if (j >= n) unclosed(src, i, "quotation mark");
        if (s[j] == QLatin1Char('\'')) {
            if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { v += QLatin1Char('\''); j += 2; continue; }
            ++j;
            break;
        }
        v += s[j++];
    }
    t.value = v;
    return j;
}

// [name] or "name", a doubled closing mark standing for one.
int readName(const QString& src, const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Name;
    const QChar close = s[i] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
    int j = i + 1;
    QString v;
    for (;;) {
        if (j >= n) unclosed(src, i, s[i] == QLatin1Char('[') ? "bracket" : "double quotation mark");
        if (s[j] == close) {
            if (j + 1 < n && s[j + 1] == close) { v += close; j += 2; continue; }
            ++j;
            break;
        }
        v += s[j++];
    }
    t.value = v;
    return j;
}

// 12, 1.5, .5, 1e3, 1.5E-2, 0x1F
int readNumber(const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Number;
    int j = i;
    if (s[i] == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        j += 2;
        while (j < n && (s[j].isDigit() || (s[j].toLower() >= QLatin1Char('a') && s[j].toLower() <= QLatin1Char('f')))) ++j;
        return j;
    }
    while (j < n && s[j].isDigit()) ++j;
    if (j < n && s[j] == QLatin1Char('.')) { ++j; while (j < n && s[j].isDigit()) ++j; }
    if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        if (k < n && s[k].isDigit()) { j = k; while (j < n && s[j].isDigit()) ++j; }
    }
    return j;
}

// One- or two-character operators (<=, <>, !=, !<, !>, ||, *=, =*, ::).
int readOperator(const QChar* s, int n, int i, Token& t)
{
    t.kind = Token::Kind::Op;
    if (i + 1 < n) {
        const ushort u = s[i].unicode(), v = s[i + 1].unicode();
        if ((u == '<' && (v == '=' || v == '>')) || (u == '>' && v == '=') || (u == '!' && (v == '=' || v == '<' || v == '>'))
            || (u == '|' && v == '|') || (u == '*' && v == '=') || (u == '=' && v == '*') || (u == ':' && v == ':'))
            return i + 2;
    }
    return i + 1;
}

// Skips a -- or /* */ comment (these nest) starting at s[i]; returns i when there is none.
int skipComment(const QString& src, const QChar* s, int n, int i)
{
    if (s[i] == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
        while (i < n && s[i] != QLatin1Char('\n')) ++i;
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
    tokens_.reserve(static_cast<std::size_t>(n / 4 + 4));
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const ushort u = c.unicode();
        if (c.isSpace()) { ++i; continue; }
        if (const int after = skipComment(source_, s, n, i); after != i) { i = after; continue; }
        Token t;
        t.pos = i;
        int j;
        if (u == '\'' || ((u == 'N' || u == 'n') && i + 1 < n && s[i + 1] == QLatin1Char('\''))) {
            j = readString(source_, s, n, i, t);
        } else if (u == '[' || u == '"') {
            j = readName(source_, s, n, i, t);
        } else if (c.isDigit() || (u == '.' && i + 1 < n && s[i + 1].isDigit())) {
            j = readNumber(s, n, i, t);
        } else if (isIdentStart(c)) {
            t.kind = Token::Kind::Word;
            j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
            t.flags = keywordFlags(s + i, j - i);
        } else if (u == '@') {
            t.kind = Token::Kind::Variable;
            j = i + 1;
            while (j < n && isIdentPart(s[j])) ++j;
        } else if (u == ':' && parseParameters && i + 1 < n && (isIdentPart(s[i + 1]) && s[i + 1] != QLatin1Char('#'))) {
            t.kind = Token::Kind::Parameter;
            j = i + 1;
            while (j < n && isIdentPart(s[j]) && s[j] != QLatin1Char('@')) ++j;
            t.value = source_.mid(i + 1, j - i - 1);
        } else {
            j = readOperator(s, n, i, t);
        }
        t.len = j - i;
        i = j;
        tokens_.push_back(std::move(t));
    }
}

QStringView TokenList::text(int i) const
{
    if (i < 0 || i >= size())
        return {};
    const Token& t = tokens_[static_cast<std::size_t>(i)];
    return QStringView(source_).mid(t.pos, t.len);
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
