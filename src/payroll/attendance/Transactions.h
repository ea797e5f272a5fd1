#pragma once
// How the attendance windows run a piece of work: in one transaction on
// their connection, committed, or rolled back with a message box captioned
// "错误" (error icon) of the prefix and the failure's reason.

#include <QString>
#include <functional>

namespace db { class Connection; }

namespace attendance {

// The failure box: caption "错误", error icon.
void ShowFailure(const QString& text);
// Runs the work in a transaction; true when it committed. A failure rolls
// back and shows prefix + reason ("保存失败！原因：…").
bool RunInTransaction(db::Connection& connection, const QString& prefix, const std::function<void()>& work);

} // namespace attendance
