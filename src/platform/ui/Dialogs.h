#pragma once
// The dialog seam. Every message box, question, modal run, file chooser and
// shell open of the program goes through the current DialogProvider: the
// program shows Qt dialogs, tests install a script that answers in order and
// records what was shown.

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace ui {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

enum class FileChoice { Open, Save, Directory };

struct FileRequest {
    FileChoice kind = FileChoice::Open;
    QString caption;
    QString directory;   // start folder or file name
    QString filter;      // "Excel files (*.xls)" style
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual Answer message(const MessageRequest& request) = 0;
    // Runs the dialog modally and returns its result (QDialog::Accepted/Rejected or done(n)).
    virtual int runModal(QDialog& dialog) = 0;
    // Empty when the user cancelled.
    virtual QString chooseFile(const FileRequest& request) = 0;
    // Opens a document, a program or an address with the desktop's default action.
    virtual bool openExternal(const QString& target) = 0;
};

// The seam: the provider in force (the Qt one unless a test installed its
// own). Once a message, modal run or file chooser is over, the MDI window
// and the control that had the focus before it have it again.
DialogProvider& dialogs();
// Installs a provider (not owned) and returns the previous one; null restores Qt's.
DialogProvider* setDialogProvider(DialogProvider* provider);

// The provider that shows real Qt dialogs, parented to the active window.
class QtDialogProvider : public DialogProvider {
public:
    Answer message(const MessageRequest& request) override;
    int runModal(QDialog& dialog) override;
    QString chooseFile(const FileRequest& request) override;
    bool openExternal(const QString& target) override;
};

// The box QtDialogProvider shows for a request: caption, text, icon, buttons
// and the default button.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent = nullptr);

// The file dialog QtDialogProvider shows for a request: the toolkit's own
// dialog in its detail view, wide enough that its columns show whole.
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest& request, QWidget* parent = nullptr);

// The filter of every dialog that saves a spreadsheet.
inline constexpr const char* ExcelSaveFilter = "Excel Files(*.xls)";

// Shorthands used all over the program.
Answer ask(const QString& caption, const QString& text, MessageIcon icon = MessageIcon::Question,
           MessageButtons buttons = MessageButtons::YesNo, Answer defaultAnswer = Answer::No);
int runModal(QDialog& dialog);
QString chooseOpenFile(const QString& caption, const QString& filter, const QString& directory = {});
QString chooseSaveFile(const QString& caption, const QString& filter, const QString& fileName = {});
QString chooseDirectory(const QString& caption, const QString& directory = {});
bool openExternal(const QString& target);

} // namespace ui
