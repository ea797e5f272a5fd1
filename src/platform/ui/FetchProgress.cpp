#include "platform/ui/FetchProgress.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

namespace ui {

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
            dialog = new QProgressDialog(QApplication::activeWindow());
            dialog->setWindowTitle(QStringLiteral("读取数据"));
            dialog->setCancelButtonText(QStringLiteral("取消"));
            dialog->setRange(0, 0);   // the number of rows is not known before the end
            dialog->setMinimumDuration(0);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
        }
        dialog->setLabelText(QStringLiteral("正在读取数据，已读取 %1 行……").arg(rowsRead));
        QApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

} // namespace ui
