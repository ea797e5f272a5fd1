#pragma once
// The hidden window that receives OA messages for the logged-in operator.

#include <QWidget>

namespace shell {

class TfrmOARec : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOARec(QWidget* parent = nullptr);
};

inline TfrmOARec* frmOARec = nullptr;

} // namespace shell
