#include "platform/ui/Dialogs.h"

#include "platform/db/DataSet.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeView>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace ui {

namespace {
QtDialogProvider& qtProvider()
{
    static QtDialogProvider provider;
    return provider;
}
DialogProvider* current = nullptr;

// Where the keys went before a dialog came up: the control with the focus,
// the controls holding it up to its window, and the MDI sub-window among them.
class FocusReturn {
public:
    FocusReturn()
    {
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w = focus; w; w = w->parentWidget()) {
            holders_ << w;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                subWindow_ = sub;
                break;
            }
            if (w->isWindow())
                break;
        }
        if (focus)
            window_ = focus->window();
    }

    // The dialog is closed: the sub-window that had the focus is the active
    // one again and the focus goes back to the control that had it, or, when
    // that went meanwhile (a cell editor the dialog's answer closed), to the
    // nearest control holding it that takes the focus (the cell's grid).
    // Under a window manager the window becomes active again some time
    // later, and the MDI area then brings forward a sub-window of its own
    // choice: once it is active, the same is done again.
    ~FocusReturn()
    {
        if (window_ && window_->isVisible() && QApplication::activeModalWidget()
            && QApplication::activeModalWidget() != window_)
            return;   // another dialog is still up over it
        giveBack(holders_, subWindow_);
        if (window_ && window_->isVisible() && !window_->isActiveWindow()) {
            new GiveBackOnActivation(window_, holders_, subWindow_);
            window_->activateWindow();
        }
    }

private:
    static void giveBack(const QList<QPointer<QWidget>>& holders, const QPointer<QMdiSubWindow>& subWindow)
    {
        if (subWindow && subWindow->isVisible())
            if (QMdiArea* area = subWindow->mdiArea(); area && area->activeSubWindow() != subWindow)
                area->setActiveSubWindow(subWindow);
        for (const QPointer<QWidget>& w : holders) {
            if (!w || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
                continue;
            if (w != QApplication::focusWidget())
                w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }

    // Gives the sub-window and the focus back once more after the window's
    // next activation, where the area chose another sub-window then; gone
    // then, or when the window is, or after a few seconds.
    class GiveBackOnActivation : public QObject {
    public:
        GiveBackOnActivation(QWidget* window, QList<QPointer<QWidget>> holders, QPointer<QMdiSubWindow> subWindow)
            : QObject(window), holders_(std::move(holders)), subWindow_(std::move(subWindow))
        {
            window->installEventFilter(this);
            QTimer::singleShot(5000, this, [this] { deleteLater(); });
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::WindowActivate && !done_) {
                done_ = true;
                // after the area has answered the same event
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // only where the area brought another sub-window forward
                        QMdiArea* area = subWindow_ ? subWindow_->mdiArea() : nullptr;
                        if (!QApplication::activeModalWidget() && area && area->activeSubWindow() != subWindow_)
                            giveBack(holders_, subWindow_);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }

    private:
        QList<QPointer<QWidget>> holders_;
        QPointer<QMdiSubWindow> subWindow_;
        bool done_ = false;
    };

    QList<QPointer<QWidget>> holders_;
    QPointer<QMdiSubWindow> subWindow_;
    QPointer<QWidget> window_;
};

// The seam itself: the provider in force, with the focus given back after
// each dialog it shows, and the rows a hold keeps back shown under it.
class FocusReturningProvider : public DialogProvider {
public:
    Answer message(const MessageRequest& request) override
    {
        db::DataSet::showAllHeldChanges();
        const FocusReturn back;
        return inForce().message(request);
    }
    int runModal(QDialog& dialog) override
    {
        db::DataSet::showAllHeldChanges();
        const FocusReturn back;
        return inForce().runModal(dialog);
    }
    QString chooseFile(const FileRequest& request) override
    {
        db::DataSet::showAllHeldChanges();
        const FocusReturn back;
        return inForce().chooseFile(request);
    }
    bool openExternal(const QString& target) override { return inForce().openExternal(target); }

private:
    static DialogProvider& inForce() { return current ? *current : qtProvider(); }
};

QMessageBox::StandardButton toButton(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
} // namespace

DialogProvider& dialogs()
{
    static FocusReturningProvider seam;
    return seam;
}

DialogProvider* setDialogProvider(DialogProvider* provider)
{
    DialogProvider* previous = current;
    current = provider;
    return previous;
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    switch (request.icon) {
    case MessageIcon::None: box->setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box->setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box->setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box->setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box->setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons buttons;
    switch (request.buttons) {
    case MessageButtons::Ok: buttons = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box->setStandardButtons(buttons);
    box->setDefaultButton(toButton(request.defaultAnswer));
    // A short text would make a box too narrow for its caption in the title
    // bar (with the window's icon and buttons beside it).
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int caption = box->fontMetrics().horizontalAdvance(request.caption) + 3 * 32 + 24;
        grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

Answer QtDialogProvider::message(const MessageRequest& request)
{
    const std::unique_ptr<QMessageBox> box = makeMessageBox(request, QApplication::activeWindow());
    switch (box->exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default:
        // Closing the box with Esc or the title bar answers like its cancel button.
        if (request.buttons == MessageButtons::YesNo)
            return Answer::No;
        return request.buttons == MessageButtons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

int QtDialogProvider::runModal(QDialog& dialog)
{
    return dialog.exec();
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest& request, QWidget* parent)
{
    auto dialog = std::make_unique<QFileDialog>(parent, request.caption, request.directory, request.filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    switch (request.kind) {
    case FileChoice::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case FileChoice::Save:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case FileChoice::Directory:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    dialog->setViewMode(QFileDialog::Detail);
    // The name takes the room left; size, type and date show whole.
    if (auto* view = dialog->findChild<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dialog->resize(860, 500);
    return dialog;
}

QString QtDialogProvider::chooseFile(const FileRequest& request)
{
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(request, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

bool QtDialogProvider::openExternal(const QString& target)
{
    // A program (a path to an executable file, or a name found on the PATH) is run.
    const QFileInfo file(target);
    if (file.isFile() && file.isExecutable())
        return QProcess::startDetached(file.absoluteFilePath(), {});
    if (!target.contains(QLatin1Char('/')) && !target.contains(QLatin1Char(':'))) {
        const QString program = QStandardPaths::findExecutable(target);
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl::fromUserInput(target);
    return QDesktopServices::openUrl(url);
}

Answer ask(const QString& caption, const QString& text, MessageIcon icon, MessageButtons buttons,
           Answer defaultAnswer)
{
    return dialogs().message({caption, text, icon, buttons, defaultAnswer});
}

int runModal(QDialog& dialog)
{
    return dialogs().runModal(dialog);
}

QString chooseOpenFile(const QString& caption, const QString& filter, const QString& directory)
{
    return dialogs().chooseFile({FileChoice::Open, caption, directory, filter});
}

QString chooseSaveFile(const QString& caption, const QString& filter, const QString& fileName)
{
    return dialogs().chooseFile({FileChoice::Save, caption, fileName, filter});
}

QString chooseDirectory(const QString& caption, const QString& directory)
{
    return dialogs().chooseFile({FileChoice::Directory, caption, directory, {}});
}

bool openExternal(const QString& target)
{
    return dialogs().openExternal(target);
}

} // namespace ui
