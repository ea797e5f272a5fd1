#pragma once
// TfrmSelectMarked: a picker whose user marks several rows and whose owner
// receives them one by one, each as a window message (the row's key as a
// 64-bit number, 1: move on to the next line), in the order they were
// marked. 选择 sends the marked rows; Enter in the grid marks the current row
// first, so it is always among them.

#include "forms/Select.h"

namespace masterdata {

class TfrmSelectMarked : public forms::TfrmSelect {
    Q_OBJECT
public:
    TfrmSelectMarked(const forms::PickerSetup& setup, QWidget* owner, int message);

    void btnSelectClick() override;
    void GridEnter() override;

protected:
    // Sends the message for every listed row, in list order.
    void SendAllRows();
    // Sends the message for the row (0-based) of the list.
    void SendRow(int row);

    const int Message;
};

} // namespace masterdata
