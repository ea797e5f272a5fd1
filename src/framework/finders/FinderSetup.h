#pragma once
// What a finder is made from: its caption, its two templates, the fixed
// condition its callers give most often and, for a line picker, the filter
// panel over the lines and the tick column. A module registers a value for
// each of its finders by name (FinderRegistry.h); the finder bases take it
// as their constructor argument. Texts are UTF-8. The account build reads a
// module's setups as written, `.name = "…"` then `.dataNo = "…"` as literals,
// and makes each finder's advanced-query fields (module key: its name) from
// its master template (db/tool/ReportFilters.h).
//
//     {.name = "frmSelectBOrder", .caption = "选择采购订单",
//      .dataNo = "SQLSelectBOrder", .detailDataNo = "SQLSelectBOrderDetail"}

#include <vector>

namespace framework {

// One condition of a line picker's filter panel: the SQL column (with the
// template's alias), its caption, the operator tag and the picker behind it.
//   tag 11-16: a number 等于 / 不等于 / 大于 / 小于 / 大于等于 / 小于等于
//   tag 21-26: a text   等于 / 不等于 / 包含 / 不包含 / 左包含 / 右包含
//   tag 31, 32: a date, start and end of a 属于 range; 33: the second value
//   helpContext 7 goods (the goods' name), 10 a goods category (its path
//   code, 右包含), 33 a process, 34 a work centre; 0 none.
struct FilterControlSetup {
    const char* field = "";
    const char* caption = "";
    int tag = 0;
    int helpContext = 0;
};

struct FinderSetup {
    const char* name = "";           // registry name and ModuleNo, "frmSelectXxx"
    const char* caption = "";
    const char* dataNo = "";         // the documents: a SELECT without WHERE
    const char* detailDataNo = "";   // the lines: a SELECT (a line picker: with one %s, lines aliased a)
    const char* mainCondition = "";  // used when the caller sets none
    // Line pickers only.
    const char* detailCondition = "";
    std::vector<FilterControlSetup> filterPanel;
    const char* tickField = "";      // the tick column the caller reads; "" none
    const char* tickCaption = "选择";
};

} // namespace framework
