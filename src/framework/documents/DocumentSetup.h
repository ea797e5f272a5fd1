#pragma once
// What makes one business document: its names, tables, numbering, footer,
// line and copy columns, header inputs, the few rules that differ between
// documents, and its postings. A document fills one DocumentSetup with
// designated initialisers and passes it to the base's constructor; the base
// reads every setting from it and nowhere else.
//
//   framework::DocumentSetup xxxOrderSetup()
//   {
//       return {.formName = "frmXxxOrder", .caption = "某某单", .billTitle = "某  某  单",
//               .dataNo = "SQLXxxOrder", .detailDataNo = "SQLXxxOrderDetail",
//               .mainTable = "XxxOrder", .detailTable = "XxxOrderDetail",
//               .sumFields = {"GoodsName", "Quantity", "Amount"},
//               .headerInputs = {{"供应商", "SupplierName", "Supplier"}},
//               .postings = std::make_shared<XxxOrderPostings>()};
//   }
//
// Every hook of the base runs its standard frame unless the document
// overrides it (TfrmRootOrder.h).

#include "framework/documents/DocumentFlags.h"
#include "framework/documents/DocumentPostings.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace framework {

// What the red copy and the plain copy do with a document's columns, by name
// (a column the table lacks is skipped).
struct DocumentCopyColumns {
    QStringList masterNegated = {QStringLiteral("Amount")};      // amounts turned negative on the red copy
    QStringList masterProgress = {QStringLiteral("FinishFlag")};  // progress reset to 0
    QStringList lineNegated = {QStringLiteral("Quantity"), QStringLiteral("Amount")};
    QStringList lineProgress = {QStringLiteral("InStoreQty"), QStringLiteral("ReturnQty")};
};

// One input of the header panel: a caption, the master column it edits and
// the name of the picker the line-editing base opens on it (empty: none).
struct HeaderInput {
    QString caption;
    QString field;
    QString picker;
};

// A fixed drop-down of the header, after its inputs: a caption, the
// combo's object name, the master column holding the chosen item's number
// (1 for the first, 2 for the second…) and the items. The stored number is
// shown when a document is read, written at save when an item is chosen;
// the box is enabled while a document is new or edited, and the window and
// each new document start with item onNew (-1: none).
struct HeaderChoice {
    QString caption;
    QString objectName;
    QString field;
    QStringList items;
    int onNew = -1;
};

// One validation rule of a document: the master column it tests (or the
// line column, for a rule on the lines), the test, the message refused when
// it fails and the master column whose header input then takes the focus
// (empty: the tested column's; the order date's is the date edit). Values
// are compared trimmed.
struct ValidationRule {
    enum class Test : std::uint8_t {
        Filled,        // the column holds a non-blank value
        DiffersFrom,   // its value differs from the column `other`
        HasLine,       // some line has a non-blank value in the column (empty column: some line)
    };
    QString field;
    Test test = Test::Filled;
    QString message;
    QString focus;
    QString other;
    bool movesFocus = true;   // false: the refusal leaves the focus where it is

    // The rules most documents share, each worded here once.
    // "开单日期不能为空！": the master holds no order date.
    static ValidationRule orderDate(bool movesFocus = true)
    {
        return {.field = QStringLiteral("OrderDate"),
                .message = QStringLiteral("开单日期不能为空！"),
                .movesFocus = movesFocus};
    }
    // "单据明细不能为空！" (a blank after it where the document's message has
    // one): no line has a value in the column, or no line at all when the
    // column is empty.
    enum class Blank : std::uint8_t { None, After };
    static ValidationRule lines(const QString& field = {}, Blank blank = Blank::None)
    {
        QString message = QStringLiteral("单据明细不能为空！");
        if (blank == Blank::After)
            message += QLatin1Char(' ');
        return {.field = field, .test = Test::HasLine, .message = message, .movesFocus = false};
    }
};

// Which of a setup's validation rules a document checks at one point of its
// validation: all in order, the order date's, the other header rules, or the
// lines'.
enum class RuleGroup : std::uint8_t { All, OrderDate, Header, Lines };

// A further line table of a document with several, each on its own tab
// (details 2 to 4 of a four-detail document; detail 1 is the setup's
// detailDataNo and detailTable).
struct DetailSetup {
    QString dataNo;          // line SELECT template and the grid's columns; empty: the detail is not in use
    QString table;
    QStringList sumFields;   // its grid's footer, as DocumentSetup::sumFields
    QString caption;         // its tab's caption; empty: "子件工序", "suitbOther", "suitbOther2"
    QString lineKeyField;    // a line without it is blank; empty: the document's lineKeyField
};

// How the window shows the document. The defaults are the one-detail
// window's; fourDetailForm() gives the four-detail window's.
struct DocumentForm {
    // Header inputs in their own panel (pnlMain2) between the header and the
    // lines: the modes switch that panel and the footer (not pnlMain), and
    // leave their date edits as they are.
    bool separateHeaderPanel = false;
    bool rowNumbers = true;          // the line grids draw row numbers
    bool offersCopy = true;          // 拷贝单 (the copy of master and first detail)
    bool cancelOnCtrlC = false;      // 取消 on Ctrl+C instead of Ctrl+B
    // 冲红 writes the red copy through the reversal frame; false: the
    // reversal asks, logs and stamps, and moves nothing.
    bool redCopy = true;
    // Stored rows go table by table, the last detail first, as separate commands.
    bool deletesTableByTable = false;
    QString firstDetailCaption = QStringLiteral("子件物料");   // detail 1's tab (with several details)
    int startDetail = 0;             // the tab shown first (0 = detail 1)
    QList<int> disabledDetails;      // tabs that start disabled (0-based)
    int doubleClickDetails = 4;      // the first n grids have the double-click actions
};

// The four-detail window's settings.
inline DocumentForm fourDetailForm()
{
    return {.separateHeaderPanel = true,
            .rowNumbers = false,
            .offersCopy = false,
            .cancelOnCtrlC = true,
            .redCopy = false,
            .deletesTableByTable = true,
            .startDetail = 1,
            .disabledDetails = {0, 2, 3},
            .doubleClickDetails = 3};
}

struct DocumentSetup {
    QString formName;       // frmXxx: the module of rights, print templates and the user log
    QString caption;        // the window's title (and the log's name when the module has none)
    QString billTitle;      // the big title of the header; empty keeps "单  据  名  称"
    QString dataNo;         // master SELECT template (XTSqlData), no WHERE of its own
    QString detailDataNo;   // line SELECT template and the grid's columns
    QString mainTable;
    QString detailTable;
    QString keyField = QStringLiteral("OrderNo");   // the number column of both tables
    QString billName;       // JBBill.BillName of its numbers; empty: the main table's name
    QStringList sumFields;  // grid footer: item 0 shows "合计", the others are summed; empty: no footer
    QString lineKeyField = QStringLiteral("GoodsNo");   // a line without it is blank
    QString lineKeyCaption = QStringLiteral("商品");     // what the line key names, for messages
    QStringList lineDefaultFields;   // columns a new blank line fills by itself
    // Master columns the save fills with the sum of a line column.
    std::vector<std::pair<QString, QString>> totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
    DocumentCopyColumns copyColumns;
    std::vector<HeaderInput> headerInputs;   // below number, date and operator, in this order
    std::vector<HeaderChoice> headerChoices;  // after the header inputs, in this order
    // The header's validation rules, in order; the first failing one refuses
    // (where the document's validation asks for them).
    std::vector<ValidationRule> validation;
    QString goodsFilter;    // extra condition of goods lookups on the lines; empty: none
    // The finder 查询单 opens (FinderRegistry name) and the condition of the
    // documents it lists; an empty finder: 查询单 does nothing.
    QString finder;
    QString finderCondition = QStringLiteral(" 1=1 ");
    // The master column whose 1 shows the document audited: the actions and
    // the stamp follow it (several documents over one header keep a flag each).
    QString stateFlagField = QStringLiteral("CheckFlag");
    // false: the save replaces the lines only and never writes the header
    // (a header another job writes, as an MRP run's).
    bool writesHeader = true;
    // The purchase and the sales order: their un-audit deletes the audited
    // follow-up documents they generated (their own rows never while audited).
    bool deletesGeneratedFollowUps = false;
    // true: the red action is enabled on an audited document although the
    // table keeps no reversal mark (HasRed): the window puts an action of its
    // own there (停止单, 终止计划).
    bool redOffered = false;
    // RefuseAudited, or Unchecked for a document whose rows go without the
    // audited test.
    RowDeletion rowDeletion = RowDeletion::RefuseAudited;
    // What the document moves when it is saved, deleted, audited, un-audited
    // and reversed; null: nothing but its own rows and flags.
    std::shared_ptr<DocumentPostings> postings;
    // false: a document of one table, its master row alone (no templates or
    // table of lines): the window shows no line panel and the frames save,
    // compare and delete no lines.
    bool hasLines = true;
    // Details 2 to n, each on its own tab beside detail 1 (at most three).
    std::vector<DetailSetup> moreDetails;
    // A window over one row of its master table (an order line and the rows
    // of it another table keeps): the master column and the detail 1 column
    // that must equal the controller's scopeValue besides the key; empty:
    // the document is all rows of its number.
    QString scopeField;
    QString detailScopeField;
    DocumentForm form;

    // The setup with one more header input.
    DocumentSetup& addHeaderInput(const QString& caption, const QString& field, const QString& picker = {})
    {
        headerInputs.push_back({caption, field, picker});
        return *this;
    }
};

// A document named after its table: the templates SQL<table> and
// SQL<table>Detail, its lines in <table>Detail, its numbering under <table>.
inline DocumentSetup documentOfTable(const QString& formName, const QString& caption, const QString& billTitle,
                                     const QString& table)
{
    return {.formName = formName,
            .caption = caption,
            .billTitle = billTitle,
            .dataNo = QStringLiteral("SQL") + table,
            .detailDataNo = QStringLiteral("SQL") + table + QStringLiteral("Detail"),
            .mainTable = table,
            .detailTable = table + QStringLiteral("Detail"),
            .billName = table};
}

} // namespace framework
