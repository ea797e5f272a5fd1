/*
 * Forwards a command's text, parameters and sink to its connection.
 */
#include "platform/db/Command.h"
#include "platform/db/ServerMessages.h"

namespace db {

std::int64_t Command::execute(RowSink* sink)
{
    // Reports the same error as a closed connection.
    if (!connection_)
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::ObjectClosed), ServerError::ObjectClosed);
    // With parsing off, parameters already set are withheld.
    return connection_->execute(text_, parseParameters_ ? &parameters_ : nullptr, sink, parseParameters_);
}

} // namespace db
