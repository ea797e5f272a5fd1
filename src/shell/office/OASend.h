#pragma once
// OA发送: picks receivers from the operator list and sends them one message,
// or opens a conversation window with the operators ticked in the list. Both
// lists are copies in memory: moving operators writes nothing.

#include "forms/RootDialog.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace office {

class TfrmOASend : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOASend(QWidget* parent = nullptr);

    db::DataSet* dtsOperators;   // 系统操作员列表, with the tick column btSelect
    db::DataSet* dtsReceivers;   // 信息接收员列表
    ui::DataGrid* dbgOperators;
    ui::DataGrid* dbgReceivers;
    QLineEdit* edtSubject;
    QPlainTextEdit* edtMessage;
    QPushButton *btnAdd, *btnAddAll, *btnRemove, *btnRemoveAll, *btnSend, *btnTalk, *btnQuit, *btnQuit2;

    void OpenLists();
    void MoveCurrent(db::DataSet& from, db::DataSet& to);
    void MoveAll(db::DataSet& from, db::DataSet& to);
    // 发 送: one message to every receiver, in one transaction.
    void btnSendClick();
    // 发信息: the conversation window with the ticked operators.
    void btnTalkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace office
