#include "shell/OAReceiveWindow.h"

namespace shell {

TfrmOARec::TfrmOARec(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmOARec"));
    hide();
}

} // namespace shell
