#pragma once
// A LIKE pattern with SQL Server's rules under a case-insensitive collation:
// % and _, [abc], [a-z] and [^...] classes, an optional escape character,
// letters compared case-insensitively (beyond ASCII too).

#include <QChar>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace db::tsql {

class LikePattern {
public:
    LikePattern(const QString& pattern, QChar escape);
    bool matches(QStringView text) const;
    // The same for text in UTF-8 (as SQLite hands it over), as
    // QString::fromUtf8 decodes it; a literal pattern compares the bytes.
    bool matchesUtf8(const char* text, qsizetype bytes) const;
    // The text a contains pattern ('%text%': % on both sides, between them
    // characters each matched by itself, [_] and [%] included) looks for,
    // case-folded; none for any other pattern.
    std::optional<QString> containsLiteral() const;

private:
    struct Element {
        enum class Kind : std::uint8_t { Any, One, Char, Set } kind;
        QChar c;                               // Char: folded
        bool negate = false;                   // Set
        std::vector<std::pair<QChar, QChar>> ranges; // Set: folded ranges
    };
    bool matchOne(const Element& e, QChar c) const;
    std::vector<Element> elements_;
    // A pattern that is a literal text after a % (contains) or before one
    // (starts with), whose every character is matched by itself and, for an
    // ASCII letter, its capital only: matched on the UTF-8 bytes, ASCII
    // letters compared without case. None: the elements match.
    enum class Literal : std::uint8_t { None, Contains, StartsWith } literal_ = Literal::None;
    QByteArray literalUtf8_;
    bool checkLookalikes_ = false;   // the literal holds k or s: bytes only for a text without K or ſ

};

} // namespace db::tsql
