#pragma once
// The procedures the rights editor reads:
//   P_GroupRight @GroupNo: the right types a module group offers
//     (GroupNo, SelectStr 'N', RightTypeNo, RightTypeName, AsRightName, SysFlag);
//   P_IniModuleName @Condition, @UserNo: the modules of the groups the
//     condition names (ModuleName, ModuleId, ModuleNo, SelectFlag false).
// The condition is " AutoCode like '<AutoCode>%'", optionally followed by
// "And GropName<>'单据报表'"; the procedure reads the group path out of it
// and binds it, and refuses any other text.

#include <QString>
#include <optional>

namespace rights {

// The module groups of documents' reports, which a user's rights list apart.
inline const QString ReportGroupName = QStringLiteral("单据报表");

struct ModuleCondition {
    QString autoCode;           // the group path the modules' groups start with
    bool excludeReportGroups;   // leaves out the groups named "单据报表"
};

// The rights editor's module condition for a group path.
QString ModuleConditionText(const QString& autoCode, bool excludeReportGroups);
// Reads a condition back; nothing when the text is not one of the two forms.
std::optional<ModuleCondition> ParseModuleCondition(const QString& condition);

void registerRightsProcedures();

} // namespace rights
