#pragma once
// TfrmWarehouseBill: what the warehouse's own document windows (the stock
// movements, the loss, the stocktakes, the cost price adjustment) share on
// the line-editing base: the lines' cost columns
// masked for an operator without the cost right, the shown master's columns
// read as text, and the lot numbers a validation checks.

#include "framework/documents/RootOrderBill.h"

#include <QString>
#include <QStringList>

namespace stock {

class TfrmWarehouseBill : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    // costColumns: the line columns (at most three) shown to operators with
    // the cost right only.
    TfrmWarehouseBill(framework::BillSetup setup, QStringList costColumns, QWidget* parent = nullptr);

    void dtsDetailAfterOpen() override;

protected:
    // A master column of the shown document, trimmed ("" when none).
    QString masterText(const QString& field) const;
    // The lines' lot numbers as their goods need them; the first fault refused.
    void checkLotNumbers(db::DataSet& lines, QString& errorText);

private:
    QStringList costColumns_;
};

} // namespace stock
