#include "framework/posting/StockKinds.h"

#include "platform/db/Registrations.h"

#include <algorithm>

namespace posting {

namespace {

std::vector<StockLines>& registeredStockLines()
{
    static std::vector<StockLines> rows;
    return rows;
}

} // namespace

void registerStockTable(const QString& text)
{
    for (StockLines& row : readStockTable(text)) {
        auto& rows = registeredStockLines();
        const bool twice = std::any_of(rows.begin(), rows.end(), [&](const StockLines& r) {
            return r.document.compare(row.document, Qt::CaseInsensitive) == 0
                && r.lines.compare(row.lines, Qt::CaseInsensitive) == 0 && r.store.compare(row.store, Qt::CaseInsensitive) == 0;
        });
        if (twice)
            registry::duplicateRegistration("stock lines", row.document + QLatin1Char(' ') + row.lines + QLatin1Char(' ') + row.store);
        else
            rows.push_back(std::move(row));
    }
}

const std::vector<StockLines>& stockLines()
{
    return registeredStockLines();
}

QStringList stockDocuments()
{
    QStringList documents;
    for (const StockLines& row : registeredStockLines())
        if (!documents.contains(row.document, Qt::CaseInsensitive))
            documents << row.document;
    return documents;
}

} // namespace posting
