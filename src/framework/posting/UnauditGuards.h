#pragma once
// Refusals of a document's un-audit that modules above the document's own
// register, by the document's table: the inspection refuses to un-audit a
// purchase order an inspection names. A guard gives the refusal's text, or
// an empty text to let the un-audit go on.

#include <QString>
#include <functional>

namespace db { class Connection; }

namespace posting {

using UnauditGuard = std::function<QString(db::Connection& connection, const QString& orderNo)>;

void registerUnauditGuard(const QString& documentTable, UnauditGuard guard);

// The first refusal of the guards registered for the table, or empty.
QString unauditGuardRefusal(db::Connection& connection, const QString& documentTable, const QString& orderNo);

} // namespace posting
