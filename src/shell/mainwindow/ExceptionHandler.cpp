#include "shell/mainwindow/ExceptionHandler.h"

#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>

namespace shell {

namespace {

std::function<void()>& programEnd()
{
    static std::function<void()> end;
    return end;
}

} // namespace

void HandleApplicationException(std::exception_ptr error)
{
    // Detached while it works: an exception raised by its own messages or the
    // reconnect goes to the application's default handling, not back here.
    ui::Application::setExceptionHandler(nullptr);
    struct Reattach {
        ~Reattach() { ui::Application::setExceptionHandler(HandleApplicationException); }
    } reattach;

    if (!common::DMFM) {
        common::ShowError(ui::Application::exceptionText(error));
        return;
    }
    // The handler is the program's, not a window's: what it tests and
    // repairs is the account's shared connection.
    db::Connection& connection = common::SharedConnection();
    const bool ended = connection.sessionEnded()
        || (!connection.errors().isEmpty() && !common::ConnectionAlive(connection));
    if (!ended) {
        // The connection is healthy: the failure belongs to the action, and
        // the user must learn that it did not happen.
        common::ShowError(ui::Application::exceptionText(error));
        return;
    }
    if (common::Reconnect(connection))
        return;
    ui::dialogs().message({QStringLiteral("提示"), QStringLiteral("无法连接到服务器！ 系统将退出。"), ui::MessageIcon::Error,
                           ui::MessageButtons::Ok, ui::Answer::Ok});
    EndProgramWith(1);
}

void InstallApplicationExceptionHandler()
{
    ui::Application::setExceptionHandler(HandleApplicationException);
    common::ReconnectBeforePresses(true);
}

void EndProgramWith(int exitCode)
{
    if (programEnd())
        programEnd()();
    else
        QCoreApplication::exit(exitCode);
}

void setProgramEnd(std::function<void()> end)
{
    programEnd() = std::move(end);
}

} // namespace shell
