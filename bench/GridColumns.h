#pragma once
// The columns a benchmark's grid shows.

#include "platform/ui/DataGrid.h"

#include <initializer_list>
#include <vector>

namespace bench {

// Grid columns over the fields named, titled by them; `summed` ones show a
// footer sum.
inline std::vector<ui::GridColumn> gridColumns(std::initializer_list<const char*> fields,
                                               std::initializer_list<const char*> summed)
{
    std::vector<ui::GridColumn> columns;
    int tag = 0;
    for (const char* f : fields) {
        ui::GridColumn c;
        c.fieldName = QString::fromLatin1(f);
        c.title = c.fieldName;
        c.tag = ++tag;
        for (const char* s : summed)
            c.footerSum = c.footerSum || c.fieldName == QLatin1String(s);
        columns.push_back(c);
    }
    return columns;
}

} // namespace bench
