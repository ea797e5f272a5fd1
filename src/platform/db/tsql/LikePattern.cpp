#include "platform/db/tsql/LikePattern.h"

namespace db::tsql {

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
}

bool LikePattern::matchOne(const Element& e, QChar c) const
{
    switch (e.kind) {
    case Element::Kind::One: return true;
    case Element::Kind::Char: return c.toCaseFolded() == e.c;
    case Element::Kind::Set: {
        const QChar f = c.toCaseFolded();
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

} // namespace db::tsql
