#pragma once
// What makes one query report: its names, template, footer, conditions, the
// controls of its filter panel, where a row drills to and, for a chart report,
// the columns the charts show. A report module holds its reports as rows of
// its table of reports (ReportTable.h), one ReportSetup each, registered
// without a class of their own (registerReportTable); a report with code of
// its own passes its setup to the base's constructor.

#include <QString>
#include <QStringList>
#include <vector>

namespace framework {

// One control of the filter panel. The panel turns it into a filter row by
// four settings: the column it compares (field), the column's caption in the
// explanation, the operator code (tag) and the picker that fills it (picker).
//
// Operator codes: 11 等于, 12 不等于, 13 大于, 14 小于, 15 大于等于, 16 小于等于 (numbers);
// 21 等于, 22 不等于, 23 包含, 24 不包含, 25 左包含, 26 右包含 (text); 4 a category
// path; 31 the first and 32 the last day of a date range, 33 a single day;
// any other code (0) no condition.
// Picker codes: 1 supplier, 2 client, 3 store, 4 settlement account,
// 5 department, 6 salesman, 7 goods, 8 supplier category, 9 client category,
// 10 goods category, 11 expense item, 12 shop, 13 cashier, 31 and 32 store
// (two separate store edits), 33 process, 34 work centre, 60 employee.
struct FilterControl {
    enum Kind {
        Edit,         // a text edit (with its picker, when it names one)
        Combo,        // a drop-down of items, editable
        DatePicker,   // a date chooser
        DateBox,      // a date typed as text, "yyyy-MM-dd"
        CheckBox,     // a tick, filtering nothing (a parameter's "1" or "0")
    };
    Kind kind = Edit;
    QString label;        // shown before the control
    QString field;        // the column compared; empty: no filter row
    QString caption;      // the column's caption in the explanation
    int tag = 0;          // operator code
    int picker = 0;       // picker code (edits only)
    QStringList items;    // a combo's items
    QString objectName;   // empty: "filter<n>" by its place
    bool hidden = false;  // on the panel but not shown: filters only when filled by code
    QString format;       // a date picker's display format; empty: yyyy-MM-dd

    static FilterControl edit(const QString& label, const QString& field, const QString& caption, int tag, int picker = 0)
    {
        return {Edit, label, field, caption, tag, picker, {}, {}, false};
    }
    static FilterControl combo(const QString& label, const QString& field, const QString& caption, int tag,
                               const QStringList& items)
    {
        return {Combo, label, field, caption, tag, 0, items, {}, false};
    }
    static FilterControl datePicker(const QString& label, const QString& field, const QString& caption, int tag)
    {
        return {DatePicker, label, field, caption, tag, 0, {}, {}, false};
    }
    static FilterControl dateBox(const QString& label, const QString& field, const QString& caption, int tag)
    {
        return {DateBox, label, field, caption, tag, 0, {}, {}, false};
    }
    static FilterControl checkBox(const QString& label, const QString& field)
    {
        return {CheckBox, label, field, label, 0, 0, {}, {}, false};
    }
};

// A key of a drill-down into a detail report.
struct DrillKey {
    QString text;      // " And OrderNo='"
    QString column;    // the row's column whose value follows
};

// A panel edit of the detail report (by its column) that a drill-down fills
// with a column of the row.
struct DrillFill {
    QString field;     // the detail's panel column ("a.GoodsCode")
    QString column;    // the row's column ("GoodsCode")
};

// A document form a report chooses by a text of the row; with a mark, the
// form when the row's number contains the mark ("PD"), else the other form.
struct DocumentChoice {
    QString text;      // a type text or a number prefix; empty for the report's one document
    QString form;      // the form class
    QString mark;
    QString otherForm;

    QString formFor(const QString& orderNo) const
    {
        return mark.isEmpty() || orderNo.contains(mark) ? form : otherForm;
    }
};

// A named parameter of a report that runs its template with parameters: the
// parameter's name (without the colon) and what it takes from the panel.
struct ReportParameter {
    enum Kind {
        BeginDate,   // the first day of the date range as a date-time, or Null
        EndDate,     // its last day, or Null
        Text,        // the text of the panel control on `field`, as typed
        Trimmed,     // that text trimmed
        Number,      // that text as a number, or Null
        NumberOrStop,// that text as a number, Null when empty; other text stops the query, the rows closed
        Check,       // the tick on `field`: "1" or "0"
        Category,    // the path code of the category picked in the edit on `field`, empty when it is empty
        Date,        // the date of the panel control on `field` as a date-time, or Null
    };
    QString name;
    Kind kind = Text;
    QString field;
};

struct ReportSetup {
    QString formName;          // frmQryXxx: module of rights, print templates and advanced-query fields
    QString caption;           // the window's title
    QString dataNo;            // the SELECT template (XTSqlData) with one "%s", and the grid's columns
    // What a drill-down on a row opens (a double click, and the button shown).
    enum class Drill { None, DetailReport, Document };
    Drill drill = Drill::None;
    // The button shown: 0 none; 1 明  细; 2 单据. It follows the drill-down
    // unless a report shows another one.
    int drillMode = 0;
    QStringList sumFields;     // footer: item 0 the label column, the others summed; empty: no footer
    QString fixedCondition;    // always applied; empty: " 1=1 "
    QString userCondition;     // the opening condition; empty: " 1=1 "
    QString conditionText;     // its explanation
    // The date column of the preset: with no opening condition the report
    // opens on the current month of the server's date by this column.
    QString periodField;
    bool periodEndsToday = false;   // the preset runs from the month's first day to today
    std::vector<FilterControl> filters;   // the filter panel, in its order

    // Drill mode 1: the detail report's class; its keys, each a key text
    // ending in the quote that opens the value and the row's column whose
    // value follows (" And a.GoodsNo='", "GoodsNo"); the columns of the panel
    // controls whose values the detail's panel takes ("dates" for the date
    // controls); the detail's panel edits filled from the row's columns
    // instead.
    QString detailReport;
    std::vector<DrillKey> drillKeys;
    QStringList drillCopies;
    std::vector<DrillFill> drillFills;
    bool drillCopiesCategoryPaths = true;   // the detail takes the category paths picked here
    // Drill mode 2: the row's document number column, and the document's
    // form class, or the form its type chooses: by the report's own table of
    // type texts (trimmed) or of number prefixes (the number's first two
    // characters), else by the program's type names from the row's type name
    // column or a fixed type name. A text no table lists opens nothing.
    QString orderNoColumn = QStringLiteral("OrderNo");
    DocumentChoice documentForm;
    std::vector<DocumentChoice> documentsByType;
    std::vector<DocumentChoice> documentsByPrefix;
    QString documentTypeColumn = QStringLiteral("OrderType");
    QString documentType;
    // The row's line column the document goes to (PendingSerialNo), and a
    // column the row must fill for its document to open; empty: none.
    QString serialNoColumn;
    QString requiredColumn;

    // Up to three cost columns, shown after every opening as "0.###" to
    // operators with a right on "CostPriceView" and as "******" to the others.
    QStringList costColumns;

    // What the window leaves out: tool buttons by caption without blanks
    // (高级查询, 时间段, 刷新, 隐藏说明框, 打印, 导出), 查询条件 for the
    // explanation and 查询面板 for the filter panel.
    QStringList hidden;
    bool columnSort = true;         // title clicks sort the rows
    // Columns whose cells stand centred (a "*" centres every column); the
    // others align by their values' type.
    QStringList centredColumns;
    // The panel's field names are a user's own (a user-defined report's
    // fields): each must be a column name, or 查询 is refused.
    bool typedFieldNames = false;

    // Parameter variant: the template holds named parameters, not "%s". The
    // panel only explains the query; the parameters take its values. 查 询
    // first checks both dates and shows dateCheck when one is not a date
    // (empty dateCheck: no check, a missing date is Null). The rows loaded
    // then go through the post-pass of that name (registerReportPostPass),
    // whose changes are never saved. 高级查询 is hidden. With a period column
    // the month is preset in the panel and the explanation, but only after
    // the first opening, which runs with the parameters not yet set.
    std::vector<ReportParameter> parameters;
    QString dateCheck = QStringLiteral("请选择开始日期和结束日期！");
    // Panel edits (object names) of which 查 询 wants one holding text, and
    // what it shows when none does (no edits: it wants none).
    QStringList queryNeeds;
    QString queryNeedsMessage;
    QString postPass;
    bool parameterVariant() const { return !parameters.empty(); }

    // Chart reports: the column labelling the bars and slices and the one sizing them.
    QString labelField;
    QString valueField;
};

} // namespace framework
