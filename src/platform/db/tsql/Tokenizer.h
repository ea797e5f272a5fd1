#pragma once
// T-SQL lexical rules: 'text' with doubled quotes and N'text', [name] and
// "name", #temp names, numbers, :Name parameters (outside literals), @vars,
// -- and /* */ comments, and glued forms such as Select*From or )As.

#include <QString>
#include <QStringView>
#include <vector>

namespace db::tsql {

struct Token {
    enum class Kind : std::uint8_t { Word, Name, String, Number, Parameter, Variable, Op };
    Kind kind = Kind::Op;
    std::uint8_t flags = 0; // Word: the keyword classes below it belongs to
    char16_t first = 0;     // the first character, for quick checks
    int pos = 0;            // offset in the source text
    int len = 0;
    QString value;          // Name: the name unquoted; String: the text unquoted; else empty

    enum Flag : std::uint8_t {
        ExpressionKeyword = 1, // operators and parts of expressions (AND, IS, WHEN, NULL, ...)
        ClauseKeyword = 2,     // words that end an expression or a table factor (FROM, JOIN, ...)
        StatementWord = 4,     // words that start a statement (SELECT, IF, EXEC, ...)
        CaseOrEnd = 8,         // CASE and END, which nest
    };

    bool is(Kind k) const { return kind == k; }
};

class TokenList {
public:
    TokenList(const QString& source, bool parseParameters); // throws db::Error on an unclosed literal
    const QString& source() const { return source_; }
    const std::vector<Token>& tokens() const { return tokens_; }
    int size() const { return static_cast<int>(tokens_.size()); }
    const Token& operator[](int i) const { return tokens_[static_cast<std::size_t>(i)]; }

    QStringView text(int i) const
    {
        if (i < 0 || i >= size())
            return {};
        const Token& t = tokens_[static_cast<std::size_t>(i)];
        return QStringView(source_.constData() + t.pos, t.len);   // a token lies inside the source
    }
    // Word token i equals the keyword (given in lower case; compared case-insensitively).
    bool isWord(int i, const char* keyword) const
    {
        if (i < 0 || i >= size())
            return false;
        const Token& t = tokens_[static_cast<std::size_t>(i)];
        if (t.kind != Token::Kind::Word || (t.first | 0x20) != static_cast<unsigned char>(keyword[0]))
            return false;
        return wordIs(t, keyword);
    }
    bool isOp(int i, const char* op) const
    {
        if (i < 0 || i >= size())
            return false;
        const Token& t = tokens_[static_cast<std::size_t>(i)];
        if (t.kind != Token::Kind::Op || t.first != static_cast<unsigned char>(op[0]))
            return false;
        if (op[1] == '\0')
            return t.len == 1;
        return opFollows(t, op);
    }
    bool has(int i, Token::Flag flag) const
    {
        return i >= 0 && i < size() && (tokens_[static_cast<std::size_t>(i)].flags & flag) != 0;
    }
    // Source text between tokens [from, to), as written.
    QString sourceText(int from, int to) const;

private:
    // The rest of a two-character operator token equals op (its first character matched).
    bool opFollows(const Token& t, const char* op) const;
    // The word token spells the keyword, case ignored.
    bool wordIs(const Token& t, const char* keyword) const;

    QString source_;
    std::vector<Token> tokens_;
};

} // namespace db::tsql
