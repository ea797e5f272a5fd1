/*
 * Gives the common waiting window the splash's text, title and minimum width; showing it and
 * running its animation is left to the caller.
 */
#include "shell/startup/Splash.h"

#include <QLabel>

namespace shell {

TfrmSplash::TfrmSplash(QWidget* parent)
    : WaitingWindow(QStringLiteral("frmSplash"), QStringLiteral("正在与服务器建立连接，请稍候..................."),
                    parent)
{
    setWindowTitle(QStringLiteral("柯沃工厂管理软件"));
    setMinimumWidth(420);
}

} // namespace shell
