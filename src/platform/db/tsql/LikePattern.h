#pragma once
// A LIKE pattern with SQL Server's rules under a case-insensitive collation:
// % and _, [abc], [a-z] and [^...] classes, an optional escape character,
// letters compared case-insensitively (beyond ASCII too).

#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

namespace db::tsql {

class LikePattern {
public:
    LikePattern(const QString& pattern, QChar escape);
    bool matches(QStringView text) const;

private:
    struct Element {
        enum class Kind : std::uint8_t { Any, One, Char, Set } kind;
        QChar c;                               // Char: folded
        bool negate = false;                   // Set
        std::vector<std::pair<QChar, QChar>> ranges; // Set: folded ranges
    };
    bool matchOne(const Element& e, QChar c) const;
    std::vector<Element> elements_;
};

} // namespace db::tsql
