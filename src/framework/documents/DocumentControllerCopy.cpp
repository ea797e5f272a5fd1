// The document controller's plain copy: the shown document as a new one,
// without its status, stamps and progress.

#include "framework/documents/DocumentController.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "framework/documents/DocumentControllerParts.h"
#include "platform/db/DataSet.h"

#include <memory>
#include <utility>
#include <vector>

namespace framework {

using namespace controllerparts;

namespace {

void clearFields(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid())
            f.clear();
}

// Appends to target one row per row of source, with the values of the
// fields both have.
void copyRows(db::DataSet& source, db::DataSet& target)
{
    std::vector<std::pair<int, int>> columns;
    for (int i = 0; i < source.fieldCount(); ++i)
        if (const int t = target.fieldIndex(source.field(i).name()); t >= 0)
            columns.emplace_back(i, t);
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (const auto& [s, t] : columns)
            target.field(t).setValue(source.field(s).value());
        target.post();
    }
}

} // namespace

// ---- Copy -------------------------------------------------------------------------------------------------

void DocumentController::copyAction()
{
    std::unique_ptr<db::DataSet> master = dtsMain->isOpen() ? dtsMain->clone() : nullptr;
    std::unique_ptr<db::DataSet> lines = dtsDetail->isOpen() ? dtsDetail->clone() : nullptr;
    hooks_.NewDocument();
    hideStamps();
    if (master && !master->isEmpty() && dtsMain->isOpen()) {
        postPending(*dtsMain);
        common::DeleteAllRows(*dtsMain);
        copyRows(*master, *dtsMain);
        dtsMain->first();
    }
    if (lines && dtsDetail->isOpen()) {
        ControlsSuspended suspended(*dtsDetail);
        postPending(*dtsDetail);
        common::DeleteAllRows(*dtsDetail);
        copyRows(*lines, *dtsDetail);
        // A copy is a new document: nothing of the original's progress.
        for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
            bool any = false;
            for (const QString& name : setup_.copyColumns.lineProgress)
                any = any || (dtsDetail->fieldIndex(name) >= 0 && !dtsDetail->findField(name).isNull());
            if (!any)
                continue;
            dtsDetail->edit();
            clearFields(*dtsDetail, setup_.copyColumns.lineProgress);
            dtsDetail->post();
        }
        dtsDetail->first();
    }
    if (hasMasterRow()) {
        dtsMain->edit();
        // Status, red and progress columns start afresh: saving a copy of an
        // audited document must not store an audited document without postings.
        zero(*dtsMain, {status::CheckFlag, status::RedFlag, status::HasRed});
        clearFields(*dtsMain, {status::CheckMan, status::CheckDate, status::RedMan, status::RedDate});
        // A copy is made by hand: no document's audit wrote it, and its stock
        // has not moved.
        clearFields(*dtsMain, {QStringLiteral("CreatedBy"), QStringLiteral("StockMoved")});
        zero(*dtsMain, setup_.copyColumns.masterProgress);
        dtsMain->fieldByName(OrderNoField).setAsString(common::NextDocumentNumber(connection(), setup_.billName, 0));
    }
}

} // namespace framework
