#pragma once
// A dialog provider for tests that walk windows without a script: every
// question gets one answer (yes, or no), every message OK, a modal dialog
// what onModal makes of it (rejected when there is none), a file chooser and
// a shell open nothing. What was shown is kept in order, "caption | text" for
// a message and "modal | <object name>" for a dialog.

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <functional>

namespace testing_support {

class AnsweringDialogs : public ui::DialogProvider {
public:
    explicit AnsweringDialogs(ui::Answer question = ui::Answer::Yes)
        : question_(question), previous_(ui::setDialogProvider(this))
    {
    }
    ~AnsweringDialogs() override { ui::setDialogProvider(previous_); }
    AnsweringDialogs(const AnsweringDialogs&) = delete;
    AnsweringDialogs& operator=(const AnsweringDialogs&) = delete;

    ui::Answer message(const ui::MessageRequest& request) override
    {
        shown << request.caption + QStringLiteral(" | ") + request.text;
        return request.buttons == ui::MessageButtons::Ok || request.buttons == ui::MessageButtons::OkCancel ? ui::Answer::Ok
                                                                                                             : question_;
    }
    int runModal(QDialog& dialog) override
    {
        shown << QStringLiteral("modal | ") + dialog.objectName();
        return onModal ? onModal(dialog) : QDialog::Rejected;
    }
    QString chooseFile(const ui::FileRequest&) override { return {}; }
    bool openExternal(const QString&) override { return false; }

    // Confirms a dialog with its 确定 (btOK) as it stands; one without is rejected.
    static int confirm(QDialog& dialog)
    {
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btOK"));
        if (!ok)
            return QDialog::Rejected;
        ok->click();
        return QDialog::Accepted;
    }

    std::function<int(QDialog&)> onModal;
    QStringList shown;

private:
    ui::Answer question_;
    ui::DialogProvider* previous_;
};

} // namespace testing_support
