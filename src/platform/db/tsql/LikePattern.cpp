#include "platform/db/tsql/LikePattern.h"

#include <bitset>
#include <cstring>
#include <memory>
#include <vector>

namespace db::tsql {

namespace {

// Case folding of every UTF-16 unit, as QChar::toCaseFolded folds it, in a
// table; and what byte comparison needs to know of it.
struct Folding {
    char16_t folded[0x10000];
    // The units another unit folds to, ASCII capitals to their small letters
    // excepted: a literal holding one cannot be found by comparing bytes.
    std::bitset<0x10000> foldedFromOthers;
    // The ASCII letters another unit beyond ASCII folds to (KELVIN SIGN to k,
    // LONG S to s), and those units in UTF-8: a literal holding such a letter
    // is found by bytes in a text without them.
    std::bitset<0x80> asciiWithLookalikes;
    std::vector<QByteArray> lookalikes;
    std::bitset<0x100> lookalikeFirstBytes;

    Folding()
    {
        for (char32_t u = 0; u < 0x10000; ++u) {
            const char16_t f = QChar(char16_t(u)).toCaseFolded().unicode();
            folded[u] = f;
            if (f == u || (u >= 'A' && u <= 'Z'))
                continue;
            if (f < 0x80) {
                asciiWithLookalikes.set(f);
                lookalikes.push_back(QString(QChar(char16_t(u))).toUtf8());
                lookalikeFirstBytes.set(static_cast<unsigned char>(lookalikes.back().front()));
            } else {
                foldedFromOthers.set(f);
            }
        }
        // what a malformed byte and a byte order mark decode to
        foldedFromOthers.set(0xFFFD);
        foldedFromOthers.set(0xFEFF);
    }
};

const Folding& folding()
{
    static const std::unique_ptr<Folding> tables = std::make_unique<Folding>();
    return *tables;
}

inline char16_t folded(QChar c)
{
    return folding().folded[c.unicode()];
}

inline unsigned char asciiFolded(unsigned char b)
{
    return b >= 'A' && b <= 'Z' ? b + 32 : b;
}

// Whether `literal` (small ASCII letters) is in `text` at `at`.
inline bool literalAt(const unsigned char* text, const QByteArray& literal, qsizetype at)
{
    const auto* l = reinterpret_cast<const unsigned char*>(literal.constData());
    for (qsizetype i = 0; i < literal.size(); ++i)
        if (asciiFolded(text[at + i]) != l[i])
            return false;
    return true;
}

} // namespace

LikePattern::LikePattern(const QString& p, QChar escape)
{
    const int n = p.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = p.at(i);
        if (!escape.isNull() && c == escape && i + 1 < n) {
            elements_.push_back({Element::Kind::Char, p.at(++i).toCaseFolded(), false, {}});
        } else if (c == QLatin1Char('%')) {
            if (elements_.empty() || elements_.back().kind != Element::Kind::Any)
                elements_.push_back({Element::Kind::Any, QChar(), false, {}});
        } else if (c == QLatin1Char('_')) {
            elements_.push_back({Element::Kind::One, QChar(), false, {}});
        } else if (c == QLatin1Char('[')) {
            // find the closing bracket; a ']' right after '[' or '[^' is a member
            int j = i + 1;
            bool negate = false;
            if (j < n && p.at(j) == QLatin1Char('^')) { negate = true; ++j; }
            int k = j;
            if (k < n && p.at(k) == QLatin1Char(']')) ++k;
            while (k < n && p.at(k) != QLatin1Char(']')) ++k;
            if (k >= n) { // no class: a plain '['
                elements_.push_back({Element::Kind::Char, c, false, {}});
                continue;
            }
            Element e{Element::Kind::Set, QChar(), negate, {}};
            for (int m = j; m < k; ++m) {
                QChar lo = p.at(m).toCaseFolded();
                if (m + 2 < k && p.at(m + 1) == QLatin1Char('-')) {
                    QChar hi = p.at(m + 2).toCaseFolded();
                    e.ranges.emplace_back(lo, hi);
                    m += 2;
                } else {
                    e.ranges.emplace_back(lo, lo);
                }
            }
            elements_.push_back(std::move(e));
            i = k;
        } else {
            elements_.push_back({Element::Kind::Char, c.toCaseFolded(), false, {}});
        }
    }
    const bool startsAny = !elements_.empty() && elements_.front().kind == Element::Kind::Any;
    const auto first = elements_.begin() + (startsAny ? 1 : 0);
    const bool endsAny = elements_.size() > std::size_t(startsAny ? 1 : 0) && elements_.back().kind == Element::Kind::Any;
    if (!endsAny || first == elements_.end() - 1)
        return;
    QString literal;
    for (auto e = first; e != elements_.end() - 1; ++e) {
        // a class of one character ([_], as a caller writes a literal _) is that character
        const bool one = e->kind == Element::Kind::Set && !e->negate && e->ranges.size() == 1
                         && e->ranges.front().first == e->ranges.front().second;
        const QChar c = one ? e->ranges.front().first : e->c;
        if (e->kind != Element::Kind::Char && !one)
            return;
        if (c.unicode() < 0x80 && folding().asciiWithLookalikes.test(c.unicode()))
            checkLookalikes_ = true;
        else if (folding().foldedFromOthers.test(c.unicode()))
            return;
        literal += c;
    }
    literalUtf8_ = literal.toUtf8();
    if (QString::fromUtf8(literalUtf8_) != literal)   // a lone surrogate
        return;
    literal_ = startsAny ? Literal::Contains : Literal::StartsWith;
}

std::optional<QString> LikePattern::containsLiteral() const
{
    if (elements_.size() < 3 || elements_.front().kind != Element::Kind::Any || elements_.back().kind != Element::Kind::Any)
        return std::nullopt;
    QString literal;
    for (auto e = elements_.begin() + 1; e != elements_.end() - 1; ++e) {
        if (e->kind == Element::Kind::Char) {
            literal += e->c;
        } else if (e->kind == Element::Kind::Set && !e->negate && e->ranges.size() == 1
                   && e->ranges.front().first == e->ranges.front().second) {
            literal += e->ranges.front().first;
        } else {
            return std::nullopt;
        }
    }
    return literal;
}

bool LikePattern::matchOne(const Element& e, QChar c) const
{
    switch (e.kind) {
    case Element::Kind::One: return true;
    case Element::Kind::Char: return folded(c) == e.c.unicode();
    case Element::Kind::Set: {
        const QChar f(folded(c));
        bool in = false;
        for (const auto& r : e.ranges)
            if (f >= r.first && f <= r.second) { in = true; break; }
        return in != e.negate;
    }
    default: return false;
    }
}

bool LikePattern::matches(QStringView s) const
{
    // Greedy matching with one backtrack point per '%': linear in practice, never exponential.
    std::size_t pi = 0;
    qsizetype si = 0;
    std::size_t starP = SIZE_MAX;
    qsizetype starS = 0;
    const std::size_t pn = elements_.size();
    while (si < s.size()) {
        if (pi < pn && elements_[pi].kind == Element::Kind::Any) {
            starP = ++pi;
            starS = si;
            continue;
        }
        if (pi < pn && matchOne(elements_[pi], s.at(si))) {
            ++pi;
            ++si;
            continue;
        }
        if (starP != SIZE_MAX) {
            pi = starP;
            si = ++starS;
            continue;
        }
        return false;
    }
    while (pi < pn && elements_[pi].kind == Element::Kind::Any) ++pi;
    return pi == pn;
}

bool LikePattern::matchesUtf8(const char* text, qsizetype bytes) const
{
    if (literal_ == Literal::None)
        return matches(QString::fromUtf8(text, bytes));
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const qsizetype n = literalUtf8_.size();
    // Found by bytes, the literal is there. Not found, it is not, unless the
    // literal holds k or s and the text a character folding to one of them.
    const auto lookalikeAt = [&](qsizetype at) {
        if (!folding().lookalikeFirstBytes.test(t[at]))
            return false;
        const QByteArrayView rest(text + at, bytes - at);
        for (const QByteArray& l : folding().lookalikes)
            if (rest.startsWith(l))
                return true;
        return false;
    };
    bool lookalike = false;
    if (literal_ == Literal::Contains) {
        // A literal of whole characters is found at character boundaries only,
        // malformed bytes or not: its first byte is no continuation byte.
        for (qsizetype at = 0; at < bytes; ++at) {
            if (at + n <= bytes && literalAt(t, literalUtf8_, at))
                return true;
            lookalike = lookalike || (checkLookalikes_ && lookalikeAt(at));
        }
        if (!lookalike)
            return false;
    } else if (!(bytes >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF)) {
        // (QString::fromUtf8 drops a byte order mark at the start)
        if (n <= bytes && literalAt(t, literalUtf8_, 0))
            return true;
        for (qsizetype at = 0; at < bytes && !lookalike; ++at)
            lookalike = checkLookalikes_ && lookalikeAt(at);
        if (!lookalike)
            return false;
    }
    return matches(QString::fromUtf8(text, bytes));
}

} // namespace db::tsql
