#pragma once
// Document numbers from the numbering table JBBill (one row per document
// type, found by BillName). NumberingMode 0 numbers by date and daily serial
// (prefix + YYYYMMDD + "-" + 4-digit serial); any other mode numbers by one
// running counter (mark + prefix + counter padded to SerialNoLength).
// commit 1 takes the number: one update moves the counter on under the write
// lock (in the caller's transaction, or in one of its own), so programs
// saving at once never draw the same number; any other value only previews
// it. A type without a row shows "未找到该表相关单类型名" and gives an empty
// number.

#include <QString>

namespace db { class Connection; }

namespace common {

QString NextDocumentNumber(db::Connection& connection, const QString& billName, int commit);
QString NextSequentialNumber(db::Connection& connection, const QString& billName, int commit);
QString NextDatedNumber(db::Connection& connection, const QString& billName, int commit);

} // namespace common
