/*
 * Shows an operator his own memos and deletes no others: OwnMemoCondition limits the list, any
 * drill condition narrows it further, and DeleteRecord names the operator again.
 */
#include "shell/office/FZMemory.h"

#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlQuote.h"
#include "shell/office/FZMemoryEdit.h"

#include <QAction>

namespace office {

// The name is quoted because the condition is a piece of SQL text that carries no parameter.
QString OwnMemoCondition()
{
    return QStringLiteral(" Operator=") + db::quoted(common::CurrentUserName);
}

TfrmFZMemory::TfrmFZMemory(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmFZMemory"), parent)
{
    setWindowTitle(QStringLiteral("备忘录"));
    DataNo = QStringLiteral("SQLFZMemory");
    MainTable = QStringLiteral("FZMemory");
    EditForm = new TfrmFZMemoryEdit(this);
    bQuery->setVisible(false);
}

void TfrmFZMemory::FormShow()
{
    // Taken at showing: the operator is the one logged in now.
    ListCondition = OwnMemoCondition();
    if (!request().drillCondition.isEmpty())
        ListCondition += QStringLiteral(" And ") + request().drillCondition;
    TfrmRootBaseInfo::FormShow();
}

void TfrmFZMemory::DeleteRecord(const QString& key)
{
    // With the operator in the Where, another operator's memo matches no row, whatever key is
    // passed.
    db::Parameters params;
    params.set(QStringLiteral("FZMemoryNo"), key);
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    connection().execute(QStringLiteral("Delete FZMemory Where FZMemoryNo=:FZMemoryNo And Operator=:Operator"), &params);
}

} // namespace office
