#pragma once
// The one place where a value becomes a SQL text literal or a LIKE pattern.

#include <QString>

namespace db {

// 'text' with every quote doubled: O'Brien -> 'O''Brien'.
QString quoted(const QString& text);

// A LIKE pattern that matches any text containing the text literally: its
// %, _ and [ lose their wildcard meaning (O_1 -> %O[_]1%).
QString likeContains(const QString& text);

} // namespace db
