/*
 * Lets an administrator pick a module group, see the rights an operator holds in its modules and
 * write a new set of rights for the ticked ones. A click in the tree loads the right types, then
 * the modules; a move of the module cursor reads the operator's stored rights into the right rows.
 * Both lists are edited in memory, and btnSaveClick writes the result to XTOPRight. Mode decides
 * whether ticks are accepted, Changed whether leaving the shown rights raises a question, and
 * rowChangeSuspended_ keeps the code's own cursor moves from reloading the rights.
 */
#include "admin/rights/UserRightEdit.h"

#include "admin/rights/RightsProcedures.h"
#include "admin/rights/VisibleModuleGroups.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace rights {

namespace {

const QString ReportRightGroup = QStringLiteral("11110025");
const QString SaveQuestion = QStringLiteral("权限设置已改变！要保存设置吗？");

// Runs body, which may write rows anywhere in the set, and brings the cursor
// back to the row it stood on.
template <class Body>
void keepingCursor(db::DataSet& rows, Body body)
{
    const db::Bookmark here = rows.bookmark();
    body();
    // A row that body leaves in edit is posted before the cursor moves back, so its values are
    // settled first. A null bookmark means there is no row to return to.
    if (rows.state() != db::DataSetState::Browse)
        rows.post();
    if (!here.isNull())
        rows.gotoBookmark(here);
}

} // namespace

TfrmUserRightEdit::TfrmUserRightEdit(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmUserRightEdit"), parent)
{
    setWindowTitle(QStringLiteral("权限设置"));
    resize(860, 560);

    lblUser = new QLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    btnFind = ui::pushButton(this, "btnFind", "查找");

    tvGroup = new QTreeWidget(this);
    tvGroup->setObjectName(QStringLiteral("tvGroup"));
    tvGroup->setHeaderHidden(true);
    forms::topNode(tvGroup, QStringLiteral("系统模块组"));

    dtsModule = new db::DataSet(&connection(), this);
    // Ticks are set in these two sets while the operator works, and no method here sends their
    // rows back. What gets stored is written by the statements in btnSaveClick.
    dtsModule->setLockType(db::LockType::BatchOptimistic);
    dtsGroupRight = new db::DataSet(&connection(), this);
    dtsGroupRight->setLockType(db::LockType::BatchOptimistic);

    dbgModule = new ui::DataGrid(this);
    dbgModule->setObjectName(QStringLiteral("dbgModule"));
    dbgModule->setSortOnTitleClick(false);
    dbgModule->setColumns({ui::GridColumn::fixed(QStringLiteral("ModuleName"), QStringLiteral("模块名称"), 170, true),
                           ui::GridColumn::fixed(QStringLiteral("SelectFlag"), QStringLiteral("选   择"), 50, true)});
    dbgModule->setDataSet(dtsModule);
    dbgRight = new ui::DataGrid(this);
    dbgRight->setObjectName(QStringLiteral("dbgRight"));
    dbgRight->setSortOnTitleClick(false);
    // Read-only even in grant mode: a tick here can switch other rows too, so clicks go to
    // RightCellClick, which applies the rules.
    dbgRight->setReadOnly(true);
    dbgRight->setColumns({ui::GridColumn::fixed(QStringLiteral("RightTypeName"), QStringLiteral("权限名称"), 120, true),
                          ui::GridColumn::fixed(QStringLiteral("SelectFlag"), QStringLiteral("选  择"), 50, true)});
    dbgRight->setDataSet(dtsGroupRight);

    btnGrant = ui::pushButton(this, "btnGrant", "授 权");
    btnSelectAll = ui::pushButton(this, "btnSelectAll", "全  选");
    btnClearAll = ui::pushButton(this, "btnClearAll", "全 清");
    btnSave = ui::pushButton(this, "btnSave", "保  存");
    btnCancel = ui::pushButton(this, "btnCancel", "取  消");
    lblStatus = new QLabel(QStringLiteral("当前状态为查看状态"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("当前编辑用户："), this));
    top->addWidget(lblUser);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("模块名："), this));
    top->addWidget(edtFind);
    top->addWidget(btnFind);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(tvGroup);
    splitter->addWidget(dbgModule);
    splitter->addWidget(dbgRight);
    splitter->setSizes({220, 300, 240});
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus);
    bottom->addStretch(1);
    for (QPushButton* b : {btnGrant, btnSelectAll, btnClearAll, btnSave, btnCancel})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);

    for (QPushButton* b : {btnSelectAll, btnClearAll, btnSave})
        b->setVisible(false);

    connect(tvGroup, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { GroupNodeClick(node); });
    dtsModule->setAfterScroll([this](db::DataSet&) { ModuleRowChanged(); });
    // The clicked row is used as a row number of dtsGroupRight, so the grid must show the rows in
    // the set's own order.
    connect(dbgRight, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == dbgRight->columnOfField(QStringLiteral("SelectFlag")))
            RightCellClick(index.row());
    });
    connect(btnGrant, &QPushButton::clicked, this, &TfrmUserRightEdit::btnGrantClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmUserRightEdit::btnSelectAllClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TfrmUserRightEdit::btnClearAllClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmUserRightEdit::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUserRightEdit::btnCancelClick);
    connect(btnFind, &QPushButton::clicked, this, &TfrmUserRightEdit::btnFindClick);
    connect(edtFind, &QLineEdit::returnPressed, this, &TfrmUserRightEdit::btnFindClick);
}

void TfrmUserRightEdit::InitForm()
{
    TfrmRootDialog::InitForm();
    lblUser->setText(EditUserName);
    // This checks the person logged in, not the operator being edited. On refusal the method
    // returns before the tree is filled, so there is no group to click.
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理员有该权限！"));
        CloseAfterShow();
        return;
    }
    Changed = false;
    setMode(ViewMode);
    AddVisibleModuleGroups(connection(), forms::topNode(tvGroup), QStringLiteral("0"));
}

// Looks the operator up by EditUserCode, while the XTOPRight statements use EditUserNo, so the
// opener has to set both for the same operator.
bool TfrmUserRightEdit::editedIsAdministrator() const
{
    return common::IsSystemUser(connection(), EditUserCode);
}

// ---- Groups and modules -----------------------------------------------------------------

void TfrmUserRightEdit::GroupNodeClick(QTreeWidgetItem* node)
{
    if (!node || !forms::hasNodeData(node))
        return;
    const forms::TNodeData group = forms::nodeData(node);
    // The condition is made from the group's path only; the procedure reads
    // the path back out of it and binds it.
    const bool reportGroup = group.name == ReportGroupName;
    const QString condition = ModuleConditionText(group.AutoCode, !reportGroup);
    // Right types hang on the first eight characters of the path. For AutoCode 1111000711110008
    // the right group is 11110007, while the modules are those under the whole path.
    const QString rightGroup = reportGroup ? ReportRightGroup : group.AutoCode.left(8);

    // Changes made under the group shown are saved (if the operator says so)
    // while it is still shown: the reload below loses them.
    askToSaveChanges();
    dtsGroupRight->close();
    dtsGroupRight->setCommandText(QStringLiteral("Exec P_GroupRight :GroupNo"));
    dtsGroupRight->parameters().set(QStringLiteral("GroupNo"), rightGroup);
    dtsGroupRight->open();
    // The grid shows its tick from this Boolean field, added when the procedure's result has none.
    // It must exist before the first setRight, which writes SelectStr and SelectFlag together.
    if (!dtsGroupRight->findField(QStringLiteral("SelectFlag")).isValid())
        dtsGroupRight->addLocalField(QStringLiteral("SelectFlag"), db::FieldType::Boolean);
    // All rights start as off. If the group has no modules, ModuleRowChanged returns early and
    // this is what stays on show.
    keepingCursor(*dtsGroupRight, [&] {
        for (int row = 0; row < dtsGroupRight->rowCount(); ++row)
            setRight(row, false);
    });

    // Row changes are ignored until both lists belong to the new group; one direct call then loads
    // the rights of the module under the cursor.
    rowChangeSuspended_ = true;
    dtsModule->close();
    dtsModule->setCommandText(QStringLiteral("Exec P_IniModuleName :Condition,:UserNo"));
    dtsModule->parameters().set(QStringLiteral("Condition"), condition);
    dtsModule->parameters().set(QStringLiteral("UserNo"), EditUserNo);
    dtsModule->open();
    rowChangeSuspended_ = false;
    ModuleRowChanged();
}

// Has to run before either set is reloaded, because btnSaveClick reads ticks and rights from the
// sets as they stand. The result is the same after Yes and No, so ModuleRowChanged clears the
// module ticks in both cases.
bool TfrmUserRightEdit::askToSaveChanges()
{
    if (!Changed)
        return false;
    if (ui::ask(QStringLiteral("提示"), SaveQuestion, ui::MessageIcon::Question) == ui::Answer::Yes)
        btnSaveClick();
    Changed = false;
    return true;
}

// Gives every module of the group the same tick. Row changes are suspended because a cursor move
// during the loop would reload the rights. Changed is left alone.
void TfrmUserRightEdit::setModuleTicks(bool ticked)
{
    if (!dtsModule->isOpen())
        return;
    const int column = dtsModule->fieldIndex(QStringLiteral("SelectFlag"));
    rowChangeSuspended_ = true;
    keepingCursor(*dtsModule, [&] {
        for (int row = 0; row < dtsModule->rowCount(); ++row)
            dtsModule->setValue(row, column, db::Value(ticked));
    });
    rowChangeSuspended_ = false;
}

// Shows what the operator holds in the module under the cursor. The cursor has already moved when
// this runs, yet a save made from the question is still correct: btnSaveClick goes by ticks, not
// by cursor, and the right rows still hold the earlier choice. The ticks are cleared afterwards,
// so the rights loaded next are not applied to the modules of the last change.
void TfrmUserRightEdit::ModuleRowChanged()
{
    if (rowChangeSuspended_)
        return;
    if (askToSaveChanges())
        setModuleTicks(false);
    if (!dtsGroupRight->isOpen() || !dtsModule->isOpen() || dtsModule->isEmpty())
        return;
    const QString moduleId = dtsModule->fieldByName(QStringLiteral("ModuleId")).asString();
    if (moduleId.isEmpty())
        return;
    std::set<QString> granted;
    // An administrator's rights do not depend on XTOPRight, so each row is shown as granted
    // without a query.
    const bool all = editedIsAdministrator();
    if (!all) {
        db::DataSet query(&connection());
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(QStringLiteral("Select RightTypeNo From XTOPRight Where UserNo=:UserNo And ModuleID=:ModuleID"));
        query.parameters().set(QStringLiteral("UserNo"), EditUserNo);
        query.parameters().set(QStringLiteral("ModuleID"), moduleId);
        query.open();
        // Values are trimmed here and in the comparison below, so padding does not make equal
        // right numbers differ.
        for (query.first(); !query.eof(); query.next())
            granted.insert(query.field(0).asString().trimmed());
    }
    const int typeColumn = dtsGroupRight->fieldIndex(QStringLiteral("RightTypeNo"));
    keepingCursor(*dtsGroupRight, [&] {
        for (int row = 0; row < dtsGroupRight->rowCount(); ++row)
            setRight(row, all || granted.count(dtsGroupRight->value(row, typeColumn).toString().trimmed()) > 0);
    });
}

// ---- Rights -------------------------------------------------------------------------------

bool TfrmUserRightEdit::rightGranted(int row) const
{
    return dtsGroupRight->value(row, dtsGroupRight->fieldIndex(QStringLiteral("SelectStr"))).toString() == QLatin1String("Y");
}

// Sets both forms of the tick. SelectStr is what rightGranted reads and a save goes by; SelectFlag
// is what the grid shows, so writing one alone would let them disagree. Changed is not touched, so
// loading rights does not count as an edit.
void TfrmUserRightEdit::setRight(int row, bool granted)
{
    dtsGroupRight->setValue(row, dtsGroupRight->fieldIndex(QStringLiteral("SelectStr")),
                            db::Value(granted ? QStringLiteral("Y") : QStringLiteral("N")));
    dtsGroupRight->setValue(row, dtsGroupRight->fieldIndex(QStringLiteral("SelectFlag")), db::Value(granted));
}

// Toggles one right and ties the others to the open right, the row whose SysFlag is 1. With
// nothing granted, a click on 004 turns on 004 and the open right 001. A second click on 004
// removes 004 alone, while a click on 001 clears the whole list.
void TfrmUserRightEdit::RightCellClick(int row)
{
    if (Mode != GrantMode || !dtsGroupRight->isOpen() || row < 0 || row >= dtsGroupRight->rowCount())
        return;
    // A tick just made in the module grid may still be in edit, so it is posted before it is
    // tested. The flag keeps the post from reloading the rights.
    if (dtsModule->state() != db::DataSetState::Browse) {
        rowChangeSuspended_ = true;
        dtsModule->post();
        rowChangeSuspended_ = false;
    }
    if (!dtsModule->isOpen() || dtsModule->isEmpty() || !dtsModule->fieldByName(QStringLiteral("SelectFlag")).asBoolean()) {
        common::ShowWarning(QStringLiteral("请选择授权模块名"));
        return;
    }
    const int sysColumn = dtsGroupRight->fieldIndex(QStringLiteral("SysFlag"));
    const bool isOpenRight = dtsGroupRight->value(row, sysColumn).toInt() == 1;
    keepingCursor(*dtsGroupRight, [&] {
        if (!rightGranted(row)) {
            setRight(row, true);
            if (!isOpenRight)
                for (int r = 0; r < dtsGroupRight->rowCount(); ++r)
                    if (dtsGroupRight->value(r, sysColumn).toInt() == 1)
                        setRight(r, true);
        } else if (isOpenRight) {
            for (int r = 0; r < dtsGroupRight->rowCount(); ++r)
                setRight(r, false);
        } else {
            setRight(row, false);
        }
    });
    Changed = true;
}

// ---- Buttons --------------------------------------------------------------------------------

void TfrmUserRightEdit::setMode(int mode)
{
    Mode = mode;
    const bool grant = mode == GrantMode;
    btnGrant->setText(grant ? QStringLiteral("查 看") : QStringLiteral("授 权"));
    lblStatus->setText(grant ? QStringLiteral("当前状态为授权状态") : QStringLiteral("当前状态为查看状态"));
    dbgModule->setReadOnly(!grant);
    // This is a copy of the columns, so the new setting takes effect when it is handed back to the
    // grid.
    auto columns = dbgModule->columnsInViewOrder();
    for (auto& c : columns)
        if (c.fieldName == QLatin1String("SelectFlag"))
            c.readOnly = !grant;
    dbgModule->setColumns(columns);
    for (QPushButton* b : {btnSelectAll, btnClearAll, btnSave})
        b->setVisible(grant);
}

void TfrmUserRightEdit::btnGrantClick()
{
    if (Mode == ViewMode) {
        if (editedIsAdministrator()) {
            common::ShowInfo(QStringLiteral("系统管理员拥有全部权限，不需要授权"));
            return;
        }
        setMode(GrantMode);
    } else {
        setMode(ViewMode);
    }
}

void TfrmUserRightEdit::btnSelectAllClick()
{
    if (Mode == GrantMode)
        setModuleTicks(true);
}

void TfrmUserRightEdit::btnClearAllClick()
{
    if (Mode == GrantMode)
        setModuleTicks(false);
}

// Replaces the rights of each ticked module with the rights shown. With modules 1111000220 and
// 1111000221 ticked and 001 and 005 granted, it runs two deletes and four inserts. With all rights
// off, the delete alone takes the module's rights away.
void TfrmUserRightEdit::btnSaveClick()
{
    if (!dtsModule->isOpen() || dtsModule->isEmpty())
        return;
    // Changed may still be set here, so a row change raised by the post would ask the save
    // question again.
    rowChangeSuspended_ = true;
    if (dtsModule->state() != db::DataSetState::Browse)
        dtsModule->post();
    db::Connection& connection = this->connection();
    const int idColumn = dtsModule->fieldIndex(QStringLiteral("ModuleId"));
    const int tickColumn = dtsModule->fieldIndex(QStringLiteral("SelectFlag"));
    const int typeColumn = dtsGroupRight->fieldIndex(QStringLiteral("RightTypeNo"));
    connection.beginTrans();
    try {
        for (int row = 0; row < dtsModule->rowCount(); ++row) {
            if (!dtsModule->value(row, tickColumn).toBool())
                continue;
            db::Parameters params;
            params.set(QStringLiteral("UserNo"), EditUserNo);
            params.set(QStringLiteral("ModuleID"), dtsModule->value(row, idColumn).toString());
            connection.execute(QStringLiteral("delete from XTOPRight where UserNo=:UserNo and ModuleID=:ModuleID"), &params);
            for (int r = 0; r < dtsGroupRight->rowCount(); ++r) {
                if (!rightGranted(r))
                    continue;
                params.set(QStringLiteral("RightTypeNo"), dtsGroupRight->value(r, typeColumn).toString());
                connection.execute(QStringLiteral("Insert into XTOPRight(UserNo,RightTypeNo,ModuleID) "
                                                  "values(:UserNo,:RightTypeNo,:ModuleID)"),
                                   &params);
            }
        }
        connection.commitTrans();
    } catch (const db::Error&) {
        // One failed statement undoes the work on all modules of this save, so none is left with
        // its old rights deleted and the new ones missing.
        connection.rollbackTrans();
        common::ShowError(QStringLiteral("保存数据失败！ "));
    }
    rowChangeSuspended_ = false;
    Changed = false;
}

// Yes saves and keeps the dialog open; the next click closes it, because Changed is then false.
// Any other answer closes it and drops the changes.
void TfrmUserRightEdit::btnCancelClick()
{
    if (Changed && ui::ask(QStringLiteral("提示"), SaveQuestion, ui::MessageIcon::Question) == ui::Answer::Yes) {
        btnSaveClick();
        return;
    }
    Close();
}

void TfrmUserRightEdit::btnFindClick()
{
    if (!dtsModule->isOpen() || dtsModule->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择模块组！"));
        return;
    }
    dbgModule->setFocus();
    const QString text = edtFind->text();
    const int nameColumn = dtsModule->fieldIndex(QStringLiteral("ModuleName"));
    // Records count from 1 and rows from 0, so a hit in row 0 gives record 1. Without a hit the
    // start value stands, which is the last record.
    int target = dtsModule->rowCount();
    for (int row = 0; row < dtsModule->rowCount(); ++row)
        if (dtsModule->value(row, nameColumn).toString().contains(text)) {
            target = row + 1;
            break;
        }
    dtsModule->setRecNo(target);
}

} // namespace rights
