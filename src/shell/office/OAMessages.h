#pragma once
// OA messages between the operators of one account: one FZOAInfo row per
// message and receiver.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace db { class Connection; }

namespace office {

// Writes the message once per receiver (their JBUser.UserNo) with Flag 0, all
// in one transaction: either every receiver gets it or none does. A failure
// rolls back and reaches the caller.
void SendOAMessage(db::Connection& connection, const QString& senderNo, const QStringList& receiverNos,
                   const QDateTime& sendTime, const QString& subject, const QString& message);

struct OAMessage {
    std::int64_t id = 0;
    QString senderNo;
    QString senderName;
    QDateTime sendTime;
    QString subject;
    QString message;
};

// The messages to receiverNo not shown yet, oldest first.
std::vector<OAMessage> ReadIncomingOAMessages(db::Connection& connection, const QString& receiverNo);

// Marks the message shown: Flag 1, ReceiveTime receivedAt. The poll never
// shows it again.
void MarkOAMessageRead(db::Connection& connection, std::int64_t messageId, const QDateTime& receivedAt);

} // namespace office
