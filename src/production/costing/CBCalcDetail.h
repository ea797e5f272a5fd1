#pragma once
// 成本计算详细步骤: the costing wizard of one cost document. Page 0 takes the
// period, runs the unaudited-documents check, the optional raw-material
// cost recalculation and the finished shares (P_GetCBAllotRate); pages 1 to 5
// show direct material, indirect material, direct labour, indirect labour
// and overhead, each opened from its procedure as a grid whose rows stay on
// the client (手动分配计算 lets the rates and amounts be typed); page 6 the
// product summary, whose 开始计算成本 stores every grid under the number in
// one transaction and builds the document's product lines.
//
// The opener sets CalcOrderNo, CalcBeginDate, CalcEndDate and WizardMode (1
// a new calculation, 0 the review of a stored one) before ShowModal. A new
// calculation is stored under a number taken at the store; CalcOrderNo then
// holds it and Stored is true.

#include "forms/RootDialog.h"

#include <QDateTime>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace db {
class DataSet;
class Field;
}

namespace ui {
class DataGrid;
}

namespace costing {

// The pages in their order.
enum WizardPage { SelectDatePage = 0, ZJCLPage, JJCLPage, ZJRGPage, JJRGPage, ZZPage, ProductPage, PageCount };

class TfrmCBCalcDetail : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCBCalcDetail(QWidget* parent = nullptr);
    ~TfrmCBCalcDetail() override;

    // ---- Handed in by the cost document -------------------------------------------
    QString CalcOrderNo;
    QDateTime CalcBeginDate;
    QDateTime CalcEndDate;
    int WizardMode = 1;
    // True once a calculation was stored.
    bool Stored = false;

    // ---- Controls ------------------------------------------------------------------
    QTabWidget* PageControl;
    QLineEdit* edtOrderNo;             // 单据编号：
    QLineEdit* dtBeginDate;            // 开始日期
    QLineEdit* dtEndDate;              // 结束日期
    QCheckBox* cbReCalcCost;           // 重算原材料存货成本
    std::array<ui::DataGrid*, PageCount> grids{};   // null on page 0
    std::array<QPushButton*, PageCount> nextButtons{};    // 下一步 (page 6: 开始计算成本)
    std::array<QPushButton*, PageCount> priorButtons{};   // 上一步 (null on page 0)
    std::array<QPushButton*, PageCount> autoButtons{};    // 自动分配计算 (pages 2 to 5)
    std::array<QPushButton*, PageCount> manualButtons{};  // 手动分配计算 (pages 2 to 5)
    db::DataSet& stepRows(int page) const { return *sets_[std::size_t(page)]; }

    // ---- Operations ----------------------------------------------------------------
    void suibtSelectDateNextClick();
    // 下一步 of a step page: the next page's grid from its procedure.
    void NextClick(int page);
    // 上一步: the page before, computing nothing.
    void PriorClick(int page);
    // 自动分配计算: the page's grid again from its procedure.
    void AutoClick(int page);
    // 手动分配计算: the rate and amount columns take typing.
    void ManualClick(int page);
    // 开始计算成本.
    void suibtBeginImportClick();
    // Shows one page alone.
    void ShowStep(int page);
    // The rate and the amount of a row of an indirect grid follow each other.
    void RecalcAllotment(db::Field field);
    // Asks about the period's unaudited documents; false: the operator stops.
    bool ConfirmUnauditedDocuments();
    // The stored rows of the number in every grid.
    void LoadStoredRows();
    // Writes the header, every grid and the product lines under the number,
    // in the caller's transaction.
    void StoreCalculation();

protected:
    void FormShow() override;

private:
    void openStep(int page);
    void setManual(int page, bool manual);
    void layoutStep(int page);

    std::array<std::unique_ptr<db::DataSet>, PageCount> sets_;
    int jjclAllot_ = 0;
    int rgAllot_ = 0;
    int zzAllot_ = 0;
    bool noSCTakeAllot_ = false;
    int onProductCost_ = 0;
    double allotRate_ = 0;
    bool recalculating_ = false;
};

} // namespace costing
