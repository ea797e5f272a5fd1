#pragma once
// TfrmRootOrderBill: the document base whose lines are typed. A code or name
// typed into a header edit or a line cell is looked up and fills the related
// columns (or opens the matching picker), a changed quantity, price, unit,
// discount, tax or amount recomputes the rest of the line (the arithmetic of
// lines/LineArithmetic.h), a new document gets its number preview, date and
// operator, and every line a serial number never given twice in the open
// document.
//
// Which handler a field change runs is the per-field map of each data set
// (FieldHandlers: masterHandlers on dtsMain, lineHandlers on dtsDetail):
//
//   master (after every opening of the master)
//     SupplierName, ClientName, RePayName, StoreName, OutStoreName,
//     InStoreName, DepartmentName, EmployeeName, ProcessName: the header
//     picker's name-change handler; SettleTypeFlag: SettleTypeChange on a
//     document with the settlement options
//   lines (after every opening of the lines)
//     GoodsName, GoodsCode → ResolveGoods;  StoreName → ResolveLineStore;
//     ExpenseName → ResolveExpense;  OutRePayName, InRePayName →
//     ResolveRePayAccount;  NowCollated, Adjust → RecalcPaymentLine;
//     ProcessName, ProcessCode → ResolveProcess;  DepartmentName,
//     DepartmentCode → ResolveLineDepartment;  EmployeeName, EmployeeCode →
//     ResolveEmployee;  LotNo → ResolveLotNo;  Unit → ApplyUnitChange;
//     Quantity, OrigPrice, UnitQuantity, UnitPrice, Price, Discount,
//     BuyAmount, SaleAmount, Amount → RecalcLineAmounts and TaxRate,
//     TaxAmount → RecalcLineTax (BindAmountHandlers)
//
// A handler detaches the handlers of the fields it serves while it writes
// (a FieldHandlers::Detached guard, restored on every path), so writes into
// fields another handler serves run that one, in the order of the writes: a
// goods fill writes UnitQuantity, Quantity and Discount and the proposed
// prices through the arithmetic, once per write. A document rebinds a field
// in its own dtsDetailAfterOpen after calling this one (for example Unit to
// ConvertUnit).
//
// Header pickers are chosen by the widget's "Tag" property (1 supplier,
// 2 client, 3 store, 4 settlement account, 5 department, 6 salesman,
// 7 out-store, 8 in-store, 16 receiving and 26 issuing employee, 60
// employee, 61 process): a button with the Tag runs the picker, Enter in a
// data-aware edit with the Tag runs it while id and name are empty. The
// setup's header inputs with a picker name (Supplier, Client, Store,
// RePayAccount, Department, Salesman, OutStore, InStore, InEmployee,
// OutEmployee, Employee, Process) get their Tag from it.
//
// A document of several details binds the same handlers on each (its own
// FieldHandlers, serial counter and grid): every handler works on the detail
// its event belongs to, the data set of the changed field, the grid that
// raised the event, or, for a goods chosen in the picker, the active tab's
// detail. lines() and handlers() are that detail while a handler runs
// (detail 1 otherwise); OnLines sets them for a scope.
//
// Its code is in parts by concept: RootOrderBill.cpp (construction, events,
// the lines' lookups and arithmetic, validation, printing),
// RootOrderBillPickers.cpp (header pickers), RootOrderBillSettlement.cpp
// (settlement options), RootOrderBillFill.cpp (fill from a source) and
// RootOrderBillImport.cpp (line import, goods search).

#include "framework/documents/FieldHandlers.h"
#include "framework/documents/RootOrder.h"
#include "framework/documents/lines/LineArithmetic.h"
#include "platform/db/Value.h"

#include <functional>
#include <optional>
#include <unordered_map>

class QCheckBox;
class QGroupBox;
class QLabel;

namespace db {
struct Result;
}

namespace framework {

// The settlement options a document shows in its footer.
enum class SettlementOptions {
    None,
    // 清货 / 预付 / 货款结清 (SettleTypeFlag 1/2/3), the prepaid amount and the
    // settlement account: purchase and sales orders and returns, outsourcing orders.
    SettleType,
    // 结款 (CollateType) and the settlement account: stock-ins, stock-outs,
    // purchase and sales expenses, outsourcing receipts.
    Collate,
};

// What a line-editing document is: its document setup and the few rules its
// lines and header follow.
struct BillSetup {
    DocumentSetup document;
    // The rules its lines follow in the arithmetic, the default prices and
    // the line import (price side, highest-price warning, zero quantities,
    // counted unit quantities, cost-price source).
    LineDocumentRules lineRules;
    SettlementOptions settlement = SettlementOptions::None;
    // What the prepayment box and its amount are called: 预付 on the
    // purchase side, 预收 on the sales side.
    QString prepayment = QStringLiteral("预付");
    // The expense picker offers income items first (the other-income document).
    bool incomeExpenses = false;
    // Goods and process lines only (the four-detail documents): no lot,
    // employee, department, settlement-account or payment lines, no
    // inspection columns, no receiving, issuing or process picker in the
    // header, the client picker writing only ClientNo and ClientName, the
    // footer shown, 查找商品 without its key and no import.
    bool goodsAndProcessLinesOnly = false;
    // A goods line of quantity 0 is saved as it stands (a count of nothing,
    // a goods without stock), not refused; so it is where the lines accept
    // a typed 0 (lineRules.keepsZeroQuantities).
    bool keepsZeroQuantities = false;
};

class TfrmRootOrderBill : public TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmRootOrderBill(BillSetup setup, QWidget* parent = nullptr);
    ~TfrmRootOrderBill() override;

    const BillSetup& billSetup() const { return billSetup_; }

    // The last SerialNo given to a line of the shown document.
    int LastSerialNo = 0;
    // The same for any detail (0-based; 0 is LastSerialNo).
    int lastSerialNo(int detail) const;

    // The detail the running handler works on, its handlers and its grid.
    db::DataSet& lines() const { return linesScope_ ? *linesScope_ : *dtsDetail; }
    FieldHandlers& handlers() const { return *handlersOf(lines()); }
    FieldHandlers* handlersOf(const db::DataSet& set) const;
    ui::DataGrid* linesGrid() const;
    class OnLines {
    public:
        OnLines(TfrmRootOrderBill& form, db::DataSet& lines) : form_(form), previous_(form.linesScope_)
        {
            form_.linesScope_ = &lines;
        }
        ~OnLines() { form_.linesScope_ = previous_; }
        OnLines(const OnLines&) = delete;
        OnLines& operator=(const OnLines&) = delete;
    private:
        TfrmRootOrderBill& form_;
        db::DataSet* previous_;
    };

    FieldHandlers* const masterHandlers;
    FieldHandlers* const lineHandlers;

    // ---- Controls ----------------------------------------------------------------
    QAction* NQGoods;              // 查找商品 (grid menu), shown when the lines have GoodsCode
    // The settlement options (null unless the setup asks for them).
    QGroupBox* grbSelectType = nullptr;
    QCheckBox* chkSelectStore = nullptr;      // 清货
    QCheckBox* chkSelectPay = nullptr;        // 预付 (the setup's prepayment)
    QCheckBox* chkSelectPayNStore = nullptr;  // 货款结清
    QCheckBox* chkCollateMoney = nullptr;     // 结款
    QLabel* lblPreAmount = nullptr;
    ui::DBEdit* suidbPreAmount = nullptr;
    QLabel* lblRePayType = nullptr;
    ui::DBEdit* suidbRePayType = nullptr;
    QPushButton* btSelectRePay = nullptr;

    // ---- Virtual operations, in slot order ----------------------------------------------
    virtual void BindAmountHandlers();
    virtual void ApplyUnitChange(db::Field field);
    virtual void RecalcLineAmounts(db::Field field);
    virtual void RecalcLineTax(db::Field field);
    virtual void RecalcPaymentLine(db::Field field);
    virtual void PickClient();
    virtual void FillGoodsLine(const QString& goodsNo, const QString& barCode);
    // Fills the current line of the given detail.
    void FillGoodsLine(db::DataSet& lines, const QString& goodsNo, const QString& barCode);
    virtual void AfterFillGoodsLine();
    virtual void ResolveGoods(db::Field field);
    virtual void ResolveLotNo(db::Field field);
    virtual void PickLotNo(db::Field field);
    virtual void FillProcessLine(db::DataSet& dataSet, const QString& processNo);
    virtual void AfterFillProcessLine();
    virtual void ResolveProcess(db::Field field);
    virtual void PickStore();
    virtual void AfterFillEmployeeLine();
    // The line import (btAA "导入") and the goods search (NQGoods): empty here.
    virtual void btAAClick();
    virtual void NQGoodsClick();
    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;
    void InitForm() override;

    // ---- Overridden actions and events ---------------------------------------------------
    void bAddExecute() override;
    void bEditExecute() override;
    void bCopyExecute() override;
    void SaveDocument(int flag, QString& errorText) override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void dtsDetailAfterInsert() override;
    void detailAfterOpen(int detail, db::DataSet& lines) override;
    void detailAfterInsert(int detail, db::DataSet& lines) override;
    void dtsMainAfterInsert() override;
    void PrintMenuClick(QAction* sender) override;
    // A print template's variable "StortStr" (a sort text such as a column
    // list) sorts the lines it prints; they go back to SerialNo afterwards.
    void SetReportVariables(print::ReportVariables& variables) override;

    // ---- Units -----------------------------------------------------------------------------
    // UnitRate, UnitQuantity and MixUnit from the quantity for the line's unit.
    void ConvertUnit(db::Field unitField);
    // The unit picker over the goods' units, opened on the unit the line
    // holds (the one typed) when it is one of them; the unit chosen goes into
    // the line's Unit. The line's unit afterwards.
    QString PickLineUnit(const GoodsUnits& units);

    // ---- Line lookups ------------------------------------------------------------------
    void CopyHeaderStoreToLine(db::DataSet& lines);
    void ResolveEmployee(db::Field field);
    bool FillEmployeeLine(const QString& employeeNo);
    void ResolveLineStore();
    void ResolveExpense(db::Field field);
    void ResolveRePayAccount(db::Field field);
    void ResolveLineDepartment(db::Field field);

    // ---- Header pickers ---------------------------------------------------------------
    // Runs the picker of the Tag (1–8, 16, 26, 60, 61).
    void RunHeaderPicker(int tag);
    void PickSupplier() { RunHeaderPicker(1); }
    void PickRePayAccount() { RunHeaderPicker(4); }
    void PickDepartment() { RunHeaderPicker(5); }
    void PickSalesman() { RunHeaderPicker(6); }
    void PickOutStore() { RunHeaderPicker(7); }
    void PickInStore() { RunHeaderPicker(8); }
    void PickInEmployee() { RunHeaderPicker(16); }
    void PickOutEmployee() { RunHeaderPicker(26); }
    void PickEmployee() { RunHeaderPicker(60); }
    void PickProcess() { RunHeaderPicker(61); }
    // Enter in the edit of the Tag: the picker while its id and name are empty.
    void HeaderEditEnter(int tag);

    // ---- Fills from a source document ----------------------------------------------------------
    // One line of a source document as a fill reads it: its values by column name.
    struct SourceLine {
        const db::Result& rows;
        std::size_t row;
        db::Value value(const QString& field) const;
        // A quantity of base units in the source line's unit: by its goods'
        // units (BaseUnit, SmallUnit and SmallUnitQty, BigUnit and
        // BigUnitQty) exactly, else by its UnitRate.
        double inLineUnit(double quantity) const;
    };
    struct SourceFill {
        QString dataNo;             // the source's master template
        QString detailDataNo;       // its lines' template
        QString number;
        QString lineCondition;      // appended to " Where OrderNo=:OrderNo"
        QStringList headerFields;   // copied from the source's master
        QString linkField;          // the header field that names the source
        QString memo;
        QStringList lineFields;     // copied from each source line
        // The line's own figures, written after the copied ones.
        std::function<void(const SourceLine&, db::DataSet& line)> fillLine;
        int padTo = 20;
        // A unit changed afterwards converts the filled quantity (ConvertUnit)
        // instead of reloading the goods' unit data.
        bool unitConvertsQuantity = false;
    };
    // A figure at the scale its column stores (4 decimals for quantities and
    // prices, 2 for amounts), so that what a fill shows is what the save stores.
    static double stored(double value, int decimals);
    // Every line deleted, then the header and the lines from the source
    // (no lookup or arithmetic runs meanwhile); false when there is no such
    // source. The line counter continues above the highest line filled.
    bool FillFromSource(const SourceFill& fill, int* linesFilled = nullptr);

    // ---- Validation ------------------------------------------------------------------------
    // The header input of a master field (null when none).
    ui::DBEdit* headerInput(const QString& field) const;
    // Shows the text as a validation error, moves the focus to the input of
    // the field (when given and enabled) and returns it as the error text.
    void refuseInput(QString& errorText, const QString& text, const QString& field = {});
    // The same with the focus on a control (when given).
    void refuseInput(QString& errorText, const QString& text, QWidget* focus);
    // The first of the setup's header rules (neither the order date's nor
    // the lines') the master fails: its message, and in focus the header
    // input of the rule's focus column (empty, focus untouched: none fails).
    QString validationRefusal(db::DataSet& master, QWidget*& focus) const;
    // The same over the setup's rules of a group, the lines' tested on the
    // lines given.
    QString validationRefusal(db::DataSet& master, db::DataSet& lines, QWidget*& focus, RuleGroup group) const;
    // The first failing rule of the group refused as refuseInput does (its
    // focus moved unless the rule keeps it); true when one refused.
    bool refuseByRules(db::DataSet& master, db::DataSet& lines, QString& errorText, RuleGroup group = RuleGroup::All);
    // Some line has a non-blank value in the field (a goods, an expense…).
    static bool anyLineWith(db::DataSet& lines, const QString& field);
    // The texts of a settled order's refusals, as each order words them.
    struct SettledOrderTexts {
        QString partnerField;    // SupplierNo / ClientNo
        QString partnerInput;    // the input focused: SupplierName / ClientName
        QString noPartner;
        QString noStore;         // 清货 or 货款结清 without a store
        QString noPreAmount;     // a prepayment without its amount
        // A check after the order date's (true when it refused).
        std::function<bool(QString& errorText)> afterDate;
    };
    // The validation of an order settled by its SettleTypeFlag, the first
    // failing check refusing: the setup's order date rule, the partner, the
    // store for 清货 and 货款结清, the setup's lines rule, the amount of a
    // prepayment (the box's text: 0 passes while it shows) and the settlement
    // account for a prepayment and 货款结清.
    void ValidateSettledOrder(db::DataSet& master, db::DataSet& lines, QString& errorText, const SettledOrderTexts& texts);

    // ---- Settlement options ---------------------------------------------------------------
    void SettleTypeChange(db::Field field);
    void SelectStoreClick();
    void SelectPayClick();
    void SelectPayNStoreClick();
    void CollateMoneyClick();

    // ---- Grid --------------------------------------------------------------------------------
    void dbgDetailDblClick();
    void dbgDetailEditButtonClick(int column);
    void dbgDetailExit();

    // Messages 2136 (a goods chosen) and 2137 (an employee chosen).
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

    // The rules of the arithmetic for the current line's goods.
    const LineRules& currentLineRules();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSettlementOptions();
    void showAuditInHeader();
    void bindDetail(int index);
    // The serial counter of a detail (0-based; 0 is LastSerialNo), and the
    // next serial number given to a line just added to it.
    int& serialCounter(int index);
    void numberNewLine(int index, db::DataSet& lines);
    void tagHeaderInputs();
    void wireTags();
    void bindMasterHandlers();
    // The name-change handler of the Tag's picker on its master name.
    void watchHeaderName(int tag);
    void bindLineHandler(const QString& field, const QString& name, void (TfrmRootOrderBill::*handler)(db::Field));
    void applyTypedField(db::Field field, const QStringList& detached);
    // FillGoodsLine from the goods row read with the fill's columns (none:
    // unknown goods); ResolveGoods's lookup reads it so.
    void fillGoodsLine(const db::Result& read, const QString& barCode);
    void applyLineEdit(const LineFigures& before, const LineEdit& edit);
    void moveToNextLine();
    void closeEditorOverPickedLine();
    void clearLineField(const QString& field);
    bool columnEditable(const QString& field) const;
    void setSettlementAccountEnabled(bool enabled);
    void setSettleType(int flag);
    bool settleRight(QCheckBox* box, const char* right);
    void enableSettlementControls(bool enabled);
    bool fillLines(const SourceFill& fill, int* linesFilled);

    BillSetup billSetup_;
    db::DataSet* linesScope_ = nullptr;
    std::vector<FieldHandlers*> moreHandlers_;   // details 2 to n
    std::vector<int> moreLastSerialNos_;
    bool tagsWired_ = false;
    QString printSort_;
    // The rules of a goods (units, discount, highest price) are read once
    // while a document is being written: when its line is filled, and each
    // figure typed into its lines after goes through the arithmetic with
    // them. Adding or editing a document reads them afresh.
    std::unordered_map<QString, LineRules> typedRules_;   // by goods number
};

// The four-detail line-editing base: this class on a setup with further
// details, the four-detail window's settings and goodsAndProcessLinesOnly.
using TfrmRootOrderBillSC = TfrmRootOrderBill;

// A line-editing document that is its setup alone opens as this base
// (registerDocument, RootOrder.h).
template <>
struct DocumentWindow<BillSetup> {
    using type = TfrmRootOrderBill;
};

} // namespace framework
