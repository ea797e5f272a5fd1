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
    int pos = 0;            // offset in the source text
    int len = 0;
    QString value;          // Name: the name unquoted; String: the text unquoted; else empty

    bool is(Kind k) const { return kind == k; }
};

class TokenList {
public:
    TokenList(const QString& source, bool parseParameters); // throws db::Error on an unclosed literal
    const QString& source() const { return source_; }
    const std::vector<Token>& tokens() const { return tokens_; }
    int size() const { return static_cast<int>(tokens_.size()); }
    const Token& operator[](int i) const { return tokens_[static_cast<std::size_t>(i)]; }

    QStringView text(int i) const;
    // Word token i equals the keyword (ASCII, case-insensitive).
    bool isWord(int i, const char* keyword) const;
    bool isOp(int i, const char* op) const;
    // Source text between tokens [from, to), as written.
    QString sourceText(int from, int to) const;

private:
    QString source_;
    std::vector<Token> tokens_;
};

} // namespace db::tsql
