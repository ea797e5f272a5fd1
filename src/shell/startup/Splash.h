#pragma once
// The splash shown while the start-up check connects to the server:
// "正在与服务器建立连接，请稍候..................." beside a small searching
// animation.

#include "shell/startup/WaitingWindow.h"

namespace shell {

class TfrmSplash : public WaitingWindow {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
};

} // namespace shell
