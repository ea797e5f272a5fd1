/*
 * Converts dataset cells to values, tests them for equality and orders them. Both comparisons
 * first look at the kind of each cell, then compare content in the way that suits it. The ordering
 * functions return exactly -1, 0 or 1, so a result can be reversed by negating it.
 */
#include "platform/db/DataSetCell.h"

#include <QByteArray>
#include <QString>

namespace db {

Value DataSetCell::toValue() const
{
    switch (tag) {
    case Integer: return Value(integer());
    case Real: return Value(real());
    case ShortText:
    case LongText: return Value(text().toString());
    case Blob: return Value(blob().toByteArray());
    default: return {};
    }
}

bool sameCell(const DataSetCell& a, const DataSetCell& b)
{
    if (a.isNumber() && b.isNumber()) {
        // Two integers are compared as 64-bit values, because a double cannot tell
        // 9007199254740993 from 9007199254740992.
        if (a.tag == DataSetCell::Integer && b.tag == DataSetCell::Integer)
            return a.integer() == b.integer();
        return a.number() == b.number();
    }
    if (a.isText() && b.isText())
        return a.text() == b.text();
    // Text is settled above by content, since one cell may hold it inline and the other
    // externally; from here on, differing tags mean different cells.
    if (a.tag != b.tag)
        return false;
    if (a.tag == DataSetCell::Blob)
        return a.blob() == b.blob();
    return true; // both null
}

namespace {

QStringView trimmedRight(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.first(n);
}

int rank(const DataSetCell& c)
{
    switch (c.tag) {
    case DataSetCell::Null: return 0;
    case DataSetCell::Integer:
    case DataSetCell::Real: return 1;
    case DataSetCell::ShortText:
    case DataSetCell::LongText: return 2;
    default: return 3;
    }
}

int compareNumbers(const DataSetCell& a, const DataSetCell& b)
{
    if (a.tag == DataSetCell::Integer && b.tag == DataSetCell::Integer) {
        const auto x = a.integer(), y = b.integer();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.number(), y = b.number();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// A number against text: numerically when the text reads as a number.
int compareNumberWithText(const DataSetCell& number, QStringView text, bool& comparable)
{
    bool ok = false;
    const double t = text.trimmed().toDouble(&ok);
    comparable = ok;
    if (!ok)
        return 0;
    const double x = number.number();
    return x < t ? -1 : (x > t ? 1 : 0);
}

} // namespace

int compareText(QStringView a, QStringView b)
{
    const int r = trimmedRight(a).compare(trimmedRight(b), Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int compareCells(const DataSetCell& a, const DataSetCell& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra == 1 && rb == 1)
        return compareNumbers(a, b);
    if (ra == 2 && rb == 2)
        return compareText(a.text(), b.text());
    if (ra == 1 && rb == 2) {
        bool ok;
        const int r = compareNumberWithText(a, b.text(), ok);
        if (ok)
            return r;
    } else if (ra == 2 && rb == 1) {
        bool ok;
        const int r = compareNumberWithText(b, a.text(), ok);
        // The number went in first although it is b, so the sign is turned: text "10" against 9
        // gives -1 there and 1 here.
        if (ok)
            return -r;
    } else if (ra == 3 && rb == 3) {
        const int r = QByteArrayView(a.blob()).compare(b.blob());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    // Nulls, unlike kinds and text that does not read as a number end here: 5 against "abc" has
    // ranks 1 and 2, giving -1.
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

} // namespace db
