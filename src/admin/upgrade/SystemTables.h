#pragma once
// The system tables an account's upgrade replaces with the upgrade file's
// rows (UpgradeDatabase.cpp): deleted in this order, copied in the reverse
// one, so that no row refers to one not there. Each version's outline keeps
// a digest of their rows (db/tool/AccountVersions.h): a change of them
// reaches existing accounts only through a new version. Print templates
// (XTReport) are not among them: the upgrade merges those, the account
// keeping its own of a name.

#include <QStringList>

namespace upgrade {

inline const QStringList& replacedSystemTables()
{
    static const QStringList tables = {QStringLiteral("XTFCondition"), QStringLiteral("XTSQLField"),
                                       QStringLiteral("XTSqlData"),    QStringLiteral("XTModule"),
                                       QStringLiteral("XTGroupRight"), QStringLiteral("XTSysRight"),
                                       QStringLiteral("XTModuleGroup"), QStringLiteral("XTTables"),
                                       QStringLiteral("XTUpgrade")};
    return tables;
}

} // namespace upgrade
