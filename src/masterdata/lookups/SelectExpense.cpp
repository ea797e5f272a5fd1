/*
 * Opens the picker with the first or second child of the tree's first top node already chosen.
 * OpenOnIncome decides which, so it must be set before the form is shown.
 */
#include "masterdata/lookups/SelectExpense.h"

#include "masterdata/lookups/BasePickers.h"

#include <QTreeWidget>

namespace masterdata {

TfrmSelectExpense::TfrmSelectExpense(QWidget* owner)
    : TfrmSelect(PickerSetupOf(QStringLiteral("frmSelectExpense")), owner)
{
}

void TfrmSelectExpense::FormShow()
{
    TfrmSelect::FormShow();
    QTreeWidgetItem* top = tvType->topLevelItem(0);
    const int wanted = OpenOnIncome ? 0 : 1;
    // With too few categories the picker stays as the base FormShow left it.
    if (!top || top->childCount() <= wanted)
        return;
    QTreeWidgetItem* category = top->child(wanted);
    tvType->setFocus();
    tvType->setCurrentItem(category);
    TypeTreeClick(category);
}

} // namespace masterdata
