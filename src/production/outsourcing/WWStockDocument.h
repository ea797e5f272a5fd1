#pragma once
// The outsourcing stock documents' window, the production stock documents'
// window (materials/MaterialDocument.h) on three settings: the
// material issue 委外领料 (TfrmWWTakeMaterial), the material return 委外退料
// (TfrmWWRetureMaterial) and the receipt 委外入库单 (TfrmWWInStore). The
// header names the outsourcing order the lines come from; every change of it
// (its "......." button clears it, which picks anew) replaces the lines by
// the order's: the ticked material rows (what is still to issue, or what was
// issued) or the receivable product lines. A typed quantity is capped by what
// the order still allows (the issue's rows unless 超额领用 is allowed, the
// receipt's lines unless over-receipt is). Save, delete, audit and un-audit
// are the base's frames over the postings of WWStockPostings.h; there is no
// red reversal. The receipt fills its header and lines from the order itself.

#include "production/materials/MaterialDocument.h"
#include "production/outsourcing/WWStockPostings.h"

namespace outsourcing {

struct WWStockSetup : materials::MaterialDocumentSetup {
    WWStockKind kind = WWStockKind::Issue;
};
WWStockSetup takeMaterialSetup();
WWStockSetup returnMaterialSetup();
WWStockSetup inStoreSetup();

class TfrmWWStockDocument : public materials::TfrmMaterialDocument {
    Q_OBJECT
public:
    explicit TfrmWWStockDocument(WWStockSetup setup);

    const WWStockKind kind;

    // The receipt: the order typed (or chosen) with its receivable lines.
    void FillFromWWOrder(const QString& typed);

protected:
    void PickSource(db::Field field) override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
};

void registerWWStockDocuments();

} // namespace outsourcing
