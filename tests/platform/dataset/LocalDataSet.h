#pragma once
// Builds an in-memory dataset with given columns and rows for the tests.

#include "platform/db/DataSet.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace dataset_test {

struct Column {
    const char* name;
    db::FieldType type;
};

inline std::unique_ptr<db::DataSet> localSet(std::initializer_list<Column> columns,
                                             std::initializer_list<std::vector<db::Value>> rows)
{
    auto set = std::make_unique<db::DataSet>();
    for (const Column& c : columns)
        set->addLocalField(QString::fromUtf8(c.name), c.type);
    set->open();
    for (const auto& row : rows) {
        set->append();
        for (std::size_t i = 0; i < row.size(); ++i)
            set->field(static_cast<int>(i)).setValue(row[i]);
        set->post();
    }
    set->updateBatch();   // a local set only accepts its changes
    set->first();
    return set;
}

// The values of one column over the visible rows, in shown order.
inline std::vector<std::int64_t> column(const db::DataSet& set, int col)
{
    std::vector<std::int64_t> out;
    for (int r = 0; r < set.rowCount(); ++r)
        out.push_back(set.value(r, col).toInt());
    return out;
}

} // namespace dataset_test
