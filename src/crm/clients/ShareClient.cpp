/*
 * Runs a two-page wizard that shares clients with other operators or transfers them. The first
 * page searches and ticks clients; the second moves operators from the available list to the
 * chosen one. Ticks and moves are kept in the data sets behind the grids, and finishing reads them
 * back from there and hands client numbers, targets, reason and owner to ChangeClientOperators in
 * one call. The constructor only builds and connects the controls; InitForm must run before they
 * are used, as it supplies the connection, the rights condition and the rows. The two window
 * classes at the end differ only in the form name and the kind of change they pass.
 */
#include "crm/clients/ShareClient.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/TypeBase.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace clients {

namespace {

// The operators carry no department here: the column stays for the copies
// between the two lists.
const char* const OperatorsSql =
    " Select a.*,Cast('' As varchar(50)) As DepartmentName From JBUser a"
    " Where ISNull(a.SystemFlag,0)=0 And ISNull(a.StopFlag,0)=0";

// Used for both operator grids, so a row looks the same on either side of a move.
std::vector<ui::GridColumn> operatorColumns()
{
    return {ui::GridColumn::fixed(QStringLiteral("UserCode"), QStringLiteral("操作员代码"), 90, true),
            ui::GridColumn::fixed(QStringLiteral("UserName"), QStringLiteral("操作员名称"), 110, true)};
}

// Fills the box from the first column of the query. The blank entry comes first so that a
// criterion can be left empty.
void fillCombo(db::Connection& connection, QComboBox* box, const QString& sql)
{
    box->clear();
    box->addItem(QString());
    db::forEachRow(connection, sql, [box](const db::Row& row) { box->addItem(row.value(0).toString()); });
}

// A double click on the type edit chooses the type, as its button does.
class DoubleClickChooses : public QObject {
public:
    // The edit becomes the parent and deletes this object with itself, which is why the wizard
    // creates it without keeping a pointer.
    DoubleClickChooses(QLineEdit* edit, QPushButton* button) : QObject(edit), button_(button)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Goes through click() so that the button's own connection does the work; a disabled
        // button ignores it.
        if (event->type() == QEvent::MouseButtonDblClick)
            button_->click();
        // Returning false lets the edit handle the event as usual.
        return false;
    }

private:
    QPushButton* button_;
};

} // namespace

TfrmClientWizard::TfrmClientWizard(const QString& formName, ClientChange change, QWidget* parent)
    : forms::TfrmRootMDI(formName, parent), Change(change)
{
    setWindowTitle(change == ClientChange::Share ? QStringLiteral("共享客户资料") : QStringLiteral("转移客户资料"));
    pgcWizard = new QStackedWidget(this);
    pgcWizard->setObjectName(QStringLiteral("pgcWizard"));

    // ---- Page 1: 查询客户 ----
    auto* page1 = new QWidget;
    auto* filters = new QGridLayout;
    edtClientCode = new QLineEdit;
    edtClientCode->setObjectName(QStringLiteral("edtClientCode"));
    edtClientName = new QLineEdit;
    edtClientName->setObjectName(QStringLiteral("edtClientName"));
    edtClientType = new QLineEdit;
    edtClientType->setObjectName(QStringLiteral("edtClientType"));
    // The text is not typed but taken from the type dialog, through the button or a double click.
    edtClientType->setReadOnly(true);
    btClientType = ui::pushButton(page1, "btClientType", ".......");
    new DoubleClickChooses(edtClientType, btClientType);
    cmbLevel = new QComboBox;
    cmbSource = new QComboBox;
    cmbStatus = new QComboBox;
    for (auto [box, name] : {std::pair{cmbLevel, "cmbLevel"}, {cmbSource, "cmbSource"}, {cmbStatus, "cmbStatus"}}) {
        box->setObjectName(QString::fromLatin1(name));
        // Editable, so the user can type a text that is not in the list; the search reads
        // currentText, not an index.
        box->setEditable(true);
    }
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(edtClientType, 1);
    typeRow->addWidget(btClientType);
    filters->addWidget(new QLabel(QStringLiteral("客户代码")), 0, 0);
    filters->addWidget(edtClientCode, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("客户名称")), 0, 2);
    filters->addWidget(edtClientName, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("客户区域")), 0, 4);
    filters->addLayout(typeRow, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("客户级别")), 1, 0);
    filters->addWidget(cmbLevel, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("客户来源")), 1, 2);
    filters->addWidget(cmbSource, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("客户状态")), 1, 4);
    filters->addWidget(cmbStatus, 1, 5);
    suiButton1 = ui::pushButton(page1, "suiButton1", "查   询");
    btSelectAll = ui::pushButton(page1, "btSelectAll", "全选");
    btClearAll = ui::pushButton(page1, "btClearAll", "全清");
    filters->addWidget(suiButton1, 0, 6);
    grpOwner = new QGroupBox(QStringLiteral("选择所属用户"), page1);
    grpOwner->setObjectName(QStringLiteral("grpOwner"));
    cmbOwner = new QComboBox(grpOwner);
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    auto* ownerLayout = new QHBoxLayout(grpOwner);
    ownerLayout->addWidget(cmbOwner);
    // Hidden until InitForm decides. suiButton2Click later reads this hidden state to tell whether
    // an owner could be chosen.
    grpOwner->hide();

    // Created without a connection, which InitForm sets before it opens the set. The wizard is its
    // parent and deletes it.
    dtsClient = new db::DataSet(nullptr, this);
    dtsClient->setObjectName(QStringLiteral("dtsClient"));
    dbgClient = new ui::DataGrid(page1);
    dbgClient->setObjectName(QStringLiteral("dbgClient"));
    dbgClient->setDataSet(dtsClient);
    // SelectFlag holds the tick of a row. The select and clear buttons set it, suibtNextClick
    // filters on it and suiButton2Click collects the clients by it.
    dbgClient->setColumns({ui::GridColumn::fixed(QStringLiteral("SelectFlag"), QStringLiteral("选择"), 40, false),
                           ui::GridColumn::fixed(QStringLiteral("ClientCode"), QStringLiteral("客户代码"), 80, true),
                           ui::GridColumn::fixed(QStringLiteral("ClientName"), QStringLiteral("客户名称"), 150, true),
                           ui::GridColumn::fixed(QStringLiteral("TypeName"), QStringLiteral("客户区域"), 80, true),
                           ui::GridColumn::fixed(QStringLiteral("LevelName"), QStringLiteral("客户级别"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("ClientKindName"), QStringLiteral("客户类型"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("KHSoureceName"), QStringLiteral("客户来源"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("KHStatusNAme"), QStringLiteral("客户状态"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("CreaditNAme"), QStringLiteral("信用等级"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("IndustryName"), QStringLiteral("行业类型"), 70, true),
                           ui::GridColumn::fixed(QStringLiteral("Demand"), QStringLiteral("客户需求描述"), 150, true)});
    DrawRowNumber(dbgClient);
    suibtNext = ui::pushButton(page1, "suibtNext", "下一步");
    QPushButton* cancel1 = ui::pushButton(page1, "suibtCancel1", "取  消");
    auto* bottom1 = new QHBoxLayout;
    bottom1->addWidget(btSelectAll);
    bottom1->addWidget(btClearAll);
    bottom1->addWidget(grpOwner);
    bottom1->addStretch(1);
    bottom1->addWidget(suibtNext);
    bottom1->addWidget(cancel1);
    auto* layout1 = new QVBoxLayout(page1);
    layout1->addLayout(filters);
    layout1->addWidget(dbgClient, 1);
    layout1->addLayout(bottom1);

    // ---- Page 2: 确定目的用户 ----
    auto* page2 = new QWidget;
    dtsUser = new db::DataSet(nullptr, this);
    dtsUser->setObjectName(QStringLiteral("dtsUser"));
    dtsChosen = new db::DataSet(nullptr, this);
    dtsChosen->setObjectName(QStringLiteral("dtsChosen"));
    dbgUser = new ui::DataGrid(page2);
    dbgUser->setObjectName(QStringLiteral("dbgUser"));
    dbgChosen = new ui::DataGrid(page2);
    dbgChosen->setObjectName(QStringLiteral("dbgChosen"));
    // Both sides get the same settings, and rows are selected whole because a move takes a whole
    // operator. The grids are read-only; their rows change through the move buttons and double
    // clicks.
    for (auto [grid, data] : {std::pair{dbgUser, dtsUser}, {dbgChosen, dtsChosen}}) {
        grid->setDataSet(data);
        grid->setReadOnly(true);
        grid->setRowSelect(true);
        grid->setColumns(operatorColumns());
    }
    btMoveOne = ui::pushButton(page2, "btMoveOne", ">");
    btBackOne = ui::pushButton(page2, "btBackOne", "<");
    btMoveAll = ui::pushButton(page2, "btMoveAll", ">>");
    btBackAll = ui::pushButton(page2, "btBackAll", "<<");
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {btMoveOne, btBackOne, btMoveAll, btBackAll})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* grids = new QHBoxLayout;
    grids->addWidget(dbgUser, 1);
    grids->addLayout(moves);
    grids->addWidget(dbgChosen, 1);
    memReason = new QPlainTextEdit(page2);
    memReason->setObjectName(QStringLiteral("memReason"));
    memReason->setMaximumHeight(90);
    suibtPrior = ui::pushButton(page2, "suibtPrior", "上一步");
    suiButton2 = ui::pushButton(page2, "suiButton2", "完  成");
    QPushButton* cancel2 = ui::pushButton(page2, "suibtCancel2", "取  消");
    auto* bottom2 = new QHBoxLayout;
    bottom2->addStretch(1);
    bottom2->addWidget(suibtPrior);
    bottom2->addWidget(suiButton2);
    bottom2->addWidget(cancel2);
    auto* layout2 = new QVBoxLayout(page2);
    layout2->addWidget(new QLabel(change == ClientChange::Share ? QStringLiteral("请选择共享的目的操作员")
                                                                : QStringLiteral("请选择转移的目的操作员")));
    layout2->addLayout(grids, 1);
    layout2->addWidget(new QLabel(QStringLiteral("原因")));
    layout2->addWidget(memReason);
    layout2->addLayout(bottom2);

    // The order of these two calls fixes the page numbers used by setCurrentIndex: 0 is the client
    // search, 1 the choice of operators.
    pgcWizard->addWidget(page1);
    pgcWizard->addWidget(page2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcWizard);
    resize(900, 560);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmClientWizard::suiButton1Click);
    connect(btClientType, &QPushButton::clicked, this, &TfrmClientWizard::btClientTypeClick);
    // Sets the flag through the data set rather than the grid, in the column that the next step
    // filters on.
    connect(btSelectAll, &QPushButton::clicked, this,
            [this] { common::SetFlagAllRows(*dtsClient, true, QStringLiteral("SelectFlag")); });
    connect(btClearAll, &QPushButton::clicked, this,
            [this] { common::SetFlagAllRows(*dtsClient, false, QStringLiteral("SelectFlag")); });
    connect(suibtNext, &QPushButton::clicked, this, &TfrmClientWizard::suibtNextClick);
    connect(suibtPrior, &QPushButton::clicked, this, &TfrmClientWizard::suibtPriorClick);
    // Both cancel buttons only close the window. Nothing has been handed to ChangeClientOperators
    // before the finish button, so there is nothing to undo.
    connect(cancel1, &QPushButton::clicked, this, &forms::TfrmRoot::Close);
    connect(cancel2, &QPushButton::clicked, this, &forms::TfrmRoot::Close);
    connect(btMoveOne, &QPushButton::clicked, this, [this] { MoveOperator(true); });
    connect(btBackOne, &QPushButton::clicked, this, [this] { MoveOperator(false); });
    connect(btMoveAll, &QPushButton::clicked, this, [this] { MoveAllOperators(true); });
    connect(btBackAll, &QPushButton::clicked, this, [this] { MoveAllOperators(false); });
    // A double click does the same as the single-arrow button beside the list, in the direction
    // away from the clicked grid.
    connect(dbgUser, &QAbstractItemView::doubleClicked, this, [this] { MoveOperator(true); });
    connect(dbgChosen, &QAbstractItemView::doubleClicked, this, [this] { MoveOperator(false); });
    connect(suiButton2, &QPushButton::clicked, this, &TfrmClientWizard::suiButton2Click);
}

// Prepares the data in a fixed order: the base form first, then the rights condition, then the
// client query that is built from it, and last the operator lists and the drop-downs.
void TfrmClientWizard::InitForm()
{
    forms::TfrmRootMDI::InitForm();
    pgcWizard->setCurrentIndex(0);
    db::Connection& db = connection();
    // Kept in a member because suiButton1Click passes it to each later search as well, so a search
    // stays within the same rights as this first list.
    OperatorCondition = common::ClientRightFilter(db, common::CurrentUserNo, common::CurrentUserCode, false);
    dtsClient->setConnection(&db);
    dtsClient->setLockType(db::LockType::BatchOptimistic);
    dtsClient->setLocalOnly(true);
    // The first list has no criteria of its own: 1=1 stands in their place in front of the rights
    // condition.
    dtsClient->setCommandText(MoveShareClientSql(QStringLiteral(" 1=1 And ") + OperatorCondition));
    dtsClient->open();
    // Both lists run the same query, and the added 1=2 makes the chosen one start empty with the
    // same columns. MoveOperator relies on that when it copies fields by name.
    for (auto [data, sql] : {std::pair{dtsUser, QString::fromLatin1(OperatorsSql)},
                             {dtsChosen, QString::fromLatin1(OperatorsSql) + QStringLiteral(" And 1=2")}}) {
        data->setConnection(&db);
        data->setLockType(db::LockType::BatchOptimistic);
        data->setLocalOnly(true);
        data->setCommandText(sql);
        data->open();
    }
    fillCombo(db, cmbSource, QStringLiteral("select KHSoureceName From KHBSourece"));
    fillCombo(db, cmbLevel, QStringLiteral("select LevelName From JBClientLevel"));
    fillCombo(db, cmbStatus, QStringLiteral("select KHStatusNAme From KHBStatus"));
    // Sharing does not offer an owner, and neither does a transfer by an ordinary user; in both
    // cases the current user is passed as the owner.
    const bool ownerChosen = Change == ClientChange::Transfer && common::IsSystemUser(db, common::CurrentUserCode);
    grpOwner->setVisible(ownerChosen);
    if (ownerChosen) {
        cmbOwner->clear();
        // The numbers and the box are cleared and filled together, so position 2 in the box is the
        // operator whose number is at position 2 in ownerNos_. Sorting or adding to one alone
        // would pick the wrong owner.
        ownerNos_.clear();
        db::forEachRow(db,
                       QStringLiteral("Select UserNo,UserName From JBUser Where ISNull(StopFlag,0)=0 And "
                                      "IsNull(SysTemFlag,0)=0"),
                       [this](const db::Row& row) {
                           ownerNos_ << row.value(0).toString();
                           cmbOwner->addItem(row.value(1).toString());
                       });
        // With no operators the index is -1, and suiButton2Click then keeps the current user as
        // owner.
        cmbOwner->setCurrentIndex(cmbOwner->count() > 0 ? 0 : -1);
    }
}

QString TfrmClientWizard::ownerNo(int index) const
{
    // An index outside the list, such as the -1 of an empty box, gives an empty number.
    return index >= 0 && index < ownerNos_.size() ? ownerNos_[index] : QString();
}

// Lets another window start the search for one client. It presses the search button, so the
// criteria already in the other inputs still apply. showNormal also brings back a minimized
// window.
void TfrmClientWizard::SearchForClient(const QString& clientCode)
{
    edtClientCode->setText(clientCode);
    suiButton1->click();
    showNormal();
}

void TfrmClientWizard::suiButton1Click()
{
    const ClientSearch search{edtClientCode->text(), edtClientName->text(), edtClientType->text(),
                              cmbLevel->currentText(), cmbSource->currentText(), cmbStatus->currentText()};
    // The filter on ticked rows may still be on from suibtNextClick and would hide rows of the new
    // result.
    dtsClient->setFiltered(false);
    // Closed before the command text changes, then opened again to run the new query.
    dtsClient->close();
    dtsClient->setCommandText(MoveShareClientSql(ClientSearchCondition(search, OperatorCondition)));
    dtsClient->open();
}

void TfrmClientWizard::btClientTypeClick()
{
    std::unique_ptr<QWidget> form(forms::createForm(QStringLiteral("TfrmClientTpye")));
    auto* dialog = qobject_cast<forms::TfrmTypeBase*>(form.get());
    // createForm hands back a plain widget, so the cast checks that it really is a type dialog;
    // otherwise the button does nothing.
    if (!dialog)
        return;
    ui::setOwner(dialog, this);
    dialog->ShowModal();
    // Without a choice the edit keeps its text. The result must be read before the function
    // returns, because the unique_ptr then deletes the dialog. Only the name is kept, and the
    // search works with that name.
    if (!dialog->PickedNo.isEmpty())
        edtClientType->setText(dialog->PickedName);
}

void TfrmClientWizard::suibtNextClick()
{
    // With the filter on, the set holds only ticked rows, so an empty set means that no client was
    // chosen. With ticks 1, 0, 1 two rows remain and the wizard goes on.
    dtsClient->setFilter(QStringLiteral("SelectFlag=1"));
    dtsClient->setFiltered(true);
    if (dtsClient->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择客户"));
        return;
    }
    // Starts the reason with who acts and which change it is; the user can add to it, and the
    // whole text is passed on at the end.
    memReason->appendPlainText(QStringLiteral("操作员：") + common::CurrentUserName
                               + (Change == ClientChange::Share ? QStringLiteral("  共享客户") : QStringLiteral("  转移客户")));
    pgcWizard->setCurrentIndex(1);
}

void TfrmClientWizard::suibtPriorClick()
{
    // Only the page changes: the chosen operators and the reason text stay for the next visit.
    pgcWizard->setCurrentIndex(0);
}

// Moves the current row by appending a copy to the other list and then deleting the original, so
// an operator is in one list at a time. An empty source is ignored, which covers a button pressed
// on an empty list.
void TfrmClientWizard::MoveOperator(bool toChosen)
{
    db::DataSet& from = toChosen ? *dtsUser : *dtsChosen;
    db::DataSet& to = toChosen ? *dtsChosen : *dtsUser;
    if (from.isEmpty())
        return;
    to.append();
    // Only these four columns are carried over. Finishing needs UserNo and UserName, and the grids
    // show UserCode and UserName; a further column used later must be added here.
    for (const char* field : {"UserNo", "UserCode", "UserName", "DepartmentName"})
        to.fieldByName(QString::fromLatin1(field)).setValue(from.fieldByName(QString::fromLatin1(field)).value());
    to.post();
    // Deleted last, because the values above are read from this row while it is still the current
    // one.
    from.deleteRecord();
}

void TfrmClientWizard::MoveAllOperators(bool toChosen)
{
    db::DataSet& from = toChosen ? *dtsUser : *dtsChosen;
    // There is no next() because each move deletes the current row: three operators go 3, 2, 1, 0
    // and the loop ends. It relies on MoveOperator removing a row each time.
    for (from.first(); !from.isEmpty();)
        MoveOperator(toChosen);
}

// Checks the choices, collects them into plain lists and makes the change. Each early return
// leaves the wizard open with its contents, so the user can correct the choice and press the
// button again.
void TfrmClientWizard::suiButton2Click()
{
    const bool share = Change == ClientChange::Share;
    if (dtsChosen->isEmpty()) {
        common::ShowInfo(share ? QStringLiteral("请选择需共享的目的操作员") : QStringLiteral("请选择需转移的目的操作员"));
        return;
    }
    // Only a transfer asks first, with No as the default answer; sharing goes ahead at once.
    if (!share
        && ui::ask(QStringLiteral("询问"), QStringLiteral("确实要转移客户资料？"), ui::MessageIcon::Question,
                   ui::MessageButtons::YesNo, ui::Answer::No) != ui::Answer::Yes)
        return;
    QStringList clientNos;
    // The column positions are looked up once, as the loop reads cells by row and column without
    // moving the current row.
    const int flag = dtsClient->fieldIndex(QStringLiteral("SelectFlag"));
    const int client = dtsClient->fieldIndex(QStringLiteral("ClientNo"));
    for (int row = 0; row < dtsClient->rowCount(); ++row)
        if (dtsClient->value(row, flag).toInt() != 0)
            clientNos << dtsClient->value(row, client).toString();
    // Number and name are kept together for each target, in the order of the chosen list.
    std::vector<TargetOperator> targets;
    const int userNo = dtsChosen->fieldIndex(QStringLiteral("UserNo"));
    const int userName = dtsChosen->fieldIndex(QStringLiteral("UserName"));
    for (int row = 0; row < dtsChosen->rowCount(); ++row)
        targets.push_back({dtsChosen->value(row, userNo).toString(), dtsChosen->value(row, userName).toString()});
    TargetOperator owner{common::CurrentUserNo, common::CurrentUserName};
    // isHidden rather than isVisible, because the box sits on the first page while the second is
    // showing. isVisible would be false even for a user who was offered the choice, whereas
    // isHidden is true only if the box itself was hidden.
    if (!grpOwner->isHidden() && cmbOwner->currentIndex() >= 0)
        owner = {ownerNo(cmbOwner->currentIndex()), cmbOwner->currentText()};
    // A failure shows the exception's text behind the fitting heading and returns, so the window
    // closes only after a success.
    try {
        ChangeClientOperators(connection(), Change, clientNos, targets, memReason->toPlainText(), owner);
    } catch (const std::exception& error) {
        ui::dialogs().message({QStringLiteral("错误"),
                               (share ? QStringLiteral("共享失败！原因：") : QStringLiteral("转移资料失败！原因："))
                                   + QString::fromUtf8(error.what()),
                               ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
        return;
    }
    common::ShowInfo(share ? QStringLiteral("共享完毕") : QStringLiteral("转移资料完毕"));
    Close();
}

// The shared wizard with the Share texts, without the confirming question and the choice of an
// owner.
TfrmShareClient::TfrmShareClient(QWidget* parent)
    : TfrmClientWizard(QStringLiteral("frmShareClient"), ClientChange::Share, parent)
{
}

// The same wizard as a transfer, which asks before it changes anything and lets a system user
// choose whose clients are moved.
TfrmMoveClient::TfrmMoveClient(QWidget* parent)
    : TfrmClientWizard(QStringLiteral("frmMoveClient"), ClientChange::Transfer, parent)
{
}

} // namespace clients
