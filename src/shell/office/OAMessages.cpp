/*
 * Keeps operator messages as table rows whose Flag goes from 0 to 1. Sending inserts the rows with
 * 0, reading returns a receiver's rows that are still unflagged, and marking takes the id from
 * such a result and sets 1. Reading changes nothing, so a message keeps coming back until it is
 * marked.
 */
#include "shell/office/OAMessages.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

namespace office {

// An empty receiver list commits without inserting, and a number listed twice gets two rows. If
// the third of three inserts throws, the first two are undone as well.
void SendOAMessage(db::Connection& connection, const QString& senderNo, const QStringList& receiverNos,
                   const QDateTime& sendTime, const QString& subject, const QString& message)
{
    const QString insert = QStringLiteral(
        "insert into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject,SendMsg,Flag) "
        "values(:SendOperaterID,:ReceiveOperaterID,:SendTime,:SendSubject,:SendMsg,0)");
    // Stands outside the try, so a failure to begin doesn't lead to a rollback of a transaction
    // that never started.
    connection.beginTrans();
    try {
        for (const QString& receiverNo : receiverNos) {
            db::Parameters params;
            params.set(QStringLiteral("SendOperaterID"), senderNo);
            params.set(QStringLiteral("ReceiveOperaterID"), receiverNo);
            params.set(QStringLiteral("SendTime"), db::Value(sendTime));
            params.set(QStringLiteral("SendSubject"), subject);
            params.set(QStringLiteral("SendMsg"), message);
            connection.execute(insert, &params);
        }
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        throw;
    }
}

std::vector<OAMessage> ReadIncomingOAMessages(db::Connection& connection, const QString& receiverNo)
{
    std::vector<OAMessage> messages;
    db::DataSet rows(&connection);
    rows.setLockType(db::LockType::ReadOnly);
    // The left join keeps messages whose sender has no JBUser row, and a null Flag counts as 0.
    // OAID settles the order of equal send times.
    rows.setCommandText(QStringLiteral(
        "Select a.OAID,a.SendOperaterID,b.UserName,a.SendTime,a.SendSubject,a.SendMsg From FZOAInfo a "
        "Left Join JBUser b On a.SendOperaterID=b.UserNo "
        "Where a.ReceiveOperaterID=:ReceiveOperaterID And IsNull(a.Flag,0)=0 Order By a.SendTime,a.OAID"));
    rows.parameters().set(QStringLiteral("ReceiveOperaterID"), receiverNo);
    rows.open();
    // Fields are read by position, so the select list and the members of OAMessage must keep the
    // same order.
    for (rows.first(); !rows.eof(); rows.next())
        messages.push_back({rows.field(0).asInteger(), rows.field(1).asString().trimmed(),
                            rows.field(2).asString().trimmed(), rows.field(3).asDateTime(),
                            rows.field(4).asString(), rows.field(5).asString()});
    return messages;
}

// An unknown id updates no row; marking a message again replaces its ReceiveTime.
void MarkOAMessageRead(db::Connection& connection, std::int64_t messageId, const QDateTime& receivedAt)
{
    db::Parameters params;
    params.set(QStringLiteral("OAID"), db::Value(messageId));
    params.set(QStringLiteral("ReceiveTime"), db::Value(receivedAt));
    connection.execute(QStringLiteral("Update FZOAInfo Set Flag=1,ReceiveTime=:ReceiveTime Where OAID=:OAID"), &params);
}

} // namespace office
