// The document controller's moves between the stored documents: the first,
// last, prior and next by number within the window's scope.

#include "framework/documents/DocumentController.h"

#include "framework/documents/DocumentControllerParts.h"
#include "platform/db/DataSet.h"

namespace framework {

using namespace controllerparts;

// ---- Navigation --------------------------------------------------------------------------------------------

QString DocumentController::navigationValue(const QString& sql, const QString& current)
{
    db::DataSet query(&connection());
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    if (sql.contains(QStringLiteral(":Current")))
        query.parameters().set(QStringLiteral("Current"), current);
    query.open();
    return query.isEmpty() ? QString() : query.field(0).asString();
}

void DocumentController::openByNavigation(const QString& number)
{
    CurrentOrderNo = number;
    // The key unqualified, as every other reading of the master names it: a
    // master statement need not call its table a.
    reopenMaster(MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo"), number);
}

void DocumentController::firstAction()
{
    const QString& table = setup_.mainTable;
    const QString number =
        navigationValue(QStringLiteral("Select Min(") + MainKeyField + QStringLiteral(") As OrderNo From ") + table, {});
    if (number.isEmpty())
        return;
    openByNavigation(number);
    setEnabled(DocumentAction::PreOrder, false);
    setEnabled(DocumentAction::NextOrder, true);
    emit actionsChanged();
}

void DocumentController::lastAction()
{
    const QString& table = setup_.mainTable;
    const QString number =
        navigationValue(QStringLiteral("Select  Max(") + MainKeyField + QStringLiteral(") As OrderNo From ") + table, {});
    if (number.isEmpty())
        return;
    openByNavigation(number);
    setEnabled(DocumentAction::PreOrder, true);
    setEnabled(DocumentAction::NextOrder, false);
    emit actionsChanged();
}

void DocumentController::priorAction()
{
    stepAction(false);
}

void DocumentController::nextAction()
{
    stepAction(true);
}

// The document before (after) the one shown, or the last (first) when none is; at the end the button goes grey.
void DocumentController::stepAction(bool forward)
{
    const QString& table = setup_.mainTable;
    const QString aggregate = forward ? QStringLiteral("select Min(") : QStringLiteral("select max(");
    QString number;
    if (!hasMasterRow())
        number = navigationValue(aggregate + MainKeyField + QStringLiteral(")As OrderNo from ") + table, {});
    else
        number = navigationValue(aggregate + MainKeyField + QStringLiteral(")As OrderNo from (select * from ") + table
                                     + QStringLiteral(" where ") + MainKeyField
                                     + (forward ? QStringLiteral(">:Current) as a") : QStringLiteral("<:Current) as a")),
                                 dtsMain->fieldByName(MainKeyField).asString());
    const DocumentAction step = forward ? DocumentAction::NextOrder : DocumentAction::PreOrder;
    if (number.isEmpty()) {
        setEnabled(step, false);
    } else {
        openByNavigation(number);
        setEnabled(forward ? DocumentAction::PreOrder : DocumentAction::NextOrder, true);
    }
    emit actionsChanged();
}

} // namespace framework
