/*
 * Sends the keys of picker rows to the owner as window messages, one per row. The select button,
 * Enter in the grid and SendAllRows all end in SendRow, which reads the key from dtsSelect. The
 * first two take their rows from the grid's marks, while SendAllRows ignores the marks.
 */
#include "masterdata/lookups/SelectMarked.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QItemSelectionModel>

namespace masterdata {

TfrmSelectMarked::TfrmSelectMarked(const forms::PickerSetup& setup, QWidget* owner, int message)
    : TfrmSelect(setup, owner), Message(message)
{
    dbgSelect->setMultiSelect(true);
}

void TfrmSelectMarked::SendRow(int row)
{
    const int column = dtsSelect->fieldIndex(KeyField);
    if (column < 0 || row < 0 || row >= dtsSelect->recordCount())
        return;
    const db::Value key = dtsSelect->value(row, column);
    if (key.isNull())
        return;
    // Only a key that reads as a whole 64-bit number is sent: "1111000001" goes out as 1111000001,
    // while "A12" is skipped without a message.
    bool numeric = false;
    const qint64 number = key.toString().trimmed().toLongLong(&numeric);
    if (numeric)
        ui::sendFormMessage(ui::ownerOf(this), Message, number, 1);
}

void TfrmSelectMarked::SendAllRows()
{
    if (!dtsSelect->isOpen())
        return;
    dtsSelect->disableControls();
    for (int row = 0; row < dtsSelect->recordCount(); ++row)
        SendRow(row);
    dtsSelect->enableControls();
}

void TfrmSelectMarked::btnSelectClick()
{
    TfrmSelect::btnSelectClick();
    // The owner's handling may move things here: the marks are read first.
    const std::vector<int> marks = dbgSelect->markedRows();
    for (int row : marks)
        SendRow(row);
}

void TfrmSelectMarked::GridEnter()
{
    if (dtsSelect->isOpen() && dtsSelect->recNo() > 0) {
        // recNo counts from 1 and grid rows from 0, so record 3 is row 2.
        const int row = dtsSelect->recNo() - 1;
        const std::vector<int>& marks = dbgSelect->markedRows();
        // Select adds this row to the marks already set instead of replacing them.
        if (std::find(marks.begin(), marks.end(), row) == marks.end())
            dbgSelect->selectionModel()->select(dbgSelect->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    btnSelectClick();
}

} // namespace masterdata
