#include "platform/db/Command.h"

namespace db {

std::int64_t Command::execute(RowSink* sink)
{
    if (!connection_)
        throw Error(ErrorCode::ConnectionLost, QStringLiteral("Operation is not allowed when the object is closed."));
    return connection_->execute(text_, parseParameters_ ? &parameters_ : nullptr, sink, parseParameters_);
}

} // namespace db
