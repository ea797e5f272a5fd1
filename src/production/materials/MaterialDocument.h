#pragma once
// The stock documents of production and outsourcing: the material issue
// 生产领料单 (TfrmSCTakeMaterial), the material return 生产退料
// (TfrmReturnMaterial) and the production stock-in 生产入库单
// (TfrmSCInStoreOrder) of this module, and the outsourcing module's issue,
// return and receipt (its settings, outsourcing/WWStockDocument.h). They
// share one window, TfrmMaterialDocument: the line-editing document with the
// family's postings part (MaterialPostings.h), the validation (date, the
// header rules of the setup, lines, lots), a header field naming the source
// order whose every change replaces the lines by those picked from it (the
// "..." button beside it clears it, which picks anew), and the cap of a
// typed line quantity (the schedule's). Save, delete, audit, red reversal and
// un-audit are the document base's frames.

#include "production/materials/MaterialPostings.h"
#include "framework/documents/RootOrderBill.h"

#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace ui {
class DBLookupCombo;
}

namespace materials {

struct MaterialDocumentSetup {
    framework::BillSetup bill;
    MaterialSchedule schedule;
    QString sourceField;       // the header field naming the source (SCOrderNo, InOrderNo, WWOrderNo)
    // The picker of the source order's material rows (an issue or a return);
    // empty: the document fills its lines from the source itself.
    QString linePicker;
    bool returning = false;    // the lines take what was issued (TakeQty), of orders begun
    // The text of a button made beside the source field; empty: the field's own.
    QString sourceButton;
    bool costByRight = true;   // the cost columns are shown to operators with the cost right only
    bool requiresLines = true;
    bool redReversal = true;   // false: the document offers no 冲红 (menu item and keys hidden)
};

MaterialDocumentSetup takeMaterialSetup();
MaterialDocumentSetup returnMaterialSetup();
MaterialDocumentSetup inStoreSetup();

// What the receipt options make of the order lines a stock-in offers: the
// condition of the finder's lines, of the orders it lists, of the lines
// filled, and each line's quantity still to receive.
struct ReceiptBasis {
    QString finderLineFilter;
    QString orderLineFilter;
    QString fillFilter;
    // The receivable quantity of an order line less what is in already.
    double openQuantity(double quantity, double inStoreQty, double reported, double inspected, const QString& check) const;
    enum class By { Quantity, Reported, Inspected } by = By::Quantity;
};
ReceiptBasis receiptBasis(bool byReported, bool byInspected, bool afterHandIn);

class TfrmMaterialDocument : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmMaterialDocument(MaterialDocumentSetup setup);

    QPushButton* suiButton1 = nullptr;   // "..." beside the source field

    // A new or edited document not saved yet (the save action is on).
    bool editing() const;

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    // The base's arithmetic, CAmount := Quantity × CPrice where the lines
    // have it, and the cap of a typed quantity.
    void RecalcLineAmounts(db::Field field) override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void bRedExecute() override;
    void suiButton1Click();

    // The picked material rows of the order (an issue or a return): what is
    // still to issue, or what was issued; none: the source field cleared.
    void FillFromOrderMaterials(const QString& orderNo, const std::vector<QVariantMap>& picked);
    // What the line's order row still allows; none: no cap.
    std::optional<double> QuantityCap(db::DataSet& line);

protected:
    // The lines taken from the source the field now names (empty: none).
    virtual void PickSource(db::Field field);

    // Every line deleted and numbered from 1 again, fill run with the line
    // handlers quiet, then the grid padded to padTo rows.
    void replaceLines(const std::function<void()>& fill, int padTo);
    // One line appended, filled and posted (the handlers are the caller's).
    void appendLine(const std::function<void(db::DataSet&)>& fill);
    void setSource(const QString& number);

    const MaterialDocumentSetup& materialSetup() const { return setup_; }
    // A master column of the shown document, trimmed ("" when none).
    QString masterText(const QString& field) const;

private:
    MaterialDocumentSetup setup_;
};

// The material issue, and its twin the return: lines from a production
// order's material rows through the line picker, or from a manufacture
// order of the header's department through 选生产单.
class TfrmSCTakeMaterial : public TfrmMaterialDocument {
    Q_OBJECT
public:
    TfrmSCTakeMaterial();

    QPushButton* btBBButton() const;
    // 选生产单: the lines of a manufacture order of the header's department.
    void btBBClick();
    void FillFromManuOrder(const std::vector<QVariantMap>& rows);

protected:
    explicit TfrmSCTakeMaterial(MaterialDocumentSetup setup);
};

class TfrmReturnMaterial : public TfrmSCTakeMaterial {
    Q_OBJECT
public:
    TfrmReturnMaterial();
};

class TfrmSCInStoreOrder : public TfrmMaterialDocument {
    Q_OBJECT
public:
    TfrmSCInStoreOrder();

    ui::DBLookupCombo* suiDBOrderType;   // 入库类型

    void dtsMainAfterInsert() override;
    void SetEditMode(int mode) override;
    // The root form's print path: the blank lines are printed as they stand.
    void PrintMenuClick(QAction* sender) override;

protected:
    void PickSource(db::Field field) override;
};

void registerMaterialDocuments();

} // namespace materials
