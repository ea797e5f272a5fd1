#pragma once
// The computer's name as the user log records it.

#include <QString>
#include <optional>

namespace common {

// The label of a network name: at most 15 characters; "127.0.0.1" when the
// name could not be read (no value), "未知计算机" when it came back empty.
QString ComputerLabelFrom(const std::optional<QString>& name);

// The label of this computer's network name.
QString GetComputerLabel();

} // namespace common
