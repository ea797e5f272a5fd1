/*
 * Routes the program's Qt events through one place where exceptions are caught, and lends windows
 * to the lower layers. notify first runs the callback for a user's press, then Qt's own delivery;
 * what either throws goes to handleException, which calls the installed handler or else shows a
 * message box. The handler and the callback are kept for the whole process and replaced by the
 * static setters, without a lock. The constructor passes the database and file code its progress
 * windows, the repaint during a lock wait and the certificate question.
 */
#include "platform/ui/Application.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/db/pg/PgCertificates.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FetchProgress.h"

#include <QBackingStore>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {
// Made on first use, so a handler can be set before the application object exists.
Application::ExceptionHandler& handler()
{
    static Application::ExceptionHandler h;
    return h;
}

std::function<void()>& beforePress()
{
    static std::function<void()> before;
    return before;
}

// The first contact with a server off this machine: its certificate's
// fingerprint shown, and kept only if the user says so, before anything is
// sent to the server. A connection made off the main thread takes none.
bool acceptFirstCertificate(const QString& server, const QString& fingerprint)
{
    // Dialogs belong to the main thread; elsewhere the answer is a refusal.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return false;
    return ask(QStringLiteral("提示"),
               QStringLiteral("第一次连接服务器 %1，它出示的证书指纹为：\n%2\n"
                              "请与服务器上显示的证书指纹核对（可询问系统管理员），一致时才接受。"
                              "接受后本机记下此证书，以后只连接出示此证书的服务器。是否接受此证书并连接？")
                   .arg(server, fingerprint),
               MessageIcon::Question, MessageButtons::YesNo, Answer::No)
        == Answer::Yes;
}

bool isPress(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // Only events from the window system count, not those the program sends itself. One key
        // can arrive as ShortcutOverride and then as KeyPress, so the callback must bear running
        // more than once for a press.
        return event->spontaneous();
    default:
        return false;
    }
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    db::DataSet::setFetchProgress(fetchProgressWindow());
    db::SearchIndex::setBuildProgress(searchIndexProgressWindow());
    files::setTableReaderProgress(tableReaderProgressWindow());
    db::setLockWaitRepaint(&Application::redrawWindows);
    db::pg::setFirstCertificateQuestion(&acceptFirstCertificate);
}

void Application::redrawWindows()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;   // a background duty's connection waits unseen
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window never shown has no native handle to flush to.
        if (!window->isVisible() || !window->windowHandle())
            continue;
        if (QBackingStore* store = window->backingStore())
            store->flush(QRegion(QRect(QPoint(), window->size())), window->windowHandle());
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // This has its own try block, so a callback that throws does not stop the press from being
    // delivered below.
    if (beforePress() && isPress(event)) {
        try {
            beforePress()();
        } catch (...) {
            handleException(std::current_exception());
        }
    }
    // Qt's event loop is not made for exceptions passing through it; a failed event is reported as
    // not handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

void Application::setExceptionHandler(ExceptionHandler h)
{
    handler() = std::move(h);
}

void Application::setBeforePress(std::function<void()> before)
{
    beforePress() = std::move(before);
}

void Application::handleException(std::exception_ptr error)
{
    if (handler()) {
        handler()(error);
        return;
    }
    dialogs().message({QStringLiteral("错误！"), exceptionText(error), MessageIcon::Error,
                       MessageButtons::Ok, Answer::Ok});
}

QString Application::exceptionText(std::exception_ptr error)
{
    // Rethrowing is the way to learn the type. A null pointer, or a thrown object of another type,
    // falls through to the general text.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const db::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("未知错误");
}

} // namespace ui
