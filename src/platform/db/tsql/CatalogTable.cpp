#include "platform/db/tsql/CatalogTable.h"

#include "platform/db/tsql/Rewriter.h"

#include <algorithm>

namespace db::tsql {

namespace {

// Narrower tables are scanned: a hash of their names costs more than it saves.
constexpr std::size_t kScanned = 16;

// The type as a query names it: "varchar(20)", "numeric(18,2)", "int".
QString typeText(const CatalogColumn& c)
{
    const QString type = lowerCase(c.type);
    if (type.contains(QLatin1String("char")) || type == QLatin1String("varbinary") || type == QLatin1String("binary"))
        return type + u'(' + QString::number(c.length > 0 ? c.length : 8000) + u')';
    if (type == QLatin1String("numeric") || type == QLatin1String("decimal"))
        return type + u'(' + QString::number(c.precision > 0 ? c.precision : 18) + u',' + QString::number(c.scale) + u')';
    return type;
}

// A name's hash as sameName() compares names: case folded unit by unit.
// False for a name with surrogates, whose case Qt folds by code point.
bool foldedHash(QStringView name, std::size_t& hash)
{
    std::size_t h = 1469598103934665603ull;
    for (const QChar c : name) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        else if (u >= 0x80) {
            if (c.isSurrogate())
                return false;
            u = c.toCaseFolded().unicode();
        }
        h = (h ^ u) * 1099511628211ull;
    }
    hash = h;
    return true;
}

} // namespace

CatalogTable::CatalogTable(std::vector<CatalogColumn> columns) : columns_(std::move(columns))
{
    out_.reserve(columns_.size());
    // A table has few distinct types: each one's facts are worked out once.
    std::vector<std::size_t> typed;   // the first column of each distinct type
    for (const CatalogColumn& c : columns_) {
        const auto same = std::find_if(typed.begin(), typed.end(), [&](std::size_t k) {
            const CatalogColumn& t = columns_[k];
            return t.length == c.length && t.precision == c.precision && t.scale == c.scale && t.type == c.type;
        });
        if (same != typed.end()) {
            OutColumn col = out_[*same];
            col.name = c.name;
            col.caseSensitive = c.caseSensitive;
            out_.push_back(std::move(col));
            continue;
        }
        typed.push_back(out_.size());
        const ExprType type = typeOfCatalogType(c.type);
        out_.push_back(OutColumn{c.name, typeText(c), type, c.caseSensitive, isUnicodeType(c.type),
                                 type == ExprType::Numeric ? decimalOfColumn(c.type, c.precision, c.scale) : Decimal{}});
    }
    if (columns_.size() <= kScanned)
        return;
    std::size_t size = 1;
    while (size < columns_.size() * 2)
        size <<= 1;
    std::vector<int> places(size, -1);
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        std::size_t h = 0;
        if (!foldedHash(columns_[k].name, h))
            return;   // such names are rare: the table is scanned
        std::size_t at = h & (size - 1);
        while (places[at] >= 0 && !sameName(columns_[std::size_t(places[at])].name, columns_[k].name))
            at = (at + 1) & (size - 1);
        if (places[at] < 0)
            places[at] = int(k);   // the first of two spellings wins
    }
    places_ = std::move(places);
}

const CatalogColumn* CatalogTable::find(QStringView name, std::size_t* at) const
{
    std::size_t h = 0;
    if (places_.empty() || !foldedHash(name, h)) {
        for (std::size_t k = 0; k < columns_.size(); ++k)
            if (sameName(columns_[k].name, name)) {
                *at = k;
                return &columns_[k];
            }
        return nullptr;
    }
    const std::size_t mask = places_.size() - 1;
    for (std::size_t s = h & mask; places_[s] >= 0; s = (s + 1) & mask) {
        const std::size_t k = std::size_t(places_[s]);
        if (sameName(columns_[k].name, name)) {
            *at = k;
            return &columns_[k];
        }
    }
    return nullptr;
}

std::shared_ptr<const CatalogTable> Catalog::table(const QString& table) const
{
    return std::make_shared<const CatalogTable>(columns(table));
}

} // namespace db::tsql
