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

// The messages to receiverNo not shown yet, oldest first; each is marked shown
// (Flag 1, ReceiveTime receivedAt) as it is taken.
std::vector<OAMessage> TakeIncomingOAMessages(db::Connection& connection, const QString& receiverNo,
                                              const QDateTime& receivedAt);

} // namespace office
