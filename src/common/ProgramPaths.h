#pragma once
// The program folder: where ConfigServer.ini, account.mis, Upgrade.dat,
// Data/, Temp/ and Server/ live. It is the executable's folder unless
// --home (or a test) names another one.

#include <QString>

namespace common {

QString programFolder();
void setProgramFolder(const QString& path);
// A path below the program folder ("Data/Korv.dat").
QString programFile(const QString& relative);

} // namespace common
