#pragma once
// TfrmOARec "OA接收": the conversation window with one or more operators. It
// stays on top, rises from the bottom right of the screen, shows the
// exchange and sends replies to the operators of its reply condition. One is
// open per group of partners, found again by its caption. The program also
// keeps one hidden instance from start-up.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace db {
class Connection;
class DataSet;
}

namespace shell {

class TfrmOARec : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOARec(QWidget* parent = nullptr);

    // The connection its recipients are read and its replies sent on: the one
    // the conversation's messages came on, or its opener's. The window made
    // at start-up, before any account is open, has none and sends nothing.
    void setConnection(db::Connection& connection) { connection_ = &connection; }

    // The operators (JBUser.UserNo) a reply goes to, as the condition terms
    // " or UserNo='…' ".
    QString ReplyCondition;
    void setPartners(const QStringList& userNos);

    QLabel* SendOperator;     // the partners' names (hidden)
    QLabel* lblSendTime;      // hidden
    QLabel* lblSubject;       // hidden
    QPlainTextEdit* ReceiveMsg;
    QPlainTextEdit* edtReply;
    QPushButton* btnSend;     // 发 送 (F1)
    QPushButton* btnQuit;     // 退 出 (Esc)
    db::DataSet* dtsRecipients;
    QTimer* Timer1;

    // Caption of the window and of its title bar.
    void setTitle(const QString& title);
    // Two lines in the message box: who and when, then the text; the box
    // keeps its first line and the last ten once it holds more than twelve.
    void AddMessage(const QString& who, const QString& when, const QString& text);
    // Sends the reply to every recipient; a failure is told and the reply kept.
    void btnSendClick();
    void Timer1Timer();

    // Places a new window just below the visible desktop, 389 pixels left of
    // its right edge, and shows it.
    void ShowRising();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    db::Connection* connection_ = nullptr;
};

inline TfrmOARec* frmOARec = nullptr;

// Every open conversation window whose caption contains the title.
QList<TfrmOARec*> OAConversations(const QString& title);
// The first of them, or null.
TfrmOARec* FindOAConversation(const QString& title);
// "与" + names + "对话".
QString OAConversationTitle(const QString& names);

// The poll's delivery: every message not shown yet to the logged-in operator
// goes into each open conversation with its sender, which is shown, or opens
// a new one; then it is marked read with the local clock's time. A message
// whose showing or marking fails stays unread, and so do those after it (the
// failure reaches the caller). Returns the number of messages shown.
int ShowIncomingOAMessages(db::Connection& connection);

} // namespace shell
