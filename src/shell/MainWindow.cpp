/*
 * Builds the main frame around a single MDI area, registers that area with the ui layer, and hands
 * the start-up check on, passing itself along.
 */
#include "shell/MainWindow.h"

#include "platform/ui/FormHost.h"
#include "platform/ui/Skin.h"
#include "shell/startup/StartUp.h"

#include <QApplication>
#include <QMdiArea>

namespace shell {

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("柯沃工厂管理软件"));
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);
    ui::setMdiArea(mdiArea_);
    ui::applySkin(*mdiArea_);
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool TfrmMain::StartUp()
{
    // Qualified, because the plain name would find this member, which hides the free function.
    return shell::StartUp(this);
}

} // namespace shell
