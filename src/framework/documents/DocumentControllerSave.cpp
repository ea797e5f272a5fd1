// The document controller's save and delete frames: the lines checked, the
// document's rows written in one transaction (all of them, or only those an
// edit changed), and the delete with its postings.

#include "framework/documents/DocumentController.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/InsertStatements.h"
#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentControllerParts.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace framework {

using namespace controllerparts;

// ---- Save ---------------------------------------------------------------------------------------------

bool DocumentController::saveAction()
{
    db::Connection::OneLook once(connection());
    hideStamps();
    QString errorText;
    const auto verb = [this] { return EditMode == EditingMode ? QStringLiteral("修改[") : QStringLiteral("新增["); };
    SuccessLog success(*this, LoggedFrame::Save,
                       [this, verb](const QString& number) {
                           return verb() + hooks_.documentCaption() + QStringLiteral("]完毕,单据编号为(") + number
                                  + QStringLiteral(")");
                       },
                       false);
    hooks_.SaveDocument(1, errorText);
    const QString number = masterOrderNo();
    if (!errorText.isEmpty()) {
        // Failed before its transaction on a session the server ended: the
        // session is opened again as a failed transaction's is.
        common::ReconnectIfEnded(connection());
        writeLog(verb() + hooks_.documentCaption() + QStringLiteral("]发生错误,单据编号为(") + number
                     + QStringLiteral("),原因:") + errorText,
                 false);
        return false;
    }
    success.writeUnlessWritten(number);
    CurrentOrderNo = number;
    return true;
}

QString DocumentController::typedLineWithoutKey()
{
    for (int i = 0; i < detailCount(); ++i) {
        db::DataSet& lines = detail(i);
        const QString lineKey = detailLineKeyField(i);
        if (!lines.isOpen() || lines.fieldIndex(lineKey) < 0)
            continue;
        QStringList ignored = setup_.lineDefaultFields;
        ignored << lineKey << QStringLiteral("SerialNo") << OrderNoField;
        std::vector<int> typedColumns;
        for (int c = 0; c < lines.fieldCount(); ++c)
            if (!ignored.contains(lines.field(c).name(), Qt::CaseInsensitive))
                typedColumns.push_back(c);
        const int key = lines.fieldIndex(lineKey);
        for (int row = 0; row < lines.rowCount(); ++row) {
            if (!lines.value(row, key).toString().trimmed().isEmpty())
                continue;
            for (int column : typedColumns) {
                const db::Value v = lines.value(row, column);
                if (!v.isNull() && !v.toString().trimmed().isEmpty())
                    return QStringLiteral("第%1行已录入内容，但没有有效的%2，请重新选择%2或清空该行后再保存！")
                        .arg(row + 1)
                        .arg(setup_.lineKeyCaption);
            }
        }
    }
    return {};
}

void DocumentController::RunSaveFrame(QString& errorText)
{
    errorText.clear();
    postPending(*dtsMain);
    // The details that take part: detail 1, and the others in use.
    std::vector<int> saved;
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detail(i).isOpen() && !detailTable(i).isEmpty()))
            saved.push_back(i);
    for (int i : saved)
        postPending(detail(i));
    if (const QString refusal = typedLineWithoutKey(); !refusal.isEmpty()) {
        errorText = refusal;
        common::ShowInfo(refusal);
        return;
    }
    // Blank lines are dropped for the save and padded back whatever happens;
    // the clerk stays on the line he was on (counted among the lines kept,
    // the blank ones before it dropped).
    struct Repad {
        std::vector<std::pair<db::DataSet*, int>> lines;   // the set, the line of the current row
        ~Repad()
        {
            for (const auto& [set, line] : lines) {
                if (set->isOpen()) {
                    common::PadRows(*set, PaddedLineCount);
                    if (line >= 0 && set->rowCount() > 0)
                        set->setRecNo(std::min(line, set->rowCount() - 1) + 1);
                }
                set->enableControls();
            }
        }
    } repad;
    for (int i : saved) {
        db::DataSet& lines = detail(i);
        lines.disableControls();
        int line = -1;
        if (lines.isOpen() && lines.recNo() > 0) {
            const int key = lines.fieldIndex(detailLineKeyField(i));
            line = 0;
            for (int row = 0; row < lines.recNo() - 1; ++row)
                if (key < 0 || !lines.value(row, key).toString().trimmed().isEmpty())
                    ++line;
        }
        repad.lines.emplace_back(&lines, line);
        if (lines.isOpen())
            common::DeleteEmptyRows(lines, detailLineKeyField(i));
    }

    // A new document whose window added no master row yet gets it here, so
    // that its totals are stored too.
    if (!hasMasterRow() && EditMode == NewMode && dtsMain->isOpen()) {
        dtsMain->append();
        dtsMain->post();
    }
    if (hasMasterRow()) {
        dtsMain->edit();
        for (const auto& [masterField, lineField] : setup_.totalFields) {
            db::Field total = dtsMain->findField(masterField);
            const int column = dtsDetail->fieldIndex(lineField);
            if (!total.isValid() || column < 0)
                continue;
            double sum = 0;
            for (int row = 0; row < dtsDetail->rowCount(); ++row)
                sum += dtsDetail->value(row, column).toDouble();
            total.setAsFloat(sum);
        }
        dtsMain->post();
    }

    hooks_.ValidateDocumentDetails(*dtsMain, details_, errorText);
    if (!errorText.isEmpty())
        return;
    QString mainInsert;
    std::vector<QString> detailInserts;
    try {
        if (setup_.writesHeader)
            mainInsert = common::BuildInsertSql(connection(), setup_.mainTable, *dtsMain);
        for (int i : saved)
            detailInserts.push_back(common::BuildInsertSql(connection(), detailTable(i), detail(i)));
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
        return;
    }
    if (mainInsert.isEmpty() && setup_.writesHeader) {
        errorText = QStringLiteral("生成主表SQL时为空");
        return;
    }
    for (std::size_t k = 0; k < detailInserts.size(); ++k) {
        if (detailInserts[k].isEmpty()) {
            // With several details the message names the one (细表1, 细表2…).
            errorText = QStringLiteral("生成细表%1SQL时为空")
                            .arg(detailCount() > 1 ? QString::number(saved[k] + 1) : QString());
            return;
        }
    }

    // A new document's number is drawn in the transaction that stores it, so
    // that a save commits once; a number taken is never given back, so a
    // failed save takes it again on its own.
    const bool changesOnly = EditMode == EditingMode && writesChangesOnly(saved);
    struct NoNumber {};
    QString number = masterOrderNo();
    bool numberTaken = false;
    const auto keepNumberTaken = [&] {
        if (!numberTaken || connection().inTransaction())
            return;
        const QString taken = common::NextDocumentNumber(connection(), setup_.billName, 1);
        if (!taken.isEmpty() && taken != number && hasMasterRow()) {
            dtsMain->edit();
            dtsMain->fieldByName(OrderNoField).setAsString(taken);
            dtsMain->post();
        }
    };
    try {
        inTransaction([&] {
            if (EditMode == NewMode) {
                number = common::NextDocumentNumber(connection(), setup_.billName, 1);
                if (number.isEmpty())
                    throw NoNumber{};
                numberTaken = true;
                if (hasMasterRow())
                    dtsMain->edit();
                else
                    dtsMain->append();
                dtsMain->fieldByName(OrderNoField).setAsString(number);
                dtsMain->post();
            }
            for (int i : saved)
                StampDetailOrderNo(detail(i), number);
            const auto insertAll = [&] {
                db::Connection::Batch rows(connection());
                if (setup_.writesHeader)
                    common::ExecInsertRows(rows, mainInsert, *dtsMain);
                for (std::size_t k = 0; k < saved.size(); ++k)
                    common::ExecInsertRows(rows, detailInserts[k], detail(saved[k]));
                rows.run();
            };
            if (changesOnly) {
                if (setup_.rowDeletion == RowDeletion::RefuseAudited)
                    RefuseStoredAudited(connection(), setup_.mainTable, setup_.keyField, number);
                if (postings())
                    postings()->deleting(connection(), number);
                if (!writeChangedRows(saved, mainInsert, detailInserts)) {
                    DeleteOrderRows(setup_.mainTable, lineTables(), setup_.keyField, number);
                    insertAll();
                }
            } else {
                if (EditMode == EditingMode)
                    hooks_.DeleteDocument(number, 1);
                insertAll();
            }
            if (postings())
                postings()->saved(connection(), number);
            logSuccessWithCommit(LoggedFrame::Save, number);
        });
        // What the data sets hold is stored now: the next save writes what
        // changes from here.
        dtsMain->acceptChanges();
        for (int i : saved)
            detail(i).acceptChanges();
        hooks_.SetEditMode(BrowseMode);
        CurrentOrderNo = number;
        takeStoredRows(saved);
    } catch (const NoNumber&) {
        errorText = QStringLiteral("存取单号时失败！");
    } catch (const std::exception& e) {
        keepNumberTaken();
        showSaveError(e);
        errorText = messageOf(e);
    }
}

void DocumentController::takeStoredRows(const std::vector<int>& saved)
{
    std::vector<int> details;
    for (int i : saved)
        if (detail(i).isOpen() && !detailSql(i).isEmpty())
            details.push_back(i);
    if (!readStoredInPlace(details, false))
        hooks_.ReloadDocument();
}

void DocumentController::DeleteOrderRows(const QString& mainTable, const QStringList& detailTables,
                                         const QString& keyField, const QString& orderNo)
{
    // A document that deletes its generated follow-ups on its un-audit
    // deletes them audited; its own rows never while stored audited.
    RowDeletion how = setup_.rowDeletion;
    if (how == RowDeletion::RefuseAudited && setup_.deletesGeneratedFollowUps
        && mainTable.compare(setup_.mainTable, Qt::CaseInsensitive) != 0)
        how = RowDeletion::AuditedToo;
    framework::DeleteOrderRows(connection(), mainTable, detailTables, keyField, orderNo, how,
                               setup_.form.deletesTableByTable);
}

QStringList DocumentController::lineTables() const
{
    QStringList tables;
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detailInUse(i) && !detailTable(i).isEmpty()))   // a detail without a table is a view
            tables << detailTable(i);
    return tables;
}

void DocumentController::RunDeleteFrame(const QString& orderNo)
{
    if (postings())
        postings()->deleting(connection(), orderNo);
    DeleteOrderRows(setup_.mainTable, lineTables(), setup_.keyField, orderNo);
}

bool DocumentController::writesChangesOnly(const std::vector<int>& saved)
{
    if (!setup_.writesHeader || !hooks_.DeletesByStandardFrame() || !dtsMain->isOpen())
        return false;
    QStringList tables;
    for (int i : saved)
        tables << detailTable(i);
    if (tables != lineTables())
        return false;
    // A row the data sets do not hold whole would lose its other columns'
    // stored values on a write of everything, and keep them on an update.
    if (!common::HoldsWholeRows(connection(), setup_.mainTable, *dtsMain))
        return false;
    for (int i : saved)
        if (!detail(i).isOpen() || !common::HoldsWholeRows(connection(), detailTable(i), detail(i)))
            return false;
    return true;
}

bool DocumentController::writeChangedRows(const std::vector<int>& saved, const QString& mainInsert,
                                          const std::vector<QString>& detailInserts)
{
    try {
        dtsMain->setUpdateTable(setup_.mainTable);
        dtsMain->writeChanges(false);
        for (int i : saved) {
            detail(i).setUpdateTable(detailTable(i));
            detail(i).writeChanges(false);
        }
    } catch (const db::Error&) {
        return false;
    }
    // Added rows as every save writes them: a null typed as null, not the
    // column's default.
    db::Connection::Batch rows(connection());
    common::ExecInsertedRows(rows, mainInsert, *dtsMain);
    for (std::size_t k = 0; k < saved.size(); ++k)
        common::ExecInsertedRows(rows, detailInserts[k], detail(saved[k]));
    rows.run();
    return true;
}

// ---- Delete -----------------------------------------------------------------------------------------------

void DocumentController::deleteAction()
{
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("删除改但不能恢复，确认要删除该单吗？")) != ui::Answer::Yes)
        return;
    db::Connection::OneLook once(connection());
    const QString caption = hooks_.documentCaption();
    const QString number = masterOrderNo();
    try {
        inTransaction([&] {
            if (postings())
                if (const QString refusal = postings()->deleteRefusal(connection(), number); !refusal.isEmpty())
                    throw DocumentRefusal(refusal);
            hooks_.DeleteDocument(number, 1);
            writeLog(QStringLiteral("删除[") + caption + QStringLiteral("]完毕,单据编号为(") + number + QStringLiteral(")"),
                     false);
        });
    } catch (const std::exception& e) {
        const QString message = messageOf(e);
        common::ShowError(QStringLiteral("删除单据失败！，原因：") + message);
        writeLog(QStringLiteral("删除[") + caption + QStringLiteral("]失败！,单据编号为(") + number
                     + QStringLiteral(")  原因:") + message,
                 false);
    }
    hooks_.ReloadDocument();
}

} // namespace framework
