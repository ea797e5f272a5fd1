#pragma once
// The computer's name as the user log records it.

#include <QString>

namespace common {

// The network name, at most 15 characters; "127.0.0.1" when it cannot be
// read, "未知计算机" when it comes back empty.
QString GetComputerLabel();

} // namespace common
