/*
 * Shows operator messages in small conversation windows and sends the replies. The poll reads the
 * unread messages, finds the sender's window by its caption or opens a new one, and marks each
 * message read once it is shown. A new window needs its connection and partners set before it is
 * shown, because showing it runs the query for the recipients that a later reply goes to. The same
 * event starts the timer that lifts the window into view.
 */
#include "shell/OAReceiveWindow.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/ButtonRow.h"
#include "shell/office/OAMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

constexpr int WindowWidth = 389;
constexpr int RiseStep = 60;
// A threshold, not the final position: a window starting at y = 1040 is still moved at 380 and
// comes to rest at 320, after twelve steps.
constexpr int RiseTop = 362;

} // namespace

TfrmOARec::TfrmOARec(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmOARec"));
    setWindowTitle(QStringLiteral("OA接收"));
    SendOperator = new QLabel(this);
    SendOperator->setObjectName(QStringLiteral("SendOperator"));
    lblSendTime = new QLabel(this);
    lblSendTime->setObjectName(QStringLiteral("lblSendTime"));
    lblSubject = new QLabel(this);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    // These labels are not put in the layout; they only carry values of the conversation for code
    // that reads them.
    for (QLabel* label : {SendOperator, lblSendTime, lblSubject})
        label->hide();
    ReceiveMsg = new QPlainTextEdit(this);
    ReceiveMsg->setObjectName(QStringLiteral("ReceiveMsg"));
    ReceiveMsg->setReadOnly(true);
    edtReply = new QPlainTextEdit(this);
    edtReply->setObjectName(QStringLiteral("edtReply"));
    edtReply->setMaximumHeight(80);
    btnSend = new QPushButton(QStringLiteral("发 送"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnSend->setToolTip(QStringLiteral("发送（F1）"));
    btnQuit = new QPushButton(QStringLiteral("退 出"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setToolTip(QStringLiteral("退出（Esc）"));
    dtsRecipients = new db::DataSet(nullptr, this);
    dtsRecipients->setObjectName(QStringLiteral("dtsRecipients"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(150);

    auto* buttons = ui::buttonRow({btnSend, btnQuit});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReceiveMsg, 1);
    layout->addWidget(edtReply);
    layout->addLayout(buttons);
    setFixedWidth(WindowWidth);
    resize(WindowWidth, 300);

    connect(btnSend, &QPushButton::clicked, this, &TfrmOARec::btnSendClick);
    connect(btnQuit, &QPushButton::clicked, this, &QWidget::close);
    connect(Timer1, &QTimer::timeout, this, &TfrmOARec::Timer1Timer);
    hide();
}

void TfrmOARec::setPartners(const QStringList& userNos)
{
    // Cleared first, so a second call replaces the partners. The recipients themselves change at
    // the next show event, which runs the query again.
    ReplyCondition.clear();
    for (const QString& userNo : userNos)
        ReplyCondition += QStringLiteral(" or UserNo=") + db::quoted(userNo) + QLatin1Char(' ');
}

void TfrmOARec::setTitle(const QString& title)
{
    setWindowTitle(title);
}

void TfrmOARec::ShowRising()
{
    // Set here and not in the constructor: windows opened this way have no other owner, while the
    // instance made at start-up is held by a unique_ptr and must not delete itself.
    setAttribute(Qt::WA_DeleteOnClose);
    const QRect desktop = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1024, 768);
    // QRect::right() is left + width - 1, hence the + 1 to make the window end flush with the
    // desktop's edge.
    move(desktop.right() + 1 - WindowWidth, desktop.height());
    show();
}

void TfrmOARec::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Timer1->start();
    edtReply->setFocus();
    // A window can be shown more than once, so the old result is closed before the query is set up
    // again, and a window without a connection keeps no recipients.
    if (dtsRecipients->isOpen())
        dtsRecipients->close();
    if (!connection_)
        return;
    dtsRecipients->setConnection(connection_);
    dtsRecipients->setLockType(db::LockType::ReadOnly);
    // The condition terms each begin with "or", so they need something in front. 1=2 is false for
    // every row, so with no partners the query gives no recipients instead of all users.
    dtsRecipients->setCommandText(QStringLiteral("Select * from JBUser where 1=2 ") + ReplyCondition + QStringLiteral(" "));
    dtsRecipients->open();
}

void TfrmOARec::Timer1Timer()
{
    if (y() > RiseTop)
        move(x(), y() - RiseStep);
    else
        Timer1->stop();
}

void TfrmOARec::AddMessage(const QString& who, const QString& when, const QString& text)
{
    ReceiveMsg->appendPlainText(who + QLatin1Char(' ') + when);
    ReceiveMsg->appendPlainText(text);
    QTextDocument* document = ReceiveMsg->document();
    if (document->blockCount() <= 12)
        return;
    // Block 0 stays and block 1 is removed until 11 are left. With one-line texts the seventh
    // message makes 14 blocks; three go, leaving the first heading and messages 3 to 7. Texts with
    // line breaks take more blocks, so fewer messages remain.
    while (document->blockCount() > 11) {
        QTextCursor cursor(document->findBlockByNumber(1));
        // This selection includes the break before the block, so removing it lowers the block
        // count instead of leaving an empty line.
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
    }
}

void TfrmOARec::btnSendClick()
{
    QStringList receivers;
    if (dtsRecipients->isOpen())
        for (dtsRecipients->first(); !dtsRecipients->eof(); dtsRecipients->next())
            receivers << dtsRecipients->fieldByName(QStringLiteral("UserNo")).asString();
    const QString reply = edtReply->toPlainText();
    if (!connection_)
        return;
    try {
        office::SendOAMessage(*connection_, common::CurrentUserNo, receivers,
                              QDateTime::currentDateTime(), QString(), reply);
    } catch (const std::exception& error) {
        common::ShowError(QStringLiteral("OA发送失败！") + QString::fromUtf8(error.what()));
        return;
    }
    // Reached only when the send did not throw, so the box shows no reply that failed, and the
    // typed text is cleared only after it was sent.
    AddMessage(common::CurrentUserName, common::GetServerTime(*connection_).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), reply);
    edtReply->clear();
}

void TfrmOARec::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused text box does not use come up to the window, so both shortcuts work
    // while typing. click() sends nothing when the button is disabled.
    if (event->key() == Qt::Key_F1) {
        btnSend->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString OAConversationTitle(const QString& names)
{
    return QStringLiteral("与") + names + QStringLiteral("对话");
}

QList<TfrmOARec*> OAConversations(const QString& title)
{
    QList<TfrmOARec*> windows;
    // Hidden windows are included. The start-up instance keeps the caption "OA接收", which contains
    // no "与…对话" title, so messages do not land in it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TfrmOARec*>(widget))
            if (window->windowTitle().contains(title))
                windows << window;
    return windows;
}

TfrmOARec* FindOAConversation(const QString& title)
{
    const QList<TfrmOARec*> windows = OAConversations(title);
    return windows.isEmpty() ? nullptr : windows.front();
}

int ShowIncomingOAMessages(db::Connection& connection)
{
    if (common::CurrentUserNo.isEmpty())
        return 0;
    const std::vector<office::OAMessage> messages = office::ReadIncomingOAMessages(connection, common::CurrentUserNo);
    for (const office::OAMessage& message : messages) {
        const QString when = message.sendTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString title = OAConversationTitle(message.senderName);
        // Searched again for each message, so when one sender has two waiting, the first opens the
        // window and the second is added to it.
        const QList<TfrmOARec*> open = OAConversations(title);
        for (TfrmOARec* window : open) {
            window->AddMessage(message.senderName, when, message.message);
            window->show();
        }
        if (open.isEmpty()) {
            auto* window = new TfrmOARec;
            window->setConnection(connection);
            window->setPartners({message.senderNo});
            window->setTitle(title);
            window->SendOperator->setText(message.senderName);
            window->lblSendTime->setText(when);
            window->AddMessage(message.senderName, when, message.message);
            window->lblSubject->setText(message.subject);
            window->ShowRising();
        }
        // Marked one by one, after showing: an exception on the third message leaves the first two
        // read and the rest for the next poll.
        office::MarkOAMessageRead(connection, message.id, QDateTime::currentDateTime());
    }
    return static_cast<int>(messages.size());
}

} // namespace shell
