#pragma once
// What the cash tests share: an account with a supplier, a client, a
// department, expense and income items and three settlement accounts, the
// audited stock documents and expenses payments settle (plain rows, as their
// own windows would have stored them), and the cash windows opened, filled
// and acted on as a clerk would.

#include "support/Text.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "trade/cash/CashDocuments.h"

#include <QPointer>
#include <vector>

namespace cashtest {

using testing_support::u;

struct CashFixture : testing_support::WindowFixture {
    void SetUp() override;

    // An audited stock document (CKJHCheck or CKXSCheck) of the amount.
    void storeStockDocument(const QString& table, const QString& orderNo, double amount, int collateType = 0,
                            const QString& link = {});

    // Writes master fields without their lookups.
    static void setMaster(framework::TfrmRootOrderBill* form, const std::vector<std::pair<const char*, db::Value>>& values);
    // Writes a line's fields (0-based row) without their lookups, but for the
    // payment amounts, which keep their line's Amount.
    static void setLine(framework::TfrmRootOrderBill* form, int row,
                        const std::vector<std::pair<const char*, db::Value>>& values);

    // Saves, returning the stored number (empty when refused).
    QString save(framework::TfrmRootOrderBill* form);
    bool audit(framework::TfrmRootOrderBill* form) { return form->document->auditAction(); }
    bool unaudit(framework::TfrmRootOrderBill* form) { return form->document->unauditAction(); }
    bool reverse(framework::TfrmRootOrderBill* form);

    // A new payment or receipt of the supplier or client on account K1.
    cash::TfrmPayBill* newPayment(bool purchase, int payType, double amount);

    // The window's picture, its frame filling the work area as the clerk sees it.
    void screenshot(QWidget* form, const QString& name);

    testing_support::Ledger ledger() { return testing_support::Ledger::snapshot(c()); }
    // The figures that changed, one a line.
    static std::string changes(const testing_support::Ledger& before, const testing_support::Ledger& after)
    {
        return before.differencesTo(after).join('\n').toStdString();
    }
};

} // namespace cashtest
