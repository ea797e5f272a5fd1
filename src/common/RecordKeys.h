#pragma once
// Keys of new records: record keys (the organisation mark and a running
// number), user-visible numeric codes, column maxima, and the organisation
// mark itself. Table and column names come from the program, never from the
// user. Record keys are 64-bit: a long mark or a high counter does not wrap.

#include "platform/db/Value.h"

#include <QString>
#include <cstdint>

namespace db { class Connection; }

namespace common {

// A new record key: OrganisationMark followed by width digits. The highest key
// plus one when it is exactly width digits longer than the mark, else the mark
// and "000001" cut to width. Leading zeros of the mark ("0001") are kept: the
// keys under it still count and the next one is padded back to full length.
// A width above 6 shows "表序号超过6位" and gives an empty key.
QString NextCode(db::Connection& connection, const QString& tableName, const QString& fieldName, int width);

// NextCode in two steps, for a program that makes many keys in one
// transaction: the highest key as NextCode reads it (null: none), and the key
// that follows a highest key. After inserting a key, its number
// (key.toLongLong()) is the highest when greater than the one held.
db::Value HighestCode(db::Connection& connection, const QString& tableName, const QString& fieldName);
QString NextCodeAfter(const db::Value& highest, int width);

// A numeric code of width digits: the highest numeric code of that length plus
// one, left-padded with zeros (not cut when longer); "0…01" on none.
QString NextNumericCode(db::Connection& connection, const QString& tableName, const QString& fieldName, int width);

// The column's maximum as an integer; 0 for an empty table.
std::int64_t MaxOfField(db::Connection& connection, const QString& tableName, const QString& fieldName);

// Gives the account a mark when OrganisationMark is empty: the own company's
// OrganCode, or "1111" with a new own-company row; the registry row of the
// account is updated to the mark.
void EnsureOrganisationMark(db::Connection& connection);

// The account's own company row holds its mark; the registry row keeps a
// copy. Writing both (the own-company dialog, the system rebuild) is one
// transaction that the embedded server commits file by file, the account's
// first, so a stop between the two leaves the registry behind: on the
// account's next choice the mark is the account's again (OrganisationMark)
// and the registry row is brought in line. Nothing when the account has no
// mark yet.
void FollowAccountOrganisationMark(db::Connection& connection);

} // namespace common
