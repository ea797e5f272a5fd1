#pragma once
// The windows that run a user-defined report: TfrmText for a report whose
// module has an active date row among its simple-query fields, TfrmText1 for
// the others. Each runs the report's template (the request's
// customReportDataNo) through the report base under the report's module key
// (customReportModuleNo, also its hint): no footer, no drill-down. Its filter
// panel holds numbered slots filled from the module's simple-query fields in
// the order read, three to a row: a label (lbl<n>), an edit (suiEdt<n>) that
// filters its column by its operator, and, where the field asks for one, a
// picker button (bt<n>) opening the edit's picker. TfrmText puts the begin
// and end dates on OrderDate first, presets them to the date row's period
// from the server's date, has slots 1 to 7 and hides 时间段 and 打   印;
// TfrmText1 has slots 1 to 8, takes stopped fields too and hides 打   印. A
// template that is not one reading SELECT is refused and runs nothing; the
// report's rows are read in a read-only scope, and a refusal (a statement
// that writes, a field that is no column name) shows its message.

#include "framework/reports/RootReport.h"

namespace customreports {

class TfrmTextRunner : public framework::TfrmRootReport {
    Q_OBJECT
public:
    TfrmTextRunner(bool dated, QWidget* parent = nullptr);

    const bool Dated;
    QString Hint;   // the report's module key
    int SlotCount() const { return Dated ? 7 : 8; }

    void CheckRights() override;
    void InitForm() override;
    void suiBtQueryClick() override;

private:
    void fillSlots();
};

} // namespace customreports
