/*
 * Shows unit names in a read-only grid over a local data set and hands back the one chosen.
 * AppendUnit fills the rows, and a double click or Enter leads to dbgUnitChoose, which stores the
 * name, sets Selected and the modal result, and closes the dialog. Selected starts false, so the
 * caller tests it before using SelectedUnit.
 */
#include "masterdata/lookups/SelectUnit.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/GridColumn.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace masterdata {

TfrmSelectUnit::TfrmSelectUnit(QWidget* owner) : TfrmRootDialog(QStringLiteral("frmSelectUnit"), nullptr)
{
    ui::setOwner(this, owner);
    setWindowTitle(QStringLiteral("单位选择"));
    dtsUnit = new db::DataSet(nullptr, this);
    dtsUnit->setObjectName(QStringLiteral("dtsUnit"));
    dtsUnit->setLockType(db::LockType::BatchOptimistic);
    dtsUnit->setLocalOnly(true);
    dtsUnit->addLocalField(QStringLiteral("UnitName"), db::FieldType::String, 20);
    dtsUnit->addLocalField(QStringLiteral("InitPrice"), db::FieldType::Float);
    dtsUnit->open();

    dbgUnit = new ui::DataGrid(this);
    dbgUnit->setObjectName(QStringLiteral("dbgUnit"));
    dbgUnit->setReadOnly(true);
    dbgUnit->setRowSelect(true);
    dbgUnit->setDataSet(dtsUnit);
    dbgUnit->setColumns({ui::GridColumn::fixed(QStringLiteral("UnitName"), QStringLiteral("单位名称"), 160, true)});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgUnit);
    connect(dbgUnit, &QAbstractItemView::doubleClicked, this, &TfrmSelectUnit::dbgUnitChoose);
    // Key presses meant for the grid pass through eventFilter first, which is how Enter comes to
    // choose a unit.
    dbgUnit->installEventFilter(this);
    resize(220, 200);
}

void TfrmSelectUnit::AppendUnit(const QString& unitName)
{
    dtsUnit->append();
    // The name is cut to the field's 20 characters, so a longer one also comes back shortened in
    // SelectedUnit.
    dtsUnit->fieldByName(QStringLiteral("UnitName")).setAsString(unitName.left(20));
    dtsUnit->post();
    // Goes back to the top after each append, so Enter without moving chooses the first unit.
    dtsUnit->first();
}

void TfrmSelectUnit::dbgUnitChoose()
{
    // Without a current row nothing is chosen: Selected stays as it was and the dialog stays open.
    if (dtsUnit->isEmpty() || dtsUnit->recNo() < 1)
        return;
    SelectedUnit = dtsUnit->fieldByName(QStringLiteral("UnitName")).asString();
    Selected = true;
    setModalResult(1);
    if (isVisible())
        Close();
}

bool TfrmSelectUnit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgUnit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            dbgUnitChoose();
            // Ends the event here, so the grid does not handle the same Enter as well.
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

} // namespace masterdata
