#pragma once
// Reading and writing one column or flag of a stored document, the status
// writes of audit, un-audit and red reversal, and deleting a document's rows.
// All of them run on the connection they are given, inside whatever
// transaction it holds, and raise the provider's error (db::Error) on a bad
// table or column, so the caller's transaction rolls back. Table and column
// names come from the program and must be plain names; numbers and values are
// bound, never pasted into SQL.

#include <functional>
#include "platform/db/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>

namespace db {
class Connection;
class DataSet;
}

namespace framework {

// The status columns of a document's master, as the status writes, the red
// copy and the plain copy name them. Each is optional on a table: the base
// tests for the column before it reads one, the status writes need theirs.
namespace status {
inline const QString CheckFlag = QStringLiteral("CheckFlag");   // 1 audited
inline const QString CheckMan = QStringLiteral("CheckMan");
inline const QString CheckDate = QStringLiteral("CheckDate");
inline const QString RedFlag = QStringLiteral("RedFlag");       // 1 this is a red copy
inline const QString RedMan = QStringLiteral("RedMan");
inline const QString RedDate = QStringLiteral("RedDate");
inline const QString HasRed = QStringLiteral("HasRed");         // 1 a red copy of this exists
// All of them, in this order.
inline QStringList all() { return {CheckFlag, CheckMan, CheckDate, RedFlag, RedMan, RedDate, HasRed}; }
} // namespace status

// A frame's refusal: shown as a hint, not as a failed write.
class DocumentRefusal : public std::runtime_error {
public:
    explicit DocumentRefusal(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// The status writes change the document only from the state they leave:
// one that finds it there already (another program audited, un-audited or
// reversed it first) throws DocumentRefusal with the frame's text, so that
// the caller's transaction rolls back and nothing is posted twice.
// CheckFlag 1 with the operator and the date (the date part is what callers
// pass); "该单已审核，不能再次审核。" when it is audited.
void MarkAudited(db::Connection& connection, const QString& table, const QString& orderNo, const QString& checkMan,
                 const QDateTime& checkDate);
// CheckFlag 0, CheckMan empty, CheckDate null; "该单未审核，不能反审核。"
// when it is not audited.
void MarkUnaudited(db::Connection& connection, const QString& table, const QString& orderNo);
// HasRed 1: a red copy of the document exists; "该单已冲红，不能再次冲红。"
// when one does already.
void MarkHasRed(db::Connection& connection, const QString& table, const QString& orderNo);
// Sets fieldName to 0 (clear) or 1.
void SetFlagField(db::Connection& connection, const QString& table, const QString& orderNo, const QString& fieldName,
                  bool clear);
// Opens each given data set (null ones are skipped) on the connection,
// client-side and editable in one batch, with the rows of its table whose
// keyField equals keyValue.
void OpenTablesByKey(db::Connection& connection, const QString& masterTable, const QString& detailTable,
                     const QString& keyField, const db::Value& keyValue, db::DataSet* masterSet, db::DataSet* detailSet);

// Writes the text value into one column of the document (link columns such
// as the number of a generated stock-in).
void SetDocumentField(db::Connection& connection, const QString& table, const QString& orderNo, const QString& field,
                      const QString& value);
// The column of the document as text; empty when there is no such document.
QString GetDocumentField(db::Connection& connection, const QString& table, const QString& field, const QString& orderNo);
// True when the stored column reads 1; a null or a missing document is false.
bool IsDocumentFlagSet(db::Connection& connection, const QString& table, const QString& field, const QString& orderNo);
// The same on the first document generated from billOrderNo (BillOrderNo column).
bool IsFlagSetByBillOrderNo(db::Connection& connection, const QString& table, const QString& field,
                            const QString& billOrderNo);
// A generated document (non-empty BillOrderNo) whose audited source, found by
// the source's linkField naming this document, is settled by 清货 or 货款结清
// (SettleTypeFlag 1 or 3).
bool IsGeneratedBySettlement(db::Connection& connection, const QString& table, const QString& sourceTable,
                             const QString& orderNo, const QString& linkField);
// The same with an audited source of CollateType 1.
bool IsGeneratedByCollate(db::Connection& connection, const QString& table, const QString& sourceTable,
                          const QString& orderNo, const QString& linkField);
// The order's QtyCheckFlag: 1 while any of its lines has QtyCheckOK 1, else 0.
void UpdateQtyCheckFlag(db::Connection& connection, const QString& masterTable, const QString& detailTable,
                        const QString& orderNo);
// Every line's QtyCheckOk: 0 for the inspection kind "免检", 1 otherwise.
void UpdateLineQtyCheckOK(db::Connection& connection, const QString& detailTable, const QString& kindField,
                          const QString& orderNo);

// How DeleteOrderRows removes a document's stored rows.
enum class RowDeletion {
    // The stored master is read first (in the caller's transaction, so
    // another program's audit a moment before counts) and an audited one is
    // refused with std::runtime_error "该单已审核，不允许操作！"; then the
    // lines and the master go in one nocount batch.
    RefuseAudited,
    // The same batch without the test: the audited follow-ups a document
    // that deletes its generated documents removes on its un-audit.
    AuditedToo,
    // Nothing is read: each line table, the last first, then the master, by
    // its own statement.
    Unchecked,
};
// Deletes the rows whose keyField is orderNo from the line tables (empty
// names skipped), then from the master. tableByTable: after the test of
// `how`, the tables go as Unchecked deletes them (the four-detail documents).
void DeleteOrderRows(db::Connection& connection, const QString& mainTable, const QStringList& detailTables,
                     const QString& keyField, const QString& orderNo, RowDeletion how, bool tableByTable = false);

// The refusal of RefuseAudited on its own: std::runtime_error
// "该单已审核，不允许操作！" when the stored master is audited.
void RefuseStoredAudited(db::Connection& connection, const QString& mainTable, const QString& keyField,
                         const QString& orderNo);

// Writes the number into the OrderNo column of every row and posts.
void StampDetailOrderNo(db::DataSet& dataSet, const QString& orderNo);

// The one message box of a failed document write: the duplicate-number text
// for a key violation, else "单据保存失败！失败原因：" and the reason. A
// reason about a column names it by the caption captionOf gives: a number no
// record has as caption + "不存在：" + the number, another the reason with
// the caption in the column's place.
void ShowSaveError(const std::exception& error, const std::function<QString(const QString&)>& captionOf = {});
// Its text.
QString SaveErrorText(const std::exception& error, const std::function<QString(const QString&)>& captionOf = {});

} // namespace framework
