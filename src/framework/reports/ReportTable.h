#pragma once
// A report module's table of its reports (reports.table beside the module),
// read into one ReportSetup per row. The program registers the rows
// (registerReportTable); the account builder reads the same text to check
// every row against the templates and windows (db/tool). So this reader
// needs nothing but QtCore and stays in this header.
//
//   # comment
//   | Form | Caption | Key | Period column | Drill-down | Footer sums | Filter panel | Notes |
//   |---|---|---|---|---|---|---|---|
//   | `TfrmQryXxxTotal` | "某某汇总表" | "SQLQryXxxTotal" | `OrderDate` | detail report `TfrmQryXxxDetail` by `GoodsNo` (key text " And a.GoodsNo='"); copies dates, `ClientName` | `GoodsName`, `Quantity` | `OrderDate` from/to; `ClientName` "客户" = [client] | notes |
//       fixed condition: " a.Hidden=0 "
//
// A row is one line; backticks and double quotes around a value are dropped.
// Drill-down: none; detail report <class> by <column> [(key text "...")] or
// by <column>, <column> and <column> (key text below) [; copies dates,
// <column>, ...]; document <class>; document by type [<column>]; document by
// number prefix.
// Footer sums: names separated by commas, or none. Filter panel: controls
// separated by ";", each the column (hint), an optional caption in quotes (a
// date range's two labels: two captions), the
// operator word, an optional picker word in brackets and an optional
// "as <object name>" (two names after from/to). Operators and pickers are
// words (operatorWords and pickerWords below); a number in their place is
// refused.
// Indented "name: value" lines under a row are its named settings:
//   fixed condition   the condition always applied
//   chart             the label column and the value column of a chart report
//   order number      the row's document number column (document drill-downs)
//   fills             the detail report's panel edits (by column) filled from
//                     the row: a.GoodsCode from GoodsCode, GoodsName, ...
//   cost columns      up to three columns masked without the cost right
//   button            the drill-down button shown when it is not the one the
//                     drill-down implies: none, detail (明  细) or document (单据)
//   key text          the key texts of several key columns, in their order,
//                     separated by commas
//   type form         a form class and the type texts that open it:
//                     TfrmX: "进货收货", "进货退回"
//   prefix form       a form class and the number prefixes that open it
//   hidden            what the window leaves out: tool buttons by caption
//                     (高级查询, 时间段, 刷新, 隐藏说明框, 打印, 导出),
//                     查询条件 (the explanation) and 查询面板 (the panel)
//   drop-down         a panel edit made a drop-down list that takes typed
//                     text too: <column>: "item", "item", ...
//   column sort       none: title clicks do not sort the rows
//   centred           the columns whose cells stand centred, or all
//   parameters        the template's named parameters, each :Name and what
//                     it takes: begin date, end date, text <column>, trimmed
//                     <column>, number <column>, number or stop <column>,
//                     check <column>, category <column> (the path code
//                     picked in that category edit) or date <column> (the
//                     date of that control as a date-time)
//   category paths    not copied: the detail's category edits take the
//                     names copied but not the paths picked here
//   date check        the message when a date is missing, or none
//   query needs       panel edits of which 查 询 wants one holding text, and
//                     the message otherwise: edtA or edtB, else "message"
//   post-pass         the name of the pass over the loaded rows
//   line number       the row's column of the document line to go to
//   opens only with   a column the row must fill for its document to open
// Period column: a column, "<column> (first day of the month to today)" for a
// preset ending today, or none (a note in brackets may follow).
// A panel control followed by "(hidden)" is on the panel but not shown; one
// whose operator is the word "check" is a tick box, one whose operator is
// "month" a chooser of a month set to the server's date, and one whose
// operator is "no condition" an edit that filters nothing.
// Wherever a document's form class stands, "TfrmX or TfrmY by "PD"" opens
// TfrmX when the row's number contains "PD", else TfrmY.

#include "framework/reports/ReportSetup.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace framework {

// One row of a report table, with the line it stands on.
struct ReportRow {
    int line = 0;
    QString className;
    ReportSetup setup;
    bool chart = false;
};

// A row the reader refuses: its line, the report (empty before one is named)
// and what is wrong.
struct ReportTableError : std::runtime_error {
    ReportTableError(int line, QString report, QString message)
        : std::runtime_error(message.toStdString()), line(line), report(std::move(report)), message(std::move(message)) {}
    int line;
    QString report;
    QString message;
};

namespace reporttable {

// The operator words of the filter panel and their codes (from/to stands for 31 and 32).
inline const std::vector<std::pair<QString, int>>& operatorWords()
{
    static const std::vector<std::pair<QString, int>> words = {
        {QStringLiteral("= (number)"), 11}, {QStringLiteral("≠ (number)"), 12}, {QStringLiteral(">"), 13},
        {QStringLiteral("<"), 14}, {QStringLiteral("≥"), 15}, {QStringLiteral("≤"), 16},
        {QStringLiteral("="), 21}, {QStringLiteral("≠"), 22}, {QStringLiteral("contains"), 23},
        {QStringLiteral("not contains"), 24}, {QStringLiteral("ends with"), 25}, {QStringLiteral("starts with"), 26},
        {QStringLiteral("in category"), 4}, {QStringLiteral("from/to"), 31},
        // An edit of the panel that adds no condition: its text only fills a
        // parameter, a drill-down or the user's eye.
        {QStringLiteral("no condition"), 0},
    };
    return words;
}

// The picker words and their codes.
inline const std::vector<std::pair<QString, int>>& pickerWords()
{
    static const std::vector<std::pair<QString, int>> words = {
        {QStringLiteral("supplier"), 1}, {QStringLiteral("client"), 2}, {QStringLiteral("store"), 3},
        {QStringLiteral("account"), 4}, {QStringLiteral("department"), 5}, {QStringLiteral("salesman"), 6},
        {QStringLiteral("goods"), 7}, {QStringLiteral("supplier category"), 8}, {QStringLiteral("client category"), 9},
        {QStringLiteral("goods category"), 10}, {QStringLiteral("expense item"), 11}, {QStringLiteral("shop"), 12},
        {QStringLiteral("cashier"), 13}, {QStringLiteral("store 31"), 31}, {QStringLiteral("store 32"), 32},
        {QStringLiteral("process"), 33}, {QStringLiteral("work centre"), 34}, {QStringLiteral("employee"), 60},
    };
    return words;
}

// Splits at `separator` outside "..." and `...`.
inline QStringList splitOutsideQuotes(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    QChar open;
    for (const QChar c : text) {
        if (!open.isNull()) {
            if (c == open)
                open = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            open = c;
        } else if (c == separator) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current.trimmed();
    return parts;
}

// The value without the backticks or double quotes around it.
inline QString unquoted(const QString& value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('`') || v.front() == QLatin1Char('"')) && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

inline bool isNone(const QString& cell)
{
    return cell.isEmpty() || cell == QLatin1String("none");
}

// The leading value of a text (quoted, or up to the first blank) and the rest.
inline std::pair<QString, QString> takeValue(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.isEmpty() && (t.front() == QLatin1Char('`') || t.front() == QLatin1Char('"'))) {
        const int end = t.indexOf(t.front(), 1);
        if (end > 0)
            return {t.mid(1, end - 1), t.mid(end + 1).trimmed()};
    }
    const int blank = t.indexOf(QLatin1Char(' '));
    return blank < 0 ? std::pair{t, QString()} : std::pair{t.left(blank), t.mid(blank + 1).trimmed()};
}

class Reader {
public:
    int line = 0;
    QString report;
    bool byPrefix = false;   // the row being read chooses its document by number prefix

    [[noreturn]] void fail(const QString& message) const { throw ReportTableError(line, report, message); }

    // A document form: <class>, or <class> or <class> by "<mark>" (the first
    // when the row's number contains the mark).
    DocumentChoice documentForm(const QString& text) const
    {
        static const QRegularExpression markRe(
            QStringLiteral("^`?(\\w+)`? or `?(\\w+)`? by \"([^\"]+)\"$"));
        const QString t = text.trimmed();
        if (const QRegularExpressionMatch m = markRe.match(t); m.hasMatch())
            return {QString(), m.captured(1), m.captured(3), m.captured(2)};
        if (t.contains(QLatin1Char(' ')))
            fail(QStringLiteral("a document form is a class, or <class> or <class> by \"<mark>\", not '%1'").arg(t));
        return {QString(), unquoted(t), QString(), QString()};
    }

    void readDrill(const QString& cell, ReportSetup& s)
    {
        if (isNone(cell))
            return;
        const QStringList parts = splitOutsideQuotes(cell, QLatin1Char(';'));
        QString head = parts.first();
        if (head.startsWith(QLatin1String("detail report "))) {
            s.drill = ReportSetup::Drill::DetailReport;
            s.drillMode = 1;
            auto [target, rest] = takeValue(head.mid(14));
            s.detailReport = target;
            if (!rest.startsWith(QLatin1String("by ")))
                fail(QStringLiteral("a detail report is opened \"by\" its key columns"));
            rest = rest.mid(3);
            QString keyText;
            static const QRegularExpression keyTextRe(QStringLiteral("\\s*\\(key text (\"(.*)\"|below)\\)$"));
            if (const QRegularExpressionMatch m = keyTextRe.match(rest); m.hasMatch()) {
                keyText = m.captured(1) == QLatin1String("below") ? QString() : m.captured(2);
                rest = rest.left(m.capturedStart());
            }
            rest.replace(QLatin1String(" and "), QLatin1String(","));
            for (const QString& column : splitOutsideQuotes(rest, QLatin1Char(',')))
                s.drillKeys.push_back({QString(), unquoted(column)});
            if (s.drillKeys.size() == 1)
                s.drillKeys[0].text = keyText.isNull() ? QStringLiteral(" And OrderNo='") : keyText;
            for (const QString& part : parts.mid(1)) {
                if (!part.startsWith(QLatin1String("copies ")))
                    fail(QStringLiteral("'%1' is no part of a drill-down").arg(part));
                for (const QString& name : splitOutsideQuotes(part.mid(7), QLatin1Char(',')))
                    s.drillCopies << unquoted(name);
            }
        } else if (head == QLatin1String("document by number prefix")) {
            s.drill = ReportSetup::Drill::Document;
            s.drillMode = 2;
            s.documentTypeColumn.clear();
            byPrefix = true;
        } else if (head == QLatin1String("document by type") || head.startsWith(QLatin1String("document by type "))) {
            s.drill = ReportSetup::Drill::Document;
            s.drillMode = 2;
            if (head.size() > 16)
                s.documentTypeColumn = unquoted(head.mid(17));
        } else if (head.startsWith(QLatin1String("document "))) {
            s.drill = ReportSetup::Drill::Document;
            s.drillMode = 2;
            s.documentForm = documentForm(head.mid(9));
            s.documentTypeColumn.clear();
        } else {
            fail(QStringLiteral("the drill-down is none, detail report …, document … or document by type, not '%1'")
                     .arg(head));
        }
        if (parts.size() > 1 && s.drill != ReportSetup::Drill::DetailReport)
            fail(QStringLiteral("only a detail report copies panel values"));
    }

    int word(const std::vector<std::pair<QString, int>>& words, const QString& text, const char* what) const
    {
        for (const auto& [name, code] : words)
            if (name == text)
                return code;
        fail(QStringLiteral("%1 '%2' is not a named %1").arg(QLatin1String(what), text));
    }

    void readPanel(const QString& cell, ReportSetup& s) const
    {
        if (isNone(cell))
            return;
        for (const QString& entry : splitOutsideQuotes(cell, QLatin1Char(';'))) {
            auto [field, rest] = takeValue(entry);
            const bool hidden = rest.contains(QLatin1String("(hidden)"));
            rest = rest.remove(QLatin1String("(hidden)")).simplified();
            QString caption = field.mid(field.indexOf(QLatin1Char('.')) + 1);
            QString endCaption;   // a range's second label
            if (rest.startsWith(QLatin1Char('"')))
                std::tie(caption, rest) = takeValue(rest);
            if (rest.startsWith(QLatin1Char('"')))
                std::tie(endCaption, rest) = takeValue(rest);
            QStringList names;
            static const QRegularExpression asNames(QStringLiteral("\\s*\\bas\\s+([A-Za-z0-9_ ]+)$"));
            if (const QRegularExpressionMatch m = asNames.match(rest); m.hasMatch()) {
                names = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                rest = rest.left(m.capturedStart()).trimmed();
            }
            int picker = 0;
            static const QRegularExpression pickerRe(QStringLiteral("\\s*\\[([^\\]]*)\\]$"));
            if (const QRegularExpressionMatch m = pickerRe.match(rest); m.hasMatch()) {
                picker = word(pickerWords(), m.captured(1).trimmed(), "picker");
                rest = rest.left(m.capturedStart()).trimmed();
            }
            if (rest == QLatin1String("month")) {
                // A month chooser on the server's date, filtering nothing (a parameter's date).
                s.filters.push_back(FilterControl::datePicker(caption, field, caption, 0));
                s.filters.back().format = QStringLiteral("yyyy-MM");
                if (!names.isEmpty())
                    s.filters.back().objectName = names.first();
                continue;
            }
            if (rest == QLatin1String("check")) {
                s.filters.push_back(FilterControl::checkBox(caption, field));
                s.filters.back().hidden = hidden;
                if (!names.isEmpty())
                    s.filters.back().objectName = names.first();
                continue;
            }
            const int tag = word(operatorWords(), rest, "operator");
            if (tag == 31) {
                const bool labelled = !endCaption.isEmpty();
                s.filters.push_back(
                    FilterControl::dateBox(labelled ? caption : QStringLiteral("开始日期"), field, caption, 31));
                s.filters.push_back(
                    FilterControl::dateBox(labelled ? endCaption : QStringLiteral("结束日期"), field, caption, 32));
            } else if (!endCaption.isEmpty()) {
                fail(QStringLiteral("only a date range has two labels"));
            } else {
                s.filters.push_back(FilterControl::edit(caption, field, caption, tag, picker));
            }
            const std::size_t made = tag == 31 ? 2 : 1;
            if (!names.isEmpty() && std::size_t(names.size()) != made)
                fail(QStringLiteral("'as' names each control of '%1' once").arg(field));
            for (std::size_t i = 0; i < std::size_t(names.size()); ++i)
                s.filters[s.filters.size() - made + i].objectName = names[int(i)];
            for (std::size_t i = 0; i < made; ++i)
                s.filters[s.filters.size() - made + i].hidden = hidden;
        }
    }

    void readSetting(const QString& text, ReportRow& row) const
    {
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            fail(QStringLiteral("a setting reads 'name: value'"));
        const QString name = text.left(colon).trimmed();
        const QString value = text.mid(colon + 1).trimmed();
        if (name == QLatin1String("fixed condition")) {
            row.setup.fixedCondition = unquoted(value);
        } else if (name == QLatin1String("chart")) {
            const QStringList columns = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (columns.size() != 2)
                fail(QStringLiteral("a chart names its label column and its value column"));
            row.chart = true;
            row.setup.labelField = unquoted(columns[0]);
            row.setup.valueField = unquoted(columns[1]);
        } else if (name == QLatin1String("key text")) {
            const QStringList texts = splitOutsideQuotes(value, QLatin1Char(','));
            if (std::size_t(texts.size()) != row.setup.drillKeys.size())
                fail(QStringLiteral("a key text is given for each key column"));
            for (int i = 0; i < texts.size(); ++i)
                row.setup.drillKeys[std::size_t(i)].text = unquoted(texts[i]);
        } else if (name == QLatin1String("type form") || name == QLatin1String("prefix form")) {
            const int colon = value.indexOf(QLatin1Char(':'));
            if (colon < 0)
                fail(QStringLiteral("a %1 reads <form>: <texts>").arg(name));
            const DocumentChoice form = documentForm(value.left(colon));
            auto& into = name == QLatin1String("type form") ? row.setup.documentsByType : row.setup.documentsByPrefix;
            for (const QString& text : splitOutsideQuotes(value.mid(colon + 1), QLatin1Char(','))) {
                into.push_back(form);
                into.back().text = unquoted(text);
            }
        } else if (name == QLatin1String("fills")) {
            for (const QString& fill : splitOutsideQuotes(value, QLatin1Char(','))) {
                auto [field, rest] = takeValue(fill);
                QString column = field.mid(field.indexOf(QLatin1Char('.')) + 1);
                if (rest.startsWith(QLatin1String("from ")))
                    column = unquoted(rest.mid(5));
                else if (!rest.isEmpty())
                    fail(QStringLiteral("a filled edit reads <column> [from <row column>], not '%1'").arg(fill));
                row.setup.drillFills.push_back({field, column});
            }
        } else if (name == QLatin1String("cost columns")) {
            for (const QString& column : splitOutsideQuotes(value, QLatin1Char(',')))
                row.setup.costColumns << unquoted(column);
            if (row.setup.costColumns.size() > 3)
                fail(QStringLiteral("a report masks up to three cost columns"));
        } else if (name == QLatin1String("button")) {
            static const std::vector<std::pair<QString, int>> buttons = {
                {QStringLiteral("none"), 0}, {QStringLiteral("detail"), 1}, {QStringLiteral("document"), 2}};
            row.setup.drillMode = word(buttons, value, "button");
        } else if (name == QLatin1String("order number")) {
            row.setup.orderNoColumn = unquoted(value);
        } else if (name == QLatin1String("hidden")) {
            static const QStringList parts = {QStringLiteral("高级查询"), QStringLiteral("时间段"), QStringLiteral("刷新"),
                                              QStringLiteral("隐藏说明框"), QStringLiteral("打印"), QStringLiteral("导出"),
                                              QStringLiteral("查询条件"), QStringLiteral("查询面板")};
            for (const QString& part : splitOutsideQuotes(value, QLatin1Char(','))) {
                const QString p = unquoted(part).remove(QLatin1Char(' '));
                if (!parts.contains(p))
                    fail(QStringLiteral("'%1' is nothing a report hides").arg(p));
                row.setup.hidden << p;
            }
        } else if (name == QLatin1String("drop-down")) {
            const int colon = value.indexOf(QLatin1Char(':'));
            const QString field = unquoted(value.left(colon));
            auto control = std::find_if(row.setup.filters.begin(), row.setup.filters.end(),
                                        [&](const FilterControl& f) { return f.field == field && f.kind == FilterControl::Edit; });
            if (colon < 0 || control == row.setup.filters.end())
                fail(QStringLiteral("a drop-down reads <panel column>: <items>, for an edit of the panel"));
            control->kind = FilterControl::Combo;
            for (const QString& item : splitOutsideQuotes(value.mid(colon + 1), QLatin1Char(',')))
                control->items << unquoted(item);
        } else if (name == QLatin1String("column sort")) {
            if (value != QLatin1String("none"))
                fail(QStringLiteral("column sort is none or left out"));
            row.setup.columnSort = false;
        } else if (name == QLatin1String("centred")) {
            if (value == QLatin1String("all"))
                row.setup.centredColumns = {QStringLiteral("*")};
            else
                for (const QString& column : splitOutsideQuotes(value, QLatin1Char(',')))
                    row.setup.centredColumns << unquoted(column);
        } else if (name == QLatin1String("parameters")) {
            static const std::vector<std::pair<QString, int>> kinds = {
                {QStringLiteral("begin date"), ReportParameter::BeginDate},
                {QStringLiteral("end date"), ReportParameter::EndDate},
                {QStringLiteral("text"), ReportParameter::Text}, {QStringLiteral("trimmed"), ReportParameter::Trimmed},
                {QStringLiteral("number"), ReportParameter::Number},
                {QStringLiteral("number or stop"), ReportParameter::NumberOrStop},
                {QStringLiteral("check"), ReportParameter::Check},
                {QStringLiteral("category"), ReportParameter::Category},
                {QStringLiteral("date"), ReportParameter::Date}};
            static const QRegularExpression paramRe(
                QStringLiteral("^:(\\w+)\\s+(begin date|end date|text|trimmed|number or stop|number|check|category|date)(?:\\s+(\\S+))?$"));
            for (const QString& part : splitOutsideQuotes(value, QLatin1Char(','))) {
                const QRegularExpressionMatch m = paramRe.match(part);
                if (!m.hasMatch())
                    fail(QStringLiteral("a parameter reads :Name <begin date|end date|text|trimmed|number|number or stop|check|category|date> [column], not '%1'")
                             .arg(part));
                ReportParameter p;
                p.name = m.captured(1);
                p.kind = ReportParameter::Kind(word(kinds, m.captured(2), "parameter kind"));
                p.field = unquoted(m.captured(3));
                if ((p.kind == ReportParameter::BeginDate || p.kind == ReportParameter::EndDate) != p.field.isEmpty())
                    fail(QStringLiteral("parameter :%1 names a panel column unless it is a date").arg(p.name));
                row.setup.parameters.push_back(p);
            }
        } else if (name == QLatin1String("category paths")) {
            if (value != QLatin1String("not copied"))
                fail(QStringLiteral("category paths are not copied, or the setting is left out"));
            row.setup.drillCopiesCategoryPaths = false;
        } else if (name == QLatin1String("date check")) {
            row.setup.dateCheck = value == QLatin1String("none") ? QString() : unquoted(value);
        } else if (name == QLatin1String("query needs")) {
            const int split = value.indexOf(QLatin1String(", else "));
            if (split < 0)
                fail(QStringLiteral("query needs reads <edit> or <edit>, else \"message\", not '%1'").arg(value));
            for (const QString& edit : value.left(split).split(QStringLiteral(" or ")))
                row.setup.queryNeeds << edit.trimmed();
            row.setup.queryNeedsMessage = unquoted(value.mid(split + 7).trimmed());
        } else if (name == QLatin1String("post-pass")) {
            row.setup.postPass = unquoted(value);
        } else if (name == QLatin1String("line number") || name == QLatin1String("opens only with")) {
            if (row.setup.drill != ReportSetup::Drill::Document)
                fail(QStringLiteral("only a document drill-down takes a %1").arg(name));
            (name == QLatin1String("line number") ? row.setup.serialNoColumn : row.setup.requiredColumn) = unquoted(value);
        } else {
            fail(QStringLiteral("'%1' is no setting of a report").arg(name));
        }
    }

    // What a row needs from its settings, once they are read.
    void finish(const ReportRow& row)
    {
        line = row.line;
        report = row.className;
        const ReportSetup& s = row.setup;
        for (const DrillKey& key : s.drillKeys)
            if (!key.text.endsWith(QLatin1Char('\'')))
                fail(key.text.isEmpty() ? QStringLiteral("a key text is given for each key column")
                                        : QStringLiteral("a key text ends with the quote that opens the value"));
        if (byPrefix != !s.documentsByPrefix.empty())
            fail(QStringLiteral("a document by number prefix is chosen by its prefix forms, and only such a one"));
        if (!s.drillFills.empty() && s.drill != ReportSetup::Drill::DetailReport)
            fail(QStringLiteral("only a detail report's edits are filled from the row"));
        if (!s.documentsByType.empty() && s.documentTypeColumn.isEmpty())
            fail(QStringLiteral("type forms choose a document by type"));
        for (const ReportParameter& p : s.parameters) {
            const bool date = p.kind == ReportParameter::BeginDate || p.kind == ReportParameter::EndDate;
            const int tag = p.kind == ReportParameter::BeginDate ? 31 : 32;
            if (std::none_of(s.filters.begin(), s.filters.end(), [&](const FilterControl& f) {
                    return date ? f.tag == tag : f.field.compare(p.field, Qt::CaseInsensitive) == 0;
                }))
                fail(date ? QStringLiteral("parameter :%1 needs the panel's date range").arg(p.name)
                          : QStringLiteral("parameter :%1: the panel has no control on %2").arg(p.name, p.field));
        }
        if (!s.postPass.isEmpty() && s.parameters.empty())
            fail(QStringLiteral("a post-pass belongs to a report with parameters"));
        byPrefix = false;
    }

    ReportRow readRow(const QStringList& cells)
    {
        ReportRow row;
        row.line = line;
        row.className = unquoted(cells[0]);
        report = row.className;
        static const QRegularExpression classRe(QStringLiteral("^Tfrm[A-Za-z0-9_]+$"));
        if (!classRe.match(row.className).hasMatch())
            fail(QStringLiteral("a report's form is a class name beginning with Tfrm"));
        ReportSetup& s = row.setup;
        s.formName = row.className.mid(1);
        s.caption = unquoted(cells[1]);
        s.dataNo = unquoted(cells[2]);
        if (auto [period, note] = takeValue(cells[3]); !isNone(period)) {
            s.periodField = period;
            s.periodEndsToday = note.contains(QLatin1String("to today"));
        }
        readDrill(cells[4], s);
        if (!isNone(cells[5]))
            for (const QString& name : splitOutsideQuotes(cells[5], QLatin1Char(',')))
                s.sumFields << unquoted(name);
        readPanel(cells[6], s);
        return row;
    }
};

} // namespace reporttable

// Reads a report table; throws ReportTableError at the first fault.
inline std::vector<ReportRow> readReportTable(const QString& text)
{
    std::vector<ReportRow> rows;
    reporttable::Reader reader;
    bool header = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        reader.line = i + 1;
        const QString raw = lines[i];
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (raw.startsWith(QLatin1String("    "))) {
            if (rows.empty())
                reader.fail(QStringLiteral("a setting stands under its report's row"));
            reader.readSetting(line, rows.back());
            continue;
        }
        if (!line.startsWith(QLatin1Char('|')))
            reader.fail(QStringLiteral("a report is a row beginning with '|'"));
        QStringList cells = reporttable::splitOutsideQuotes(line.mid(1), QLatin1Char('|'));
        if (cells.size() > 1 && cells.back().isEmpty())
            cells.removeLast();
        if (!header) {
            if (cells.value(0) != QLatin1String("Form"))
                reader.fail(QStringLiteral("the table begins with its header: | Form | Caption | Key | …"));
            header = true;
            continue;
        }
        if (cells.value(0).startsWith(QLatin1String("---")))
            continue;
        if (cells.size() < 7 || cells.size() > 8) {
            reader.report.clear();
            reader.fail(QStringLiteral("a report row has seven columns and the notes"));
        }
        if (!rows.empty())
            reader.finish(rows.back());
        reader.line = i + 1;
        rows.push_back(reader.readRow(cells));
    }
    if (!rows.empty())
        reader.finish(rows.back());
    return rows;
}

// Registers every row of a report table with the form registry, each without
// a class of its own (a chart row as a chart report). A faulty row throws
// ReportTableError: the account builder refuses it first.
void registerReportTable(const QString& text);
// Every row registered so far, in the order registered (a class registered
// again keeps its place): what the test of every report walks.
const std::vector<ReportRow>& registeredReportRows();

} // namespace framework
