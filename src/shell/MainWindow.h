#pragma once
// The main window: a maximised MDI frame titled "柯沃工厂管理软件".

#include <QMainWindow>

class QMdiArea;

namespace shell {

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

    // The start-up check: connects to the server, lets the user choose an
    // account and log in. False ends the program before the window shows.
    virtual bool StartUp();

private:
    QMdiArea* mdiArea_;
};

// The main window of the process; null until the program creates it.
inline TfrmMain* frmMain = nullptr;

} // namespace shell
