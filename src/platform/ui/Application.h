#pragma once
// The application object. An exception that escapes an event handler is
// caught here, once, and handed to the application-wide handler. Before a
// press of the user's (a mouse button, a key) is handled, the program may
// look after what the press's action needs (its database session).

#include <QApplication>
#include <exception>
#include <functional>

namespace ui {

class Application : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Replaces the handler; the default one shows the error's text.
    static void setExceptionHandler(ExceptionHandler handler);
    // Runs before each press the user makes (none: nothing runs); what it
    // throws goes to the exception handler, and the press is handled still.
    static void setBeforePress(std::function<void()> beforePress);
    static void handleException(std::exception_ptr error);
    // The message of an exception: db::Error and std::exception texts.
    static QString exceptionText(std::exception_ptr error);
    // While a statement waits for another program's lock the window thread
    // is held, and the program handles no event: no input, no timer, no
    // queued call, so nothing runs another statement meanwhile. This, called
    // from the wait (db::setLockWaitRepaint), puts every shown window's last
    // drawing on the screen again from its backing store, so that a window
    // closed over the program leaves no hole; no widget paints.
    static void redrawWindows();
};

} // namespace ui
