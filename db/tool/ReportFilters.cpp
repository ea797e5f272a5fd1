/*
 * Builds XTFCondition rows for two kinds of list, reports and finders, and proves each field by
 * running it in the list's SQL on the account. The meta rows are indexed first: keys and captions
 * already taken, visible grid columns, and the SQL of each template. Reports and finders are then
 * brought into one common form, and a single loop turns their columns into rows. The sets of used
 * keys and captions grow as rows are added, so the order of the lists decides the keys and which
 * of two equal captions gets the field.
 */
#include "ReportFilters.h"

#include "ReportChecks.h"
#include "SourceError.h"
#include "TemplateTempTables.h"

#include "framework/reports/TemplateColumns.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace dbbuild {

namespace {

constexpr int FieldNameWidth = 100;   // XTFCondition.FieldsName

// A missing field and a NULL both come back as an empty string, so callers cannot tell them apart.
// The name must match in case.
QString fieldOf(const Row& row, const char* name)
{
    for (const RowField& f : row.fields)
        if (f.name == QLatin1String(name))
            return f.value.value_or(QString());
    return {};
}

struct GridColumn {
    QString field;
    QString caption;
};

// A list 高级查询 narrows: its module key and its templates, each with one
// "%s" where the condition goes.
struct FieldList {
    // For a report this is the form name of its setup, for a finder its name. Captions are unique
    // within it, so two lists with the same key share their fields.
    QString moduleNo;
    std::vector<std::pair<QString, QString>> templates;   // key, SQL
    QString file;
    int line = 0;
    QString owner;   // the report's class or the finder's name, for messages
    // A report's period column, and its caption: the 时间段 menu narrows
    // the rows by the list's date fields, so the period column is one.
    QString periodField;
    QString periodCaption;
    // Set for a report that hides 高级查询: its grid columns are passed over and only the period field
    // can come out.
    bool periodOnly = false;
};

// The source text with its comments blanked out (lines kept) and its string
// literals as they stand.
QString withoutComments(const QString& text)
{
    // The scan reads text and blanks out. Both keep the same length and line breaks, so an offset
    // in the result still gives the right source line.
    QString out = text;
    const qsizetype n = out.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < n; ++i)
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            blank(i, end < 0 ? n : end);
            // The index is left on the last character dealt with, here the line break, because the
            // loop's own step moves past it.
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            if (open < 0)
                break;
            // A raw string ends at its own delimiter: for R"re( the search is for )re", so quotes
            // and slashes inside it are passed over.
            const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = text.indexOf(close, open);
            i = end < 0 ? n : end + close.size() - 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            // A backslash takes the next character with it, so \" does not end the literal. The
            // scan also stops at the line's end, so a lone apostrophe, as in 1'000, affects no
            // more than its own line.
            while (j < n && text[j] != c && text[j] != QLatin1Char('\n'))
                j += text[j] == QLatin1Char('\\') ? 2 : 1;
            i = j;
        }
    }
    return out;
}

// The module's own sources: every .h and .cpp below its folder but those of
// a tests/ folder or of another module's folder.
QStringList moduleSources(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        bool own = true;
        // Walks up from the file's folder to the module's. The module's own folder is not tested,
        // so a module.txt there excludes nothing.
        for (QString dir = QFileInfo(file).path(); dir != folder && dir.startsWith(folder); dir = QFileInfo(dir).path())
            if (QFileInfo(dir).fileName() == QLatin1String("tests") || QFileInfo::exists(dir + QStringLiteral("/module.txt")))
                own = false;
        if (own)
            files << file;
    }
    // QDirIterator promises no order. Sorting keeps the finders, and with them the keys given out
    // later, the same from one build to the next.
    files.sort();
    return files;
}

} // namespace

std::vector<FinderSource> readFinderSetups(const AccountSource& source)
{
    // Between the parts no brace or semicolon may stand, which keeps a match inside one
    // initialiser. The fields must come in the order name, dataNo, detailDataNo; for .name = "A",
    // .dataNo = "B" the captures are A, B and an empty third.
    static const QRegularExpression setup(
        QStringLiteral(R"re(\.name\s*=\s*"([^"]+)"[^{};]*?\.dataNo\s*=\s*"([^"]+)"(?:[^{};]*?\.detailDataNo\s*=\s*"([^"]*)")?)re"));
    std::vector<FinderSource> finders;
    QHash<QString, std::size_t> byName;
    for (const ModuleManifest& m : source.modules) {
        for (const QString& file : moduleSources(m.folder)) {
            const QString text = withoutComments(readSourceFile(file));
            for (auto it = setup.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                // The line is the number of line breaks before the match plus one, which holds
                // because blanking the comments kept the breaks.
                FinderSource f{match.captured(1), match.captured(2), match.captured(3), file,
                               int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1};
                // Names are compared without regard to case. The map holds an index, not a
                // pointer, since finders may move its elements as it grows. A repeat with the same
                // template is dropped and the first setup stays.
                const auto known = byName.constFind(f.name.toLower());
                if (known != byName.constEnd()) {
                    if (finders[*known].dataNo.compare(f.dataNo, Qt::CaseInsensitive) != 0)
                        throw SourceError(f.file, f.line, QStringLiteral("finder %1 is set up at %2:%3 with template %4")
                                                              .arg(f.name, finders[*known].file)
                                                              .arg(finders[*known].line)
                                                              .arg(finders[*known].dataNo));
                    continue;
                }
                byName.insert(f.name.toLower(), finders.size());
                finders.push_back(std::move(f));
            }
        }
    }
    return finders;
}

std::vector<Row> advancedQueryRows(const AccountSource& source, db::Connection& account)
{
    QSet<QString> usedKeys, given;   // given: module and caption, in lower case
    QHash<QString, QStringList> givenDates;   // the date fields the modules' rows give, by module in lower case
    QHash<QString, std::vector<GridColumn>> shown;   // by the template's key in upper case
    for (const Row& r : source.meta.rows) {
        if (r.table.compare(QLatin1String("XTFCondition"), Qt::CaseInsensitive) == 0) {
            usedKeys << fieldOf(r, "FilterID");
            given << (fieldOf(r, "ModuleNo") + QLatin1Char('\n') + fieldOf(r, "CFieldName")).toLower();
            // The same pair, 3 and 2, that this function writes for a date column below, so a
            // module's own date row can stand for the period field.
            if (fieldOf(r, "DataType") == QLatin1String("3") && fieldOf(r, "TypeValue") == QLatin1String("2"))
                givenDates[fieldOf(r, "ModuleNo").toLower()] << fieldOf(r, "FieldsName");
        } else if (r.table.compare(QLatin1String("XTSqlField"), Qt::CaseInsensitive) == 0
                   && fieldOf(r, "ClientVisibleFlag") != QLatin1String("0")) {
            // A column row without ClientVisibleFlag counts as shown, since only "0" hides it. The
            // columns keep the order of the meta rows.
            shown[fieldOf(r, "DataNo").toUpper()].push_back({fieldOf(r, "SqFieldName"), fieldOf(r, "CClientName")});
        }
    }
    QHash<QString, QString> sqlOf;
    for (const Template& t : source.meta.templates)
        sqlOf.insert(t.dataNo.toUpper(), t.sql);

    std::vector<FieldList> lists;
    for (const ReportTableRow& t : readReportTables(source)) {
        const framework::ReportSetup& s = t.row.setup;
        // A report without 高级查询 keeps its period column alone.
        const bool periodOnly = s.hidden.contains(QStringLiteral("高级查询"));
        // With the grid columns left out, a report without a period column has nothing to offer.
        if (s.parameterVariant() || (periodOnly && s.periodField.trimmed().isEmpty()))
            continue;
        const QString sql = sqlOf.value(s.dataNo.toUpper());
        if (sql.isEmpty())
            continue;   // checkReports names the missing template
        FieldList list{s.formName, {{s.dataNo, sql}}, t.file, t.row.line, t.row.className};
        list.periodOnly = periodOnly;
        list.periodField = s.periodField.trimmed();
        list.periodCaption = QStringLiteral("日期");
        // The first panel edit on the period column lends its caption, unless that merely repeats
        // the field's name. For the field a.OrderDate, the caption "OrderDate" leaves 日期 in place,
        // while "单据日期" replaces it.
        for (const framework::FilterControl& f : s.filters)
            if (f.tag == 31 && !f.caption.isEmpty()
                && f.caption.compare(f.field.section(QLatin1Char('.'), -1), Qt::CaseInsensitive) != 0
                && f.field.section(QLatin1Char('.'), -1).compare(list.periodField.section(QLatin1Char('.'), -1), Qt::CaseInsensitive) == 0) {
                list.periodCaption = f.caption;
                break;
            }
        lists.push_back(std::move(list));
    }
    // A finder puts its condition behind its master template's " where ".
    const QString whereCondition = QStringLiteral("\n where %s");
    for (const FinderSource& f : readFinderSetups(source)) {
        FieldList list{f.name, {}, f.file, f.line, f.name};
        if (const QString sql = sqlOf.value(f.dataNo.toUpper()); !sql.isEmpty()) {
            list.templates.push_back({f.dataNo, sql + whereCondition});
        } else {
            // No template has exactly this key, so each one whose key begins with it is taken,
            // less those of the line template. With dataNo Sel and detailDataNo SelLine, SelA and
            // SelB are taken and SelLineA is not. The test for an empty detail key is needed
            // because every string starts with an empty one.
            for (const Template& t : source.meta.templates)
                if (t.dataNo.startsWith(f.dataNo, Qt::CaseInsensitive)
                    && (f.detailDataNo.isEmpty() || !t.dataNo.startsWith(f.detailDataNo, Qt::CaseInsensitive)))
                    list.templates.push_back({t.dataNo, t.sql + whereCondition});
        }
        if (list.templates.empty())
            throw SourceError(f.file, f.line, QStringLiteral("finder %1: no template %2").arg(f.name, f.dataNo));
        lists.push_back(std::move(list));
    }

    std::vector<Row> rows;
    qint64 nextKey = FilterFirstKey;
    for (const FieldList& list : lists) {
        auto fail = [&](const QString& message) {
            throw SourceError(list.file, list.line, QStringLiteral("%1: %2").arg(list.owner, message));
        };
        auto run = [&](const QString& sql, const QString& condition) {
            // Replaces in a copy, so the list's SQL keeps its "%s" for the next condition. Only
            // success or failure matters here; the rows are not looked at.
            account.execute(QString(sql).replace(QStringLiteral("%s"), condition));
        };
        auto add = [&](const QString& key, const QString& expression, const QString& caption, const QString& dataType,
                       const QString& typeValue) {
            // Skips keys the modules' rows hold: if 1111200001 is taken, the first row made gets
            // 1111200002.
            while (usedKeys.contains(QString::number(nextKey)))
                ++nextKey;
            const QString filterId = QString::number(nextKey++);
            usedKeys << filterId;
            // Marks the caption as taken, so a later template or list of the same module key adds
            // no second field under it.
            given << key;
            rows.push_back({QStringLiteral("XTFCondition"), list.file, list.line,
                            {{QStringLiteral("FilterID"), filterId},
                             {QStringLiteral("ModuleNo"), list.moduleNo},
                             {QStringLiteral("FieldsName"), expression},
                             {QStringLiteral("CFieldName"), caption},
                             {QStringLiteral("DataType"), dataType},
                             {QStringLiteral("TypeValue"), typeValue},
                             {QStringLiteral("DemandFlag"), QStringLiteral("0")}}});
        };
        // Compares only what follows the last dot, so a.OrderDate and b.orderdate are the same
        // column, while a call such as Convert(char(10),a.OrderDate,120) is not.
        const auto isPeriod = [&](const QString& expression) {
            return !list.periodField.isEmpty()
                && expression.section(QLatin1Char('.'), -1).trimmed().compare(list.periodField.section(QLatin1Char('.'), -1),
                                                                             Qt::CaseInsensitive) == 0;
        };
        const QStringList& dated = givenDates[list.moduleNo.toLower()];
        bool periodRow = std::any_of(dated.begin(), dated.end(), isPeriod);
        for (const auto& [dataNo, sql] : list.templates) {
            if (list.periodOnly)
                break;
            QHash<QString, db::FieldType> types;
            try {
                // The template's temporary tables must be there before its SQL can run.
                for (const QString& statement : templateTempTables(sql))
                    account.execute(statement);
                // The condition 1=2 lets no line through, so the query serves for the names and
                // types of its columns.
                if (const auto result = db::query(account, QString(sql).replace(QStringLiteral("%s"), QStringLiteral(" 1=2 "))))
                    for (const db::ColumnInfo& c : result->columns)
                        types.insert(c.name.toLower(), c.type);
            } catch (const db::Error& e) {
                fail(QStringLiteral("template %1 does not run: %2").arg(dataNo, e.message()));
            }
            for (const GridColumn& column : shown.value(dataNo.toUpper())) {
                const QString key = (list.moduleNo + QLatin1Char('\n') + column.caption).toLower();
                if (given.contains(key))
                    continue;
                // A column with no expression to name, or a total, is left out without an error.
                const std::optional<framework::TemplateColumn> from = framework::templateColumn(sql, column.field);
                if (!from || from->kind == framework::TemplateColumn::Total)
                    continue;
                // Runs of blanks and line breaks shrink to one blank before the length is
                // measured, so the SQL's layout does not count against the width.
                const QString expression = from->expression.simplified();
                if (expression.size() > FieldNameWidth)
                    fail(QStringLiteral("column %1 of template %2: its expression is longer than a field's name holds (%3): %4")
                             .arg(column.field, dataNo)
                             .arg(FieldNameWidth)
                             .arg(expression));
                // The field runs on every template the list may show.
                for (const auto& [otherNo, otherSql] : list.templates) {
                    try {
                        // Is Null takes text, numbers and dates alike, so one condition tests any
                        // expression. The template the column comes from is among those run.
                        run(otherSql, QStringLiteral(" (%1) Is Null Or 1=1 ").arg(expression));
                    } catch (const db::Error& e) {
                        fail(QStringLiteral("column %1 of template %2 gives no condition on template %3 (%4): %5")
                                 .arg(column.field, dataNo, otherNo, expression, e.message()));
                    }
                }
                // Text is the starting point, and it stays for a column whose type is unknown or
                // which the result did not name. Numbers and booleans change only the first value,
                // dates both.
                QString dataType = QStringLiteral("1"), typeValue = QStringLiteral("1");
                switch (types.value(column.field.toLower(), db::FieldType::Unknown)) {
                case db::FieldType::DateTime: dataType = QStringLiteral("3"); typeValue = QStringLiteral("2"); break;
                case db::FieldType::Integer:
                case db::FieldType::Float:
                case db::FieldType::Boolean: dataType = QStringLiteral("2"); break;
                default: break;
                }
                // The period column counts as covered only if it comes out as a date; one the grid
                // shows as text still gets the separate row below.
                periodRow = periodRow || (dataType == QLatin1String("3") && isPeriod(expression));
                add(key, expression, column.caption, dataType, typeValue);
            }
        }
        // A period column the grid does not show (a summary's lines are
        // dated, its rows are not) is a date field all the same.
        if (!list.periodField.isEmpty() && !periodRow) {
            QString caption = list.periodCaption;
            // The caption may already belong to another column of this module key, so the period
            // then goes under 时间段.
            if (given.contains((list.moduleNo + QLatin1Char('\n') + caption).toLower()))
                caption = QStringLiteral("时间段");
            for (const auto& [dataNo, sql] : list.templates) {
                try {
                    // Makes the server use the column as a date in each template: for 2000-01-03
                    // the difference is -2, which meets the condition, and for 1999-12-31 it is 1,
                    // which does not.
                    run(sql, QStringLiteral(" DateDiff(day,%1,'2000-01-01')<=0 ").arg(list.periodField));
                } catch (const db::Error& e) {
                    fail(QStringLiteral("the period column %1 gives no condition on template %2: %3")
                             .arg(list.periodField, dataNo, e.message()));
                }
            }
            add((list.moduleNo + QLatin1Char('\n') + caption).toLower(), list.periodField, caption, QStringLiteral("3"),
                QStringLiteral("2"));
        }
    }
    return rows;
}

} // namespace dbbuild
