#include "ReportFilters.h"

#include "ReportChecks.h"
#include "SourceError.h"

#include "framework/reports/TemplateColumns.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <QSet>

namespace dbbuild {

namespace {

constexpr int FieldNameWidth = 100;   // XTFCondition.FieldsName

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

} // namespace

std::vector<Row> reportFilterRows(const AccountSource& source, db::Connection& account)
{
    QSet<QString> usedKeys, given;   // given: module and caption, in lower case
    QHash<QString, std::vector<GridColumn>> shown;   // by the template's key in upper case
    for (const Row& r : source.meta.rows) {
        if (r.table.compare(QLatin1String("XTFCondition"), Qt::CaseInsensitive) == 0) {
            usedKeys << fieldOf(r, "FilterID");
            given << (fieldOf(r, "ModuleNo") + QLatin1Char('\n') + fieldOf(r, "CFieldName")).toLower();
        } else if (r.table.compare(QLatin1String("XTSqlField"), Qt::CaseInsensitive) == 0
                   && fieldOf(r, "ClientVisibleFlag") != QLatin1String("0")) {
            shown[fieldOf(r, "DataNo").toUpper()].push_back({fieldOf(r, "SqFieldName"), fieldOf(r, "CClientName")});
        }
    }
    QHash<QString, QString> sqlOf;
    for (const Template& t : source.meta.templates)
        sqlOf.insert(t.dataNo.toUpper(), t.sql);

    std::vector<Row> rows;
    qint64 nextKey = FilterFirstKey;
    for (const ReportTableRow& t : readReportTables(source)) {
        const framework::ReportSetup& s = t.row.setup;
        if (s.parameterVariant() || s.hidden.contains(QStringLiteral("高级查询")))
            continue;
        const QString sql = sqlOf.value(s.dataNo.toUpper());
        if (sql.isEmpty())
            continue;   // checkReports names the missing template
        auto fail = [&](const QString& message) {
            throw SourceError(t.file, t.row.line, QStringLiteral("%1: %2").arg(t.row.className, message));
        };
        QHash<QString, db::FieldType> types;
        try {
            if (const auto result = db::query(account, QString(sql).replace(QStringLiteral("%s"), QStringLiteral(" 1=2 "))))
                for (const db::ColumnInfo& c : result->columns)
                    types.insert(c.name.toLower(), c.type);
        } catch (const db::Error& e) {
            fail(QStringLiteral("template %1 does not run: %2").arg(s.dataNo, e.message()));
        }
        for (const GridColumn& column : shown.value(s.dataNo.toUpper())) {
            const QString key = (s.formName + QLatin1Char('\n') + column.caption).toLower();
            if (given.contains(key))
                continue;
            const std::optional<framework::TemplateColumn> from = framework::templateColumn(sql, column.field);
            if (!from || from->kind == framework::TemplateColumn::Total)
                continue;
            const QString expression = from->expression.simplified();
            if (expression.size() > FieldNameWidth)
                fail(QStringLiteral("column %1 of template %2: its expression is longer than a field's name holds (%3): %4")
                         .arg(column.field, s.dataNo).arg(FieldNameWidth).arg(expression));
            try {
                account.execute(QString(sql).replace(QStringLiteral("%s"),
                                                     QStringLiteral(" (%1) Is Null Or 1=1 ").arg(expression)));
            } catch (const db::Error& e) {
                fail(QStringLiteral("column %1 of template %2 gives no condition (%3): %4")
                         .arg(column.field, s.dataNo, expression, e.message()));
            }
            QString dataType = QStringLiteral("1"), typeValue = QStringLiteral("1");
            switch (types.value(column.field.toLower(), db::FieldType::Unknown)) {
            case db::FieldType::DateTime: dataType = QStringLiteral("3"); typeValue = QStringLiteral("2"); break;
            case db::FieldType::Integer:
            case db::FieldType::Float:
            case db::FieldType::Boolean: dataType = QStringLiteral("2"); break;
            default: break;
            }
            while (usedKeys.contains(QString::number(nextKey)))
                ++nextKey;
            const QString filterId = QString::number(nextKey++);
            usedKeys << filterId;
            given << key;
            rows.push_back({QStringLiteral("XTFCondition"), t.file, t.row.line,
                            {{QStringLiteral("FilterID"), filterId},
                             {QStringLiteral("ModuleNo"), s.formName},
                             {QStringLiteral("FieldsName"), expression},
                             {QStringLiteral("CFieldName"), column.caption},
                             {QStringLiteral("DataType"), dataType},
                             {QStringLiteral("TypeValue"), typeValue},
                             {QStringLiteral("DemandFlag"), QStringLiteral("0")}}});
        }
    }
    return rows;
}

} // namespace dbbuild
