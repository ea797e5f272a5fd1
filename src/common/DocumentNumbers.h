#pragma once
// Document numbers from the numbering table JBBill (one row per document
// type, found by BillName). NumberingMode 0 numbers by date and daily serial
// (prefix + YYYYMMDD + "-" + 4-digit serial); any other mode numbers by one
// running counter (mark + prefix + counter padded to SerialNoLength).
// commit 1 takes the number (writes the counter back at once); any other value
// only previews it. A type without a row shows "未找到该表相关单类型名" and
// gives an empty number. Nothing is locked: the document table's unique key
// refuses a number two clients drew at once.

#include "common/DataModule.h"

#include <QString>

namespace common {

QString NextDocumentNumber(db::Connection& connection, const QString& billName, int commit);
QString NextSequentialNumber(db::Connection& connection, const QString& billName, int commit);
QString NextDatedNumber(db::Connection& connection, const QString& billName, int commit);

// Shared-connection form, kept until every caller passes its connection.
inline QString NextDocumentNumber(const QString& billName, int commit) { return NextDocumentNumber(SharedConnection(), billName, commit); }
// Shared-connection form, kept until every caller passes its connection.
inline QString NextSequentialNumber(const QString& billName, int commit) { return NextSequentialNumber(SharedConnection(), billName, commit); }
// Shared-connection form, kept until every caller passes its connection.
inline QString NextDatedNumber(const QString& billName, int commit) { return NextDatedNumber(SharedConnection(), billName, commit); }

} // namespace common
