/*
 * Builds a dialog around two data sets and moves operators between them by copying a row into one
 * list and deleting it from the other. Sending takes its receivers from dtsReceivers, while a
 * conversation takes its partners from the rows ticked in dtsOperators, so the two actions read
 * different lists. OpenLists() puts both lists back to their starting state; it runs at the end of
 * the constructor and again after a successful send. The buttons, the double clicks and Ctrl+Enter
 * all end in the same few handlers.
 */
#include "shell/office/OASend.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "shell/OAReceiveWindow.h"
#include "shell/office/OAMessages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace office {

TfrmOASend::TfrmOASend(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmOASend"), parent)
{
    setWindowTitle(QStringLiteral("OA发送"));
    dtsOperators = new db::DataSet(nullptr, this);
    dtsOperators->setObjectName(QStringLiteral("dtsOperators"));
    dtsReceivers = new db::DataSet(nullptr, this);
    dtsReceivers->setObjectName(QStringLiteral("dtsReceivers"));

    auto* left = new QGroupBox(QStringLiteral("系统操作员列表"), this);
    dbgOperators = new ui::DataGrid(left);
    dbgOperators->setObjectName(QStringLiteral("dbgOperators"));
    dbgOperators->setDataSet(dtsOperators);
    (new QVBoxLayout(left))->addWidget(dbgOperators);
    auto* right = new QGroupBox(QStringLiteral("信息接收员列表"), this);
    dbgReceivers = new ui::DataGrid(right);
    dbgReceivers->setObjectName(QStringLiteral("dbgReceivers"));
    dbgReceivers->setReadOnly(true);
    dbgReceivers->setDataSet(dtsReceivers);
    (new QVBoxLayout(right))->addWidget(dbgReceivers);

    btnAdd = ui::pushButton(this, "btnAdd", QStringLiteral(">"));
    btnAddAll = ui::pushButton(this, "btnAddAll", QStringLiteral(">>"));
    btnRemove = ui::pushButton(this, "btnRemove", QStringLiteral("<"));
    btnRemoveAll = ui::pushButton(this, "btnRemoveAll", QStringLiteral("<<"));
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {btnAdd, btnAddAll, btnRemove, btnRemoveAll})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(left, 1);
    lists->addLayout(moves);
    lists->addWidget(right, 1);

    edtSubject = new QLineEdit(this);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    edtMessage = new QPlainTextEdit(this);
    edtMessage->setObjectName(QStringLiteral("edtMessage"));
    edtMessage->setPlaceholderText(QStringLiteral("发送：Ctrl+Enter"));
    edtMessage->setToolTip(QStringLiteral("发送：Ctrl+Enter"));
    edtMessage->setMaximumHeight(100);
    // Needed for Ctrl+Enter: the text box has the focus while typing, so eventFilter() must see
    // its key presses before the box handles them.
    edtMessage->installEventFilter(this);
    btnSend = ui::pushButton(this, "btnSend", QStringLiteral("发 送"));
    btnTalk = ui::pushButton(this, "btnTalk", QStringLiteral("发信息"));
    btnQuit = ui::pushButton(this, "btnQuit", QStringLiteral("退 出"));
    btnQuit2 = ui::pushButton(this, "btnQuit2", QStringLiteral("退 出"));
    auto* subject = new QHBoxLayout;
    subject->addWidget(new QLabel(QStringLiteral("主题："), this));
    subject->addWidget(edtSubject, 1);
    subject->addWidget(btnTalk);
    subject->addWidget(btnQuit2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnSend);
    bottom->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(subject);
    layout->addWidget(edtMessage);
    layout->addLayout(bottom);
    resize(620, 460);

    // Both directions share MoveCurrent() and MoveAll(); only the order of the two data sets
    // decides whether an operator is added or removed.
    connect(btnAdd, &QPushButton::clicked, this, [this] { MoveCurrent(*dtsOperators, *dtsReceivers); });
    connect(dbgOperators, &QAbstractItemView::doubleClicked, this, [this] { MoveCurrent(*dtsOperators, *dtsReceivers); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { MoveAll(*dtsOperators, *dtsReceivers); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { MoveCurrent(*dtsReceivers, *dtsOperators); });
    connect(dbgReceivers, &QAbstractItemView::doubleClicked, this, [this] { MoveCurrent(*dtsReceivers, *dtsOperators); });
    connect(btnRemoveAll, &QPushButton::clicked, this, [this] { MoveAll(*dtsReceivers, *dtsOperators); });
    connect(btnSend, &QPushButton::clicked, this, &TfrmOASend::btnSendClick);
    connect(btnTalk, &QPushButton::clicked, this, &TfrmOASend::btnTalkClick);
    connect(btnQuit, &QPushButton::clicked, this, &TfrmRoot::Close);
    connect(btnQuit2, &QPushButton::clicked, this, &TfrmRoot::Close);

    // Comes last because it opens the data sets and sets the columns of the grids created above.
    OpenLists();
}

void TfrmOASend::OpenLists()
{
    for (db::DataSet* list : {dtsOperators, dtsReceivers}) {
        // After a send the lists are still open from the previous round, so they are closed before
        // the connection, the options and the command are set again.
        if (list->isOpen())
            list->close();
        list->setConnection(&connection());
        list->setLockType(db::LockType::BatchOptimistic);
        list->setLocalOnly(true);
    }
    // The batch adds btSelect to a copy of JBUser with the value 0, so each operator starts
    // unticked. It must drop #T at its end, because select into fails when a table of that name is
    // still there on the next run over the same connection.
    dtsOperators->setCommandText(QStringLiteral(
        "select cast(0 as bit)as btSelect,a.*  into #T   from JBUser a  select * from #T  drop table #T"));
    dtsOperators->open();
    // The condition is false for each row, so the result has the columns of JBUser and no rows: an
    // empty list that operators can be appended to.
    dtsReceivers->setCommandText(QStringLiteral("select * from JBUser where 1=2"));
    dtsReceivers->open();
    dbgOperators->setColumns({{QStringLiteral("btSelect"), QStringLiteral("选择"), 40},
                              {QStringLiteral("UserCode"), QStringLiteral("操作员编号"), 80, true},
                              {QStringLiteral("UserName"), QStringLiteral("操作员名称"), 100, true}});
    dbgReceivers->setColumns({{QStringLiteral("UserCode"), QStringLiteral("操作员编号"), 80, true},
                              {QStringLiteral("UserName"), QStringLiteral("操作员名称"), 100, true}});
}

// Carries over just UserCode, UserName and UserNo; the other columns of JBUser are not copied, so
// code that needs another field of a moved operator must add it here. An empty source is left
// alone, which makes a click on an empty list harmless.
void TfrmOASend::MoveCurrent(db::DataSet& from, db::DataSet& to)
{
    if (!from.isOpen() || from.isEmpty())
        return;
    const QString code = from.fieldByName(QStringLiteral("UserCode")).asString();
    const QString name = from.fieldByName(QStringLiteral("UserName")).asString();
    const QString userNo = from.fieldByName(QStringLiteral("UserNo")).asString();
    to.append();
    to.fieldByName(QStringLiteral("UserCode")).setAsString(code);
    to.fieldByName(QStringLiteral("UserName")).setAsString(name);
    to.fieldByName(QStringLiteral("UserNo")).setAsString(userNo);
    // The receivers' query does not add btSelect, hence findField() and the validity test. An
    // operator moved back to the left list arrives unticked, even if he was ticked before he was
    // moved.
    if (db::Field tick = to.findField(QStringLiteral("btSelect")); tick.isValid())
        tick.setAsBoolean(false);
    to.post();
    from.deleteRecord();
}

// Ends because each MoveCurrent() deletes one row of the source: three operators take three
// passes. The loop therefore tests for emptiness and never calls next().
void TfrmOASend::MoveAll(db::DataSet& from, db::DataSet& to)
{
    if (!from.isOpen())
        return;
    from.first();
    while (!from.isEmpty())
        MoveCurrent(from, to);
}

// Checks the text first and the receivers second, and reports just the first that is missing. The
// subject may stay empty.
void TfrmOASend::btnSendClick()
{
    if (edtMessage->toPlainText().isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入发送内容!"));
        edtMessage->setFocus();
        return;
    }
    if (dtsReceivers->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择信息接收人员!"));
        return;
    }
    QStringList receivers;
    // Collects UserNo, not the code or name shown in the grid, since that is what SendOAMessage()
    // is given. The walk leaves the list's cursor at the end.
    for (dtsReceivers->first(); !dtsReceivers->eof(); dtsReceivers->next())
        receivers << dtsReceivers->fieldByName(QStringLiteral("UserNo")).asString();
    try {
        SendOAMessage(connection(), common::CurrentUserNo, receivers, QDateTime::currentDateTime(),
                      edtSubject->text(), edtMessage->toPlainText());
    } catch (const std::exception& error) {
        // Nobody got the message: the sender keeps his text and is told.
        common::ShowError(QStringLiteral("OA发送失败！") + QString::fromUtf8(error.what()));
        return;
    }
    common::ShowInfo(QStringLiteral("OA发送成功!"));
    // Reached only after a successful send: the receivers are emptied, the operators are read anew
    // and their ticks are lost. On an error the return above keeps lists, subject and text for
    // another try.
    OpenLists();
    edtSubject->clear();
    edtMessage->clear();
}

// Fills names and userNos in the same pass, so both have the same length and order and one
// emptiness test covers both. Operators already moved to the receivers are not considered.
void TfrmOASend::btnTalkClick()
{
    QStringList names;
    QStringList userNos;
    if (dtsOperators->isOpen())
        for (dtsOperators->first(); !dtsOperators->eof(); dtsOperators->next())
            if (dtsOperators->fieldByName(QStringLiteral("btSelect")).asBoolean()) {
                names << dtsOperators->fieldByName(QStringLiteral("UserName")).asString().trimmed();
                userNos << dtsOperators->fieldByName(QStringLiteral("UserNo")).asString();
            }
    if (names.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择发送人"));
        return;
    }
    const QString joined = names.join(QLatin1Char(','));
    const QString title = shell::OAConversationTitle(joined);
    // The title built from the joined names is the key of a conversation. Ticking A and B gives
    // "A,B"; if a window with that title is open, it is brought to the front instead of opening a
    // second one.
    if (shell::TfrmOARec* open = shell::FindOAConversation(title)) {
        open->show();
        open->raise();
        return;
    }
    // Created without a parent, so closing or destroying this dialog does not delete the
    // conversation window.
    auto* window = new shell::TfrmOARec;
    window->setConnection(connection());
    window->setPartners(userNos);
    window->setTitle(title);
    window->SendOperator->setText(joined);
    window->ShowRising();
}

bool TfrmOASend::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtMessage && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. The test looks at the
        // Ctrl bit alone, so Ctrl+Shift+Enter sends as well, while a plain Enter still starts a
        // new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            btnSend->click();
            // Marks the key press as handled, so the box does not process it too.
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

} // namespace office
