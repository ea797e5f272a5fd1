#pragma once
// A dialog provider for tests: answers dialogs in the order the test scripted
// them and records every caption and text shown. A dialog the script did not
// expect fails the test with that dialog's caption and text and is answered
// with its default (or rejected), so the code under test carries on. The test
// programs keep one with an empty script installed for their whole run, so a
// dialog outside any script fails the test instead of waiting for a click.

#include "platform/ui/Dialogs.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QDialog;

namespace testing_support {

struct ShownDialog {
    QString kind;       // "message", "modal", "file", "external"
    QString caption;
    QString text;       // message text, dialog class/object name, file filter, or target
    // Message boxes only.
    ui::MessageIcon icon = ui::MessageIcon::None;
    ui::MessageButtons buttons = ui::MessageButtons::Ok;
};

class ScriptedDialogs : public ui::DialogProvider {
public:
    ScriptedDialogs();                 // installs itself
    ~ScriptedDialogs() override;       // restores the previous provider; unused steps fail the test

    // Next message box gets this answer. When expectedText is not empty the
    // box's text must contain it.
    ScriptedDialogs& answer(ui::Answer answer, const QString& expectedText = {});
    // Next modal run calls the handler with the dialog (fill it in, then return
    // the result the dialog would have ended with).
    ScriptedDialogs& modal(std::function<int(QDialog&)> handler);
    // Next file chooser returns this path (empty: cancelled).
    ScriptedDialogs& file(const QString& path);
    // Next shell open returns this result.
    ScriptedDialogs& external(bool result = true);

    const std::vector<ShownDialog>& shown() const { return shown_; }
    QStringList messageTexts() const;  // texts of the message boxes, in order
    bool allUsed() const { return steps_.empty(); }

    ui::Answer message(const ui::MessageRequest& request) override;
    int runModal(QDialog& dialog) override;
    QString chooseFile(const ui::FileRequest& request) override;
    bool openExternal(const QString& target) override;

private:
    struct Step {
        QString kind;
        ui::Answer answer = ui::Answer::Ok;
        QString expectedText;
        std::function<int(QDialog&)> handler;
        QString path;
        bool result = true;
    };
    bool takeStep(const QString& kind, const QString& what, Step& out);

    std::deque<Step> steps_;
    std::vector<ShownDialog> shown_;
    ui::DialogProvider* previous_ = nullptr;
};

} // namespace testing_support
