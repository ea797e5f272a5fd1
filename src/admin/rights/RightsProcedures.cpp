/*
 * Provides the two queries the rights editor reads and the text form of its module condition.
 * ModuleConditionText writes a condition and ParseModuleCondition reads it back, so the two must
 * change together. P_IniModuleName runs no part of the text it receives: it parses it, binds the
 * group path and builds its own SQL.
 */
#include "admin/rights/RightsProcedures.h"

#include "platform/db/ProcedureRegistry.h"

#include <QRegularExpression>

namespace rights {

namespace {

void groupRight(db::ProcedureCall& call)
{
    db::Parameters params;
    params.set(QStringLiteral("GroupNo"), call.in(QStringLiteral("GroupNo")).toString());
    // SelectStr starts as N on each row. The inner join leaves out right types that have no row in
    // XTSysRight.
    call.returnQueryRows(QStringLiteral("Select a.GroupNo,Cast('N' As varchar(1)) As SelectStr,a.RightTypeNo,"
                                        "b.RightTypeName,b.AsRightName,b.SysFlag "
                                        "From XTGroupRight a Inner Join XTSysRight b On a.RightTypeNo=b.RightTypeNo "
                                        "Where a.GroupNo=:GroupNo Order By a.RightTypeNo"),
                         &params);
}

void iniModuleName(db::ProcedureCall& call)
{
    const QString text = call.in(QStringLiteral("Condition")).toString();
    const std::optional<ModuleCondition> condition = ParseModuleCondition(text);
    // Raised as an error, since an empty result would look like a group without modules.
    if (!condition)
        throw db::Error(db::ErrorCode::BadArgument,
                        QStringLiteral("P_IniModuleName: the module condition '%1' is not a group condition.").arg(text));
    db::Parameters params;
    // The path is a prefix: 01 becomes 01%, which finds the group 01 and also 0102.
    params.set(QStringLiteral("Pattern"), condition->autoCode + QLatin1Char('%'));
    params.set(QStringLiteral("ReportGroup"), ReportGroupName);
    QString sql = QStringLiteral("Select a.ModuleName,a.ModuleId,a.ModuleNo,Cast(0 As bit) As SelectFlag "
                                 "From XTModule a Inner Join XTModuleGroup b On a.GroupNo=b.GroupNo "
                                 "Where b.AutoCode Like :Pattern");
    if (condition->excludeReportGroups)
        sql += QStringLiteral(" And b.GropName<>:ReportGroup");
    sql += QStringLiteral(" Order By a.SerialNo,a.ModuleId");
    call.returnQueryRows(sql, &params);
}

} // namespace

QString ModuleConditionText(const QString& autoCode, bool excludeReportGroups)
{
    QString condition = QStringLiteral(" AutoCode like '") + autoCode + QStringLiteral("%'");
    // No space is needed before And, because the closing quote ends the literal. For 01 the text
    // is AutoCode like '01%'And GropName<>'单据报表', with a blank at each end.
    if (excludeReportGroups)
        condition += QStringLiteral("And GropName<>'") + ReportGroupName + QStringLiteral("' ");
    return condition;
}

std::optional<ModuleCondition> ParseModuleCondition(const QString& condition)
{
    // A group path is made of group numbers: letters and digits only, so it
    // can hold no wildcard and no quote.
    static const QRegularExpression form(
        QStringLiteral("^\\s*AutoCode\\s+like\\s+'([0-9A-Za-z]+)%'\\s*(And\\s+GropName\\s*<>\\s*'单据报表'\\s*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at both ends, so extra text fails the match. It spells the report
    // group's name out, so a change of ReportGroupName has to be made there too.
    const QRegularExpressionMatch match = form.match(condition);
    if (!match.hasMatch())
        return std::nullopt;
    // The second group is the optional And part; when it is absent its length is 0 and the flag
    // becomes false.
    return ModuleCondition{match.captured(1), match.capturedLength(2) > 0};
}

void registerRightsProcedures()
{
    db::ProcedureRegistry::add(QStringLiteral("P_GroupRight"), {{QStringLiteral("GroupNo")}}, groupRight);
    db::ProcedureRegistry::add(QStringLiteral("P_IniModuleName"),
                               {{QStringLiteral("Condition")}, {QStringLiteral("UserNo"), false, db::Value(QString())}},
                               iniModuleName);
}

} // namespace rights
