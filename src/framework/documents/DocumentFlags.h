#pragma once
// Reading and writing one column or flag of a stored document, and the status
// writes of audit, un-audit and red reversal. All of them run on the shared
// connection inside whatever transaction the caller holds, and raise the
// provider's error (db::Error) on a bad table or column, so the caller's
// transaction rolls back. Table and column names come from the program and
// must be plain names; numbers and values are bound, never pasted into SQL.

#include "platform/db/Value.h"

#include <QDateTime>
#include <QString>
#include <exception>

namespace db { class DataSet; }

namespace framework {

// CheckFlag 1 with the operator and the date (the date part is what callers pass).
void MarkAudited(const QString& table, const QString& orderNo, const QString& checkMan, const QDateTime& checkDate);
// CheckFlag 0, CheckMan empty, CheckDate null.
void MarkUnaudited(const QString& table, const QString& orderNo);
// HasRed 1: a red copy of the document exists.
void MarkHasRed(const QString& table, const QString& orderNo);
// Sets fieldName to 0 (clear) or 1.
void SetFlagField(const QString& table, const QString& orderNo, const QString& fieldName, bool clear);
// Opens each given data set (null ones are skipped) on the shared connection,
// client-side and editable in one batch, with the rows of its table whose
// keyField equals keyValue.
void OpenTablesByKey(const QString& masterTable, const QString& detailTable, const QString& keyField,
                     const db::Value& keyValue, db::DataSet* masterSet, db::DataSet* detailSet);

// Writes the text value into one column of the document (link columns such
// as the number of a generated stock-in).
void SetDocumentField(const QString& table, const QString& orderNo, const QString& field, const QString& value);
// The column of the document as text; empty when there is no such document.
QString GetDocumentField(const QString& table, const QString& field, const QString& orderNo);
// True when the stored column reads 1; a null or a missing document is false.
bool IsDocumentFlagSet(const QString& table, const QString& field, const QString& orderNo);
// The same on the first document generated from billOrderNo (BillOrderNo column).
bool IsFlagSetByBillOrderNo(const QString& table, const QString& field, const QString& billOrderNo);
// A generated document (non-empty BillOrderNo) whose audited source, found by
// the source's linkField naming this document, is settled by 清货 or 货款结清
// (SettleTypeFlag 1 or 3).
bool IsGeneratedBySettlement(const QString& table, const QString& sourceTable, const QString& orderNo,
                             const QString& linkField);
// The same with an audited source of CollateType 1.
bool IsGeneratedByCollate(const QString& table, const QString& sourceTable, const QString& orderNo,
                          const QString& linkField);
// The order's QtyCheckFlag: 1 while any of its lines has QtyCheckOK 1, else 0.
void UpdateQtyCheckFlag(const QString& masterTable, const QString& detailTable, const QString& orderNo);
// Every line's QtyCheckOk: 0 for the inspection kind "免检", 1 otherwise.
void UpdateLineQtyCheckOK(const QString& detailTable, const QString& kindField, const QString& orderNo);

// Whether DeleteOrderRows may remove a document that is stored audited.
enum class AuditedDocuments { Refuse, Delete };
// Deletes the document's lines, then its master. With Refuse, a document
// whose stored CheckFlag is 1 is left alone and the call raises
// std::runtime_error "该单已审核，不允许操作！" (read in the caller's
// transaction, so another program's audit a moment before counts).
void DeleteOrderRows(const QString& mainTable, const QString& detailTable, const QString& keyField,
                     const QString& orderNo, AuditedDocuments audited);

// Writes the number into the OrderNo column of every row and posts.
void StampDetailOrderNo(db::DataSet& dataSet, const QString& orderNo);

// The one message box of a failed document write: the duplicate-number text
// for a key violation, else "单据保存失败！失败原因：" and the reason.
void ShowSaveError(const std::exception& error);
// Its text.
QString SaveErrorText(const std::exception& error);

} // namespace framework
