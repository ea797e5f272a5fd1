#include "platform/ui/Application.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FetchProgress.h"

#include <QBackingStore>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {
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

bool isPress(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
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
}

void Application::redrawWindows()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;   // a background duty's connection waits unseen
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->windowHandle())
            continue;
        if (QBackingStore* store = window->backingStore())
            store->flush(QRegion(QRect(QPoint(), window->size())), window->windowHandle());
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (beforePress() && isPress(event)) {
        try {
            beforePress()();
        } catch (...) {
            handleException(std::current_exception());
        }
    }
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
