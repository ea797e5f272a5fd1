#pragma once
// TfrmQryGZJSOrderTotal: the lines of the time and piece-rate wage sheets
// of a period, each sheet's lines followed by its subtotal row. It runs its
// template with parameters from its panel (a report row of the module's
// table); after each query its footer shows half of each summed column,
// which is the lines' total without their subtotals, as a fixed text kept
// until the next query. Before the first query the footer sums the rows as
// they stand.

#include "framework/reports/RootReport.h"

namespace wages {

class TfrmQryGZJSOrderTotal : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryGZJSOrderTotal(framework::ReportSetup setup, QWidget* parent = nullptr);

    void RunParameterQuery() override;
    // Writes half of each summed column's sum into its footer.
    void ShowHalvedSums();
    // Half of a sum as the footer writes it: the general form with up to 15
    // significant digits, no thousands separators.
    static QString HalfText(double sum);
};

// Registers the report's row of the table with this class.
void registerGZJSDetailReport(const QString& reportTable);

} // namespace wages
