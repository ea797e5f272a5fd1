#pragma once
// The one place where a value becomes a SQL text literal.

#include <QString>

namespace db {

// 'text' with every quote doubled: O'Brien -> 'O''Brien'.
QString quoted(const QString& text);

} // namespace db
