/*
 * Sends the marked employees to the owner as EmployeePicked and adds a second way to choose: a
 * double click in the tree sends the whole listed set, marked or not, and then ends the dialog
 * with result 1.
 */
#include "masterdata/lookups/SelectMutilEmploy.h"

#include "masterdata/lookups/BasePickers.h"
#include "platform/ui/FormMessages.h"

#include <QTreeWidget>

namespace masterdata {

TfrmselectMutilEmploy::TfrmselectMutilEmploy(QWidget* owner)
    : TfrmSelectMarked(PickerSetupOf(QStringLiteral("frmselectMutilEmploy")), owner, ui::EmployeePicked)
{
    connect(tvType, &QTreeWidget::itemDoubleClicked, this, &TfrmselectMutilEmploy::TypeTreeDoubleClick);
}

void TfrmselectMutilEmploy::TypeTreeDoubleClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The click before the double click listed the department.
    SendAllRows();
    setModalResult(1);
    if (isVisible())
        Close();
}

} // namespace masterdata
