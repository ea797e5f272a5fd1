#include "platform/ui/FetchProgress.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

namespace ui {

namespace {

// A modal progress window over the active window, shown at once when shown.
QProgressDialog* newProgressWindow(const QString& title)
{
    auto* dialog = new QProgressDialog(QApplication::activeWindow());
    dialog->setWindowTitle(title);
    dialog->setMinimumDuration(0);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

} // namespace

db::FetchProgress fetchProgressWindow()
{
    auto window = std::make_shared<QPointer<QProgressDialog>>();
    return [window](std::int64_t rowsRead, bool done) {
        QPointer<QProgressDialog>& dialog = *window;
        if (done) {
            delete dialog.data();
            return true;
        }
        if (!dialog) {
            dialog = newProgressWindow(QStringLiteral("读取数据"));
            dialog->setCancelButtonText(QStringLiteral("取消"));
            dialog->setRange(0, 0);   // the number of rows is not known before the end
            dialog->show();
        }
        dialog->setLabelText(QStringLiteral("正在读取数据，已读取 %1 行……").arg(rowsRead));
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

db::SearchIndex::Progress searchIndexProgressWindow()
{
    auto window = std::make_shared<QPointer<QProgressDialog>>();
    return [window](const QString& table, std::int64_t done, std::int64_t total) {
        QPointer<QProgressDialog>& dialog = *window;
        if (done >= total) {
            delete dialog.data();
            return;
        }
        if (!dialog) {
            dialog = newProgressWindow(QStringLiteral("建立搜索索引"));
            dialog->setCancelButton(nullptr);   // the account opens with its index
            dialog->show();
        }
        // rows in thousands: the range of the dialog is an int
        dialog->setRange(0, int((total + 999) / 1000));
        dialog->setValue(int(done / 1000));
        dialog->setLabelText(QStringLiteral("正在为 %1 建立搜索索引，已完成 %2 / %3 行……").arg(table).arg(done).arg(total));
        QApplication::processEvents();
    };
}

files::ReaderProgress tableReaderProgressWindow()
{
    auto window = std::make_shared<QPointer<QProgressDialog>>();
    return [window](const QString& fileName, qint64 rowsRead, bool done) {
        QPointer<QProgressDialog>& dialog = *window;
        if (done) {
            delete dialog.data();
            return true;
        }
        if (!dialog) {
            dialog = newProgressWindow(QStringLiteral("读取文件"));
            dialog->setCancelButtonText(QStringLiteral("取消"));
            dialog->setRange(0, 0);   // what the file holds is known only at its end
            dialog->setMinimumWidth(360);   // room for the file's name
            dialog->show();
        }
        const QString name = QFileInfo(fileName).fileName();
        dialog->setLabelText(rowsRead > 0 ? QStringLiteral("正在读取文件'%1'，已读取 %2 行……").arg(name).arg(rowsRead)
                                          : QStringLiteral("正在读取文件'%1'……").arg(name));
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

} // namespace ui
