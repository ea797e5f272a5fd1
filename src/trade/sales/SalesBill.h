#pragma once
// What the sales windows share on the line-editing base: the client's credit
// figures under the header (客户欠款, 信用天数, 信用额度; shown for
// information only), and a saved document shown again as stored.

#include "framework/documents/RootOrderBill.h"

#include <QStringList>
#include <initializer_list>

class QLabel;

namespace sales {

// Column names from Latin-1 literals, for a setup.
QStringList fieldNames(std::initializer_list<const char*> list);

// The setup of an order settled by its settlement type (the sales order, its
// return) around its names, postings and header: the sale, tax and amount
// columns summed, totalled and negated by a copy, which starts the order's
// finish flag and the lines' progress columns again.
framework::BillSetup settledOrderSetup(framework::DocumentSetup document, QStringList lineProgress);

class TfrmSalesBill : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSalesBill(framework::BillSetup setup, QWidget* parent = nullptr);

    // The credit figures (null on a window without them).
    QLabel* lblNeedRecive = nullptr;
    QLabel* lblMaxDay = nullptr;
    QLabel* lblMaxAmount = nullptr;

    // The figures of the master's client; only the debt when debtOnly.
    void ShowClientCredit(bool debtOnly = false);

protected:
    // The three labels in a row below the header inputs.
    void addCreditDisplay();
    void dtsMainAfterOpen() override;
    void PickClient() override;
    void bAddExecute() override;
    // The stored document is shown once saved: figures the lines computed
    // with more decimals than their columns keep read as stored, so that an
    // audit right after the save posts what it sees.
    void SaveDocument(int flag, QString& errorText) override;

};

} // namespace sales
