#pragma once
// TfrmRootOrder: the base window of every business document: the master
// record in a header panel, its lines in one editable grid, a footer with the
// audit stamp, the toolbar and the header and grid menus. The document's
// logic lives in its DocumentController (`document`); the window binds the
// widgets to it and answers its hooks with the virtual operations below.
//
// A document is its settings and its postings: a DocumentSetup value
// (DocumentSetup.h: names, templates, tables, numbering, footer, line and
// copy columns, header inputs, its rules) holding a DocumentPostings part
// (DocumentPostings.h: what audit, un-audit and red reversal move, widget
// free), passed to this constructor. With nothing else the window is the
// whole document: SaveDocument, DeleteDocument, AuditDocument,
// UnauditDocument and ReverseDocument run the controller's standard frames,
// which call the postings inside their transaction. A descendant overrides
// only what differs, under the same names (ValidateDocument for its rules,
// NewDocument to fill a new master); a document whose reversal does nothing
// on purpose overrides ReverseDocument with an empty body and says why.
//
//   framework::registerDocument(QStringLiteral("TfrmXxxOrder"), &xxxOrderSetup);
//
// registers such a document with the form registry without a class of its
// own; a document that overrides something derives a class,
//
//   class TfrmXxxOrder : public framework::TfrmRootOrder {
//       Q_OBJECT
//   public:
//       TfrmXxxOrder() : TfrmRootOrder(xxxOrderSetup()) {}
//       void ValidateDocument(db::DataSet&, db::DataSet&, QString& errorText) override;
//   };
//
// and registers it with forms::registerForm<TfrmXxxOrder>().
//
// The window works on its connection() (the request's, or the account's).
// BillName, SumFields and GoodsFilter read the setup; the constructor copies
// the setup's names into TfrmRoot's DataNo, DetailDataNo, MainTable and
// DetailTable for the root form, and the document base itself reads only the
// setup, so a document sets its names there and nowhere else.
//
// A document of several line tables (the setup's moreDetails; the bills of
// materials and production documents with up to four) shows each in its own
// grid on its own tab of suiPageControl1: dbgDetail on suitbDetail,
// dbgDetail2 on suitbDetail2 and so on. Delete line, print, export and
// 保存列界面 work on the active tab's detail, 修改模块列 always on detail 1;
// the save, delete, audit and un-audit frames take every detail. Where the
// four-detail window differs from the one-detail one, its setup's form says
// so (DocumentForm, fourDetailForm()).

#include "forms/RootMDI.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/DocumentController.h"

#include <QHash>
#include <QStringList>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace ui {
class DataGrid;
class DBDateEdit;
class DBEdit;
}

namespace framework {

class TfrmRootOrder : public forms::TfrmRootMDI, public DocumentHooks {
    Q_OBJECT
public:
    explicit TfrmRootOrder(DocumentSetup setup, QWidget* parent = nullptr);
    ~TfrmRootOrder() override;

    DocumentController* const document;
    const DocumentSetup& setup() const { return document->setup(); }

    // ---- Fields (the setup's and the controller's) ---------------------------------------
    const QString& BillName;
    const QStringList& SumFields;
    const QString& GoodsFilter;
    QString& MainSql;
    QString& DetailSql;
    QString& MainKeyField;
    QString& DetailKeyField;
    QString& CurrentOrderNo;
    int& EditMode;
    db::DataSet* const dtsMain;
    db::DataSet* const dtsDetail;

    // ---- Controls -----------------------------------------------------------------------
    QFrame* pnlMain;
    QLabel* lblOrderName;          // 单  据  名  称
    ui::DBEdit* dbOrderNo;         // 单据编号 (disabled)
    ui::DBDateEdit* dbOrderDate;   // 单据日期
    ui::DBEdit* suidbOperator;     // 制单人 (disabled)
    QFrame* pnlBottom;
    ui::DBEdit* dbCheckDate;       // 审核日期
    ui::DBEdit* suidbCheckMan;     // 审核人
    QLineEdit* lbleStatus;         // 状态
    QFrame* pnlMain2 = nullptr;    // the header inputs of a separateHeaderPanel form
    QFrame* pnlDetail;
    ui::DataGrid* dbgDetail;
    // With several details: the tabs and the further grids (null otherwise).
    QTabWidget* suiPageControl1 = nullptr;
    ui::DataGrid* dbgDetail2 = nullptr;
    ui::DataGrid* dbgDetail3 = nullptr;
    ui::DataGrid* dbgDetail4 = nullptr;
    // The grid of a detail (0-based), and of the active tab.
    ui::DataGrid* detailGrid(int index) const { return grids_[std::size_t(index)]; }
    ui::DataGrid* activeGrid() const { return detailGrid(document->activeDetail); }
    // The detail a grid shows (-1: none of them).
    int detailOfGrid(const QObject* grid) const;
    // Shows the active tab of a detail (0-based).
    void showDetail(int index);
    QLabel* imgCheck;              // audited
    QLabel* imgRed;                // a red copy
    QLabel* imgHasRed;             // reversed
    QPushButton* btAA;             // spare buttons for descendants (hidden)
    QPushButton* btBB;
    QPushButton* suitbCheck;
    std::vector<ui::DBEdit*> headerInputs;   // the setup's header inputs, in its order
    std::vector<QComboBox*> headerChoices;   // the setup's header choices, in its order
    // The number of the item chosen in the header choice of the master
    // column (1 for the first), 0 when none is chosen.
    int chosenItem(const QString& field) const;
    QMenu* suiOrderMenu;           // the header's menu
    QAction* btSaveDesk;           // 保存列界面 (grid menu)
    QAction* N15;                  // 修改模块列 (grid menu)

    // The toolbar button of an action (null when it has none).
    QPushButton* toolButton(const QAction* action) const;

    // ---- Virtual operations, in slot order --------------------------------------------------
    // The document hooks run the standard frames (DocumentController::Run…Frame).
    bool CanPrint() override;
    // The header as shown (number, date, the setup's inputs, operator,
    // auditor, audit date), the goods columns a clerk prints and the amount.
    ReportDocument ReportDocumentParts() const override;
    void PrintMenuClick(QAction* sender) override;
    void InitForm() override;
    virtual void OpenDocument();
    void NewDocument() override;
    virtual void EditDocument();
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    virtual void BrowseDocument();
    void DeleteDocument(const QString& orderNo, int flag) override;
    bool DeletesByStandardFrame() const override { return true; }
    void ReloadDocument() override;
    // The lines' footer, shown when the window is shown and its lines laid
    // out; a window whose summed columns are its own says which they are.
    virtual void ShowFooterSums();
    // The footer of one grid: "合计" under the column of item 0, the others
    // summed; none when nothing is summed.
    void ShowFooterSums(ui::DataGrid* grid, const QStringList& sumFields);
    // The audit's one hook. 审核 runs the controller's audit action (its log
    // line and the stamp on success), which calls this (through
    // AuditDocumentDetails with every detail); here it runs the standard
    // frame (RunAuditFrame: the refusals, then the postings' audit() and the
    // flags in one transaction). A document wraps it: its own refusals before
    // calling the base (errorText set, and return), what it shows after.
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SetEditMode(int mode) override;
    // The header choices show the stored numbers.
    void dtsMainAfterOpen() override;

    // ---- Action handlers ------------------------------------------------------------------------
    // The actions, their tool-bar buttons, menu items and keys run these;
    // a descendant overrides one under its name and calls the base's.
    virtual void bAddExecute();
    virtual void bEditExecute();
    virtual void bDeleteLineExecute();
    virtual void bDeleteOrderExecute();
    virtual void bSaveExecute();
    virtual void bCancelExecute();
    virtual void bQuitExecute();
    virtual void bPrintExecute();
    virtual void bQueryExecute();   // the setup's finder (ShowFound), when it names one
    // 查询单 of a document: the finder of that name opened with the
    // condition; the document chosen is shown.
    void ShowFound(const QString& finder, const QString& condition = QStringLiteral(" 1=1 "));
    void bCheckExecute();            // 审核: the controller's audit action (AuditDocument is the hook)
    virtual void bUnCheckExecute();
    virtual void bRedExecute();
    virtual void bCopyExecute();
    virtual void bFirOrderExecute();
    virtual void bPreOrderExecute();
    virtual void bNextOrderExecute();
    virtual void bLastOrderExecute();
    virtual void bExcelExecute();
    virtual void btSaveDeskClick();
    virtual void N15Click();
    // The close question; true when the window may close.
    bool FormCloseQuery() override;

protected:
    // The small button beside a header input that opens its picker.
    static QPushButton* pickerButton(QWidget* parent, const QString& objectName);
    db::Connection& documentConnection() const override;
    QString documentCaption() const override;
    void WriteDocumentLog(const QString& content) override;
    void FormShow() override;

private:
    void buildLayout();
    void syncActions();
    void syncStamps();
    void linesReopened();
    void detailReopened(int index);
    // A grid's layout is read and applied again only when its lines come
    // back with other fields than it was applied to: a document read again
    // (after its save, audit or a move) keeps the columns it showed.
    void layoutLines(ui::DataGrid* grid, db::DataSet& lines, const QString& dataNo, const QStringList& sumFields);
    // Numbers a line template works out (a Case, an IsNull, a subquery's
    // sum) carry no column type of their own: a line field without a display
    // format takes the decimal places of the line table's column of its name,
    // as a stored one does, else those its result takes from what it reads,
    // else those of a column of its name among the tables the template reads.
    void giveTableScales(db::DataSet& lines, const QString& table, const QString& sql);
    void disableSettlementControls();
    QAction* actionOf(DocumentAction action) const;

    std::vector<std::pair<DocumentAction, QAction*>> actions_;
    std::vector<std::pair<const QAction*, QPushButton*>> buttons_;
    std::vector<ui::DataGrid*> grids_;
    QHash<QString, QHash<QString, QString>> tableFormats_;   // lower-case table (or the template of none) -> field -> format
    QHash<const ui::DataGrid*, QString> laidOutFor_;          // the template and fields each grid's layout was applied to
};

// The four-detail document base: this class on a setup with further details
// (DocumentSetup::moreDetails) and the four-detail window's settings
// (fourDetailForm()).
using TfrmRootOrderSC = TfrmRootOrder;

// The framework's window of a setup's kind: the document base opens a
// DocumentSetup, the line-editing base a BillSetup (RootOrderBill.h).
template <class Setup>
struct DocumentWindow;
template <>
struct DocumentWindow<DocumentSetup> {
    using type = TfrmRootOrder;
};

template <class Form, class Setup>
struct DocumentWindowOf {
    using type = Form;
};
template <class Setup>
struct DocumentWindowOf<void, Setup> {
    using type = typename DocumentWindow<Setup>::type;
};

// Registers a document that adds nothing but its setup: the form registry
// opens className ("TfrmXxxOrder") as a window built from a fresh setup().
// The window is the framework's of the setup's kind, or Form, a base of the
// document's module that adds behaviour to the framework's and is built from
// the module's own kind of setup (the inspection, the stock document, the
// partner side of a payment):
//
//   framework::registerDocument(QStringLiteral("TfrmXxxOrder"), &xxxOrderSetup);
//   framework::registerDocument<TfrmZJCheck>(QStringLiteral("TfrmZJJHCheck"), &zjJHCheckSetup);
template <class Form = void, class Setup>
void registerDocument(const QString& className, Setup (*setup)())
{
    using Window = typename DocumentWindowOf<Form, Setup>::type;
    forms::registerFormFactory(className, [setup] { return new Window(setup()); });
}

} // namespace framework
