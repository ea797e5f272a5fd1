/*
 * Builds an open dataset from plain rows, so that a grid test needs no database. Each row is
 * appended, filled by field name and posted, and the caller receives ownership with the cursor on
 * the first record. BillDate and Done exist as columns but are given no value.
 */
#pragma once
// A dataset held in memory for grid tests: Code, Name, Qty, Amount, BillDate,
// Done, one row per entry.

#include "platform/db/DataSet.h"

#include <QString>
#include <memory>
#include <vector>

namespace grid_test {

struct Row {
    QString code;
    QString name;
    int qty;
    double amount;
};

inline std::unique_ptr<db::DataSet> makeDataSet(const std::vector<Row>& rows)
{
    auto ds = std::make_unique<db::DataSet>();
    ds->addLocalField(QStringLiteral("Code"), db::FieldType::String, 20);
    ds->addLocalField(QStringLiteral("Name"), db::FieldType::String, 40);
    ds->addLocalField(QStringLiteral("Qty"), db::FieldType::Integer);
    ds->addLocalField(QStringLiteral("Amount"), db::FieldType::Float);
    ds->addLocalField(QStringLiteral("BillDate"), db::FieldType::DateTime);
    ds->addLocalField(QStringLiteral("Done"), db::FieldType::Boolean);
    ds->open();
    for (const Row& r : rows) {
        ds->append();
        ds->fieldByName(QStringLiteral("Code")).setAsString(r.code);
        ds->fieldByName(QStringLiteral("Name")).setAsString(r.name);
        ds->fieldByName(QStringLiteral("Qty")).setAsInteger(r.qty);
        ds->fieldByName(QStringLiteral("Amount")).setAsFloat(r.amount);
        ds->post();
    }
    ds->first();
    return ds;
}

// The codes are out of order and Bolt occurs twice: sorting by Code gives entries 2, 3, 1, 4,
// while sorting by Name has a tie.
inline std::vector<Row> sampleRows()
{
    return {{"003", "Bolt", 5, 1.25}, {"001", "Nut", 2, 10.5}, {"002", "Bolt", 7, 3.0}, {"004", "Washer", 1, 0.75}};
}

} // namespace grid_test
