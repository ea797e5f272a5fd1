#pragma once
// TfrmQryGZJSOrderTotal: the lines of the time and piece-rate wage sheets
// of a period, each sheet's lines followed by its subtotal row. It runs its
// template with parameters from its panel (a report row of the module's
// table); whenever its rows are read (opening, 查 询, 刷新) its footer shows
// each summed column's total over the wage lines alone, the subtotal rows
// left out, as a fixed text kept until the rows are read again.

#include "framework/reports/RootReport.h"

namespace wages {

class TfrmQryGZJSOrderTotal : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryGZJSOrderTotal(framework::ReportSetup setup, QWidget* parent = nullptr);

    // Writes the wage lines' total of each summed column into its footer.
    void ShowLineSums();
    // A total as the footer writes it: the general form with up to 15
    // significant digits, no thousands separators.
    static QString SumText(double sum);
};

// Registers the report's row of the table with this class.
void registerGZJSDetailReport(const QString& reportTable);

} // namespace wages
