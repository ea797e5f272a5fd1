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
#include <QStringList>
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
    QString goodsFilter;    // extra condition of goods lookups on the lines; empty: none
    // The purchase and the sales order: their un-audit deletes the audited
    // follow-up documents they generated (their own rows never while audited).
    bool deletesGeneratedFollowUps = false;
    // RefuseAudited, or Unchecked for a document whose rows go without the
    // audited test.
    RowDeletion rowDeletion = RowDeletion::RefuseAudited;
    // What the document moves when it is saved, deleted, audited, un-audited
    // and reversed; null: nothing but its own rows and flags.
    std::shared_ptr<DocumentPostings> postings;

    // The setup with one more header input.
    DocumentSetup& addHeaderInput(const QString& caption, const QString& field, const QString& picker = {})
    {
        headerInputs.push_back({caption, field, picker});
        return *this;
    }
};

} // namespace framework
