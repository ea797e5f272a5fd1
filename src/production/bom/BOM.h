#pragma once
// TfrmBOM, the bill of materials 物料清单: one parent goods made in-house,
// its components (tab 1, JBBOMGoods) and its routing (tab 2, JBBOMProcess),
// on the four-detail document base. Beside it the tree of the stored bills,
// opened by a click, and the explosion of a goods searched by its code;
// "BOM复制" starts a new bill from the one shown, for another parent.
//
// The save refuses a bill whose components would contain its parent (the
// cycle test, P_CheckBom), and so does the approval, over the stored bill.
// Production and outsourcing orders read approved bills only.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrderBill.h"
#include "framework/finders/FinderSetup.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace bom {

// The cycle refusal of the approval: the stored bill checked again under
// the approval's write lock. It moves nothing else.
class BomPostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override;
};

// The refusal text for the first component of the stored bill that contains
// its parent; empty when none does.
QString BomCycleRefusal(db::Connection& connection, const QString& orderNo);

framework::BillSetup bomSetup();

// The finder of bills (TfrmSelectBOM), opened by 查询单 of the bill.
extern const framework::FinderSetup SelectBOMFinder;

// Where the parent picker looks: composite goods made in-house with no bill yet.
extern const char* const ParentGoodsCondition;

// The tree nodes carry these of their rows, as text.
enum BomNodeRole { OrderNoRole = 0x0100, GoodsNoRole, FGoodsNoRole, CVersionNoRole };

class TfrmBOM : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmBOM();

    // The highest step number handed out in the shown bill.
    int LastProcessSerial = 0;

    QTreeWidget* suitreeBase;     // the bills, or an explosion
    QLineEdit* edtGoodsCode;      // the goods code the explosion searches
    QPushButton* SpeedButton1;    // 查询

    // ---- Hooks of the base ----------------------------------------------------------
    void ValidateDocumentDetails(db::DataSet& master, const framework::DetailSets& details, QString& errorText) override;
    void AfterFillGoodsLine() override;
    void dtsMainAfterOpen() override;
    void detailAfterOpen(int detail, db::DataSet& lines) override;
    // A new bill numbers its steps from 1; a copy from its own.
    void SetEditMode(int mode) override;
    // The tree of bills shows the bill once it is saved or approved.
    void SaveDocument(int flag, QString& errorText) override;
    void AuditDocumentDetails(db::DataSet& master, const framework::DetailSets& details, QString& errorText) override;

    // ---- Its own ------------------------------------------------------------------------
    // The parent picker: the typed goods code looked up among the goods
    // that may get a bill; nothing chosen empties the parent.
    void PickParentGoods();
    // True when no component contains the parent; else false, with the
    // name of the first that does.
    bool CheckBomCycles(db::DataSet& components, QString& nameField);
    // A click on a routing row without a step number gives it the next one.
    void ProcessRowClick();
    // BOM复制: a new bill with the shown one's lines, for a parent still to choose.
    void btBBClick();
    void LoadBomTree();
    void suitreeBaseClick(QTreeWidgetItem* node);
    void AddComponentNodes(QTreeWidgetItem* node);
    void SpeedButton1Click();
    void LoadExplodedTree(const QString& goodsNo);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindParentHandler();
    void takeParentGoods(db::DataSet* goods);
    void checkStepOnPost(db::DataSet& routing);
    db::DataSet& routing() const;
};

void registerBom();

} // namespace bom
