/*
 * Gives the follow-up steps their access to single document fields, the number in a link column
 * and the HasRed flag, found by table and order number. Trimming makes a blank link read as empty.
 */
#include "framework/posting/PostingSteps.h"

#include "framework/documents/DocumentFlags.h"

namespace posting {

QString linkedNumber(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo)
{
    return framework::GetDocumentField(connection, table, column, orderNo).trimmed();
}

bool hasRed(db::Connection& connection, const QString& table, const QString& orderNo)
{
    return framework::IsDocumentFlagSet(connection, table, framework::status::HasRed, orderNo);
}

void setLink(db::Connection& connection, const QString& table, const QString& column, const QString& orderNo,
             const QString& number)
{
    // The order number goes before the column here; both are strings, so a swap would still
    // compile.
    framework::SetDocumentField(connection, table, orderNo, column, number);
}

void markHasRed(db::Connection& connection, const QString& table, const QString& orderNo)
{
    framework::MarkHasRed(connection, table, orderNo);
}

} // namespace posting
