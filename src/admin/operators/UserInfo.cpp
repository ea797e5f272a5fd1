/*
 * Shows the JBUser rows and adapts the inherited list for operators. Editing passes the
 * administrator check before the inherited handler runs, the report action serves as the rights
 * button, and a delete removes the rights rows and the operator in one transaction.
 */
#include "admin/operators/UserInfo.h"

#include "admin/operators/OperatorRightsLink.h"
#include "admin/operators/UserEdit.h"
#include "platform/db/DataSet.h"

#include <QAction>

namespace operators {

TfrmUserInfo::TfrmUserInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmUserInfo"), parent)
{
    setWindowTitle(QStringLiteral("操作员资料"));
    DataNo = QStringLiteral("SQLUser");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("JBUser");
    EditForm = new TfrmUserEdit(this);

    bReport->setMenu(nullptr);
    bReport->setText(QStringLiteral("权限"));
    bReport->setVisible(true);
    connect(bReport, &QAction::triggered, this, &TfrmUserInfo::bRightsClick);
}

void TfrmUserInfo::bRightsClick()
{
    if (CurrentKey().isEmpty())
        return;
    // The identity is copied out of the current row, so the opener needs no access to the list's
    // data set.
    OpenRightsEditor(this, {dtsBaseData->fieldByName(QStringLiteral("UserNo")).asString(),
                            dtsBaseData->fieldByName(QStringLiteral("UserCode")).asString(),
                            dtsBaseData->fieldByName(QStringLiteral("UserName")).asString()});
}

void TfrmUserInfo::bEditClick()
{
    if (CurrentKey().isEmpty())
        return;
    if (!MayChangeOperator(connection(), dtsBaseData->fieldByName(QStringLiteral("SystemFlag")).asBoolean()))
        return;
    TfrmRootBaseInfo::bEditClick();
}

void TfrmUserInfo::DeleteRecord(const QString& key)
{
    db::Connection& connection = this->connection();
    db::Parameters params;
    params.set(QStringLiteral("UserNo"), key);
    connection.beginTrans();
    try {
        // The rights go first; if JBUser then refuses the delete, say because of a foreign key,
        // the rollback restores them.
        connection.execute(QStringLiteral("Delete From XTOPRight Where UserNo=:UserNo"), &params);
        // Table and column names cannot be bound, so they are put into the text; the key stays a
        // parameter.
        connection.execute(QStringLiteral("Delete %1 Where %2=:UserNo").arg(MainTable, KeyField), &params);
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        // Passed on so the caller learns that the delete failed.
        throw;
    }
}

} // namespace operators
