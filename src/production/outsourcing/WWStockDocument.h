#pragma once
// The outsourcing stock documents' window, one class on three settings: the
// material issue 委外领料 (TfrmWWTakeMaterial), the material return 委外退料
// (TfrmWWRetureMaterial) and the receipt 委外入库单 (TfrmWWInStore). The
// header names the outsourcing order the lines come from; every change of it
// (its "......." button clears it, which picks anew) replaces the lines by
// the order's: the ticked material rows (what is still to issue, or what was
// issued) or the receivable product lines. A typed quantity is capped by what
// the order still allows (the issue's rows unless 超额领用 is allowed, the
// receipt's lines unless over-receipt is). Save, delete, audit and un-audit
// are the base's frames over the postings of WWStockPostings.h; there is no
// red reversal.

#include "production/outsourcing/WWStockPostings.h"
#include "framework/documents/RootOrderBill.h"

#include <QVariantMap>
#include <vector>

class QPushButton;

namespace outsourcing {

struct WWStockSetup {
    WWStockKind kind;
    framework::BillSetup bill;
};
WWStockSetup takeMaterialSetup();
WWStockSetup returnMaterialSetup();
WWStockSetup inStoreSetup();

class TfrmWWStockDocument : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmWWStockDocument(WWStockSetup setup);

    const WWStockKind kind;
    QPushButton* suiButton1 = nullptr;   // "......." beside the order number

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void RecalcLineAmounts(db::Field field) override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void bRedExecute() override {}
    void suiButton1Click();

    // The issue and the return: the picked material rows of the order.
    void FillFromOrderMaterials(const QString& orderNo, const std::vector<QVariantMap>& picked);
    // The receipt: the order typed (or chosen) with its receivable lines.
    void FillFromWWOrder(const QString& typed);

    // What the order still allows on a line: the material row's quantity
    // still to issue, the order line's quantity not yet received (0 for a
    // line typed by hand).
    double RemainingToIssue(const QString& autoOrderNo);
    double RemainingToReceive(const QString& orderNo, int serialNo);

private:
    QString sourceField() const;
    void sourceChanged();
};

void registerWWStockDocuments();

} // namespace outsourcing
