/*
 * Plays the user for code that opens dialogs. The methods answer, modal, file and external append
 * steps to one queue; message, runModal, chooseFile and openExternal record the dialog, then take
 * the front step through takeStep. The steps must therefore be queued in the order the dialogs
 * will appear, and before they do.
 */
#include "support/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace testing_support {

ScriptedDialogs::ScriptedDialogs()
{
    // The provider replaced here is kept, so these objects can be nested, provided the inner one
    // is destroyed before the outer.
    previous_ = ui::setDialogProvider(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    ui::setDialogProvider(previous_);
    // A step left over means a dialog the code under test did not raise; each one adds its own
    // failure, and none throws from the destructor.
    for (const Step& s : steps_)
        ADD_FAILURE() << "scripted " << s.kind.toStdString() << " was never shown"
                      << (s.expectedText.isEmpty() ? "" : ": " + s.expectedText.toStdString());
}

ScriptedDialogs& ScriptedDialogs::answer(ui::Answer answer, const QString& expectedText)
{
    Step s;
    s.kind = QStringLiteral("message");
    s.answer = answer;
    s.expectedText = expectedText;
    steps_.push_back(s);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::modal(std::function<int(QDialog&)> handler)
{
    Step s;
    s.kind = QStringLiteral("modal");
    s.handler = std::move(handler);
    steps_.push_back(s);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::file(const QString& path)
{
    Step s;
    s.kind = QStringLiteral("file");
    s.path = path;
    steps_.push_back(s);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::external(bool result)
{
    Step s;
    s.kind = QStringLiteral("external");
    s.result = result;
    steps_.push_back(s);
    return *this;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    for (const ShownDialog& d : shown_)
        if (d.kind == QLatin1String("message"))
            out << d.text;
    return out;
}

bool ScriptedDialogs::takeStep(const QString& kind, const QString& what, Step& out)
{
    // A front step of another kind is not consumed. With "file" queued, an unexpected message box
    // fails the test, yet the step still answers the file chooser that follows.
    if (steps_.empty() || steps_.front().kind != kind) {
        ADD_FAILURE() << "unscripted " << kind.toStdString() << ": " << what.toStdString()
                      << (steps_.empty() ? "" : " (the script expected a " + steps_.front().kind.toStdString() + ")");
        return false;
    }
    // Copied before the pop, which destroys the element that front() refers to.
    out = steps_.front();
    steps_.pop_front();
    return true;
}

ui::Answer ScriptedDialogs::message(const ui::MessageRequest& request)
{
    // Recorded before the script is consulted, so shown() lists unscripted dialogs too.
    shown_.push_back({QStringLiteral("message"), request.caption, request.text, request.icon, request.buttons});
    Step s;
    if (!takeStep(QStringLiteral("message"), request.caption + " | " + request.text, s))
        return request.defaultAnswer;
    // A wrong text fails the test, but the scripted answer is still given, so the code under test
    // continues on the planned path.
    if (!s.expectedText.isEmpty() && !request.text.contains(s.expectedText))
        ADD_FAILURE() << "message box said \"" << request.text.toStdString() << "\", expected it to contain \""
                      << s.expectedText.toStdString() << "\"";
    return s.answer;
}

int ScriptedDialogs::runModal(QDialog& dialog)
{
    // The class name stands in for a missing object name, so that a failure still tells which
    // dialog came up.
    const QString name = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className())
                                                        : dialog.objectName();
    shown_.push_back({QStringLiteral("modal"), dialog.windowTitle(), name});
    Step s;
    if (!takeStep(QStringLiteral("modal"), name + " | " + dialog.windowTitle(), s))
        return QDialog::Rejected;
    // Calling an empty std::function would throw, so a step without a handler counts as a rejected
    // dialog.
    return s.handler ? s.handler(dialog) : QDialog::Rejected;
}

QString ScriptedDialogs::chooseFile(const ui::FileRequest& request)
{
    shown_.push_back({QStringLiteral("file"), request.caption, request.filter});
    Step s;
    if (!takeStep(QStringLiteral("file"), request.caption + " | " + request.filter, s))
        return {};
    return s.path;
}

bool ScriptedDialogs::openExternal(const QString& target)
{
    shown_.push_back({QStringLiteral("external"), {}, target});
    Step s;
    if (!takeStep(QStringLiteral("external"), target, s))
        return false;
    return s.result;
}

} // namespace testing_support
