// The document controller's audit, un-audit and red-reversal frames: the
// document posted as the window shows it, its flags and stamps, and the red
// copy a reversal writes.

#include "framework/documents/DocumentController.h"

#include "common/AccountUpgrade.h"
#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/InsertStatements.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "framework/documents/DocumentControllerParts.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Dialogs.h"

#include <memory>
#include <optional>

namespace framework {

using namespace controllerparts;

namespace {

void negate(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid() && !f.isNull())
            f.setAsFloat(-f.asFloat());
}

} // namespace

// ---- Audit, un-audit, red reversal ------------------------------------------------------------------------

bool DocumentController::runStatusAction(const QString& word, LoggedFrame frame,
                                         const std::function<void(QString&)>& hook, bool checkStampOnSuccess)
{
    db::Connection::OneLook once(connection());
    QString errorText;
    SuccessLog success(*this, frame,
                       [this, word](const QString& number) {
                           return word + hooks_.documentCaption() + QStringLiteral(" ]完毕,单据编号为(") + number
                                  + QStringLiteral(")");
                       },
                       true);
    hook(errorText);
    const QString caption = hooks_.documentCaption();
    const QString number = masterOrderNo();
    if (!errorText.isEmpty()) {
        writeLog(word + caption + QStringLiteral("]发生错误,单据编号为(") + number + QStringLiteral(",原因:") + errorText,
                 true);
        return false;
    }
    success.writeUnlessWritten(number);
    showCheckStamp(checkStampOnSuccess);
    CurrentOrderNo = number;
    return true;
}

// While the account awaits its upgrade, a document's stock and values are
// left alone: its tables may lack what the postings write.
bool DocumentController::auditAction()
{
    if (common::RefusedUntilUpgraded())
        return false;
    return runStatusAction(QStringLiteral("审核["), LoggedFrame::Audit,
                           [this](QString& e) { hooks_.AuditDocumentDetails(*dtsMain, details_, e); }, true);
}

bool DocumentController::unauditAction()
{
    if (common::RefusedUntilUpgraded())
        return false;
    return runStatusAction(QStringLiteral("反审核["), LoggedFrame::Unaudit,
                           [this](QString& e) { hooks_.UnauditDocumentDetails(*dtsMain, details_, e); }, false);
}

bool DocumentController::redAction()
{
    if (common::RefusedUntilUpgraded())
        return false;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")) != ui::Answer::Yes)
        return false;
    return runStatusAction(QStringLiteral("冲红["), LoggedFrame::None,
                           [this](QString& e) { hooks_.ReverseDocument(*dtsMain, *dtsDetail, e); }, true);
}

QString DocumentController::lineFilter(int index) const
{
    db::DataSet& lines = detail(index);
    const QString lineKey = detailLineKeyField(index);
    QStringList conditions;
    // Goods lines by their goods; the lines of a further detail keyed by
    // something else (a process) by that key.
    if (index == 0 || lineKey.compare(QStringLiteral("GoodsNo"), Qt::CaseInsensitive) == 0)
        for (const QString& name : {QStringLiteral("GoodsCode"), QStringLiteral("GoodsNo")})
            if (lines.fieldIndex(name) >= 0)
                conditions << name + QStringLiteral("<>Null");
    if (conditions.isEmpty() && lines.fieldIndex(lineKey) >= 0)
        conditions << lineKey + QStringLiteral("<>Null");
    return conditions.join(QStringLiteral(" And "));
}

QString DocumentController::auditLineFilter()
{
    return lineFilter(0);
}

DocumentController::BlankLinesHidden::BlankLinesHidden(DocumentController& document)
{
    for (int i = 0; i < document.detailCount(); ++i) {
        db::DataSet& lines = document.detail(i);
        if (!lines.isOpen())
            continue;
        lines_.push_back(&lines);
        lines.disableControls();
        if (const QString filter = document.lineFilter(i); !filter.isEmpty())
            common::SetDataSetFilter(lines, filter);
    }
}

DocumentController::BlankLinesHidden::~BlankLinesHidden()
{
    showAll();
}

void DocumentController::BlankLinesHidden::showAll()
{
    for (db::DataSet* lines : lines_) {
        lines->setFiltered(false);
        lines->setFilter(QString());
        lines->enableControls();
    }
    lines_.clear();
}

void DocumentController::RunAuditFrame(QString& errorText)
{
    errorText.clear();
    if (!hasMasterRow()) {
        refuse(errorText, QStringLiteral("空单不能审核！"));
        return;
    }
    const QString number = masterOrderNo();
    // An audited document is refused by its stored flag, read under the
    // write lock in the transaction below.
    const QString audited = QStringLiteral("该单已审核，不能再次审核。");
    // The audit posts what the window shows: a document another program
    // changed or deleted since is refused, here by reading it again and in
    // the transaction by its stored rows under the write lock.
    const QString changed = ChangedByOtherText;
    std::vector<int> compared;   // the details whose rows are compared
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detailInUse(i) && detail(i).isOpen() && !detailTable(i).isEmpty()))
            compared.push_back(i);
    const auto stored = [&](QStringList& masterColumns, std::vector<QStringList>& columns, bool withRows = true) {
        columns.resize(compared.size());
        QStringList rows = storedRows(connection(), setup_.mainTable, setup_.keyField, number, masterColumns, withRows);
        for (std::size_t k = 0; k < compared.size(); ++k)
            rows += storedRows(connection(), detailTable(compared[k]), setup_.keyField, number, columns[k], withRows);
        return rows;
    };
    const auto shown = [&](const QStringList& masterColumns, const std::vector<QStringList>& columns) {
        QStringList rows = shownRows(*dtsMain, masterColumns);
        for (std::size_t k = 0; k < compared.size(); ++k)
            rows += shownRows(detail(compared[k]), columns[k], detailLineKeyField(compared[k]));
        return rows;
    };
    // The stored rows mostly come in the order shown: they are compared
    // value by value then, and by their sorted texts otherwise.
    // The master's read gives its stored audit flag too (auditedNow), read
    // on its own where the document is not keyed by its number.
    const auto storedAsShown = [&](bool& auditedNow) {
        std::optional<bool> flag;
        const bool byNumber = setup_.keyField.compare(QStringLiteral("OrderNo"), Qt::CaseInsensitive) == 0;
        if (!byNumber)
            flag = IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number);
        const bool same = storedInShownOrder(connection(), setup_.mainTable, setup_.keyField, number, *dtsMain, {},
                                             {status::CheckFlag, byNumber ? &flag : nullptr});
        if (!flag)
            flag = IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number);
        auditedNow = *flag;
        if (auditedNow || !same)
            return false;
        for (int i : compared)
            if (!storedInShownOrder(connection(), detailTable(i), setup_.keyField, number, detail(i), detailLineKeyField(i)))
                return false;
        return true;
    };
    CurrentOrderNo = number;
    QStringList masterColumns;
    std::vector<QStringList> lineColumns;
    // The rows shown as texts (of the stored columns), made when the quick
    // comparison fails; the data sets stay as they are until then.
    std::optional<QStringList> shownTexts;
    const auto shownBefore = [&]() -> const QStringList& {
        if (!shownTexts) {
            stored(masterColumns, lineColumns, false);
            shownTexts = shown(masterColumns, lineColumns);
        }
        return *shownTexts;
    };
    // A window mostly shows its stored rows as they stand (as after its
    // save): it keeps them, and the transaction finds them so under its
    // write lock, reading them once.
    shownAsStored_ = true;
    hooks_.ReloadDocument();
    shownAsStored_ = false;
    const auto post = [&] {
        if (postings())
            postings()->audit(connection(), number);
        // The action's instant, read with the transaction's beginning.
        const QDateTime auditDate(common::GetServerTime(connection()).date(), QTime(0, 0));
        MarkAudited(connection(), setup_.mainTable, number, common::CurrentUserName, auditDate);
        logSuccessWithCommit(LoggedFrame::Audit, number);
    };
    std::optional<BlankLinesHidden> blankLinesHidden;
    bool linesAsStored = false;   // found under the write lock as shown
    struct ShownOtherwise {};
    bool shownOtherwise = false;
    const auto run = [&](const std::function<void()>& body) {
        try {
            inTransaction(body);
        } catch (const ShownOtherwise&) {
            shownOtherwise = true;
        } catch (const DocumentRefusal& r) {
            refuse(errorText, r.text());
        } catch (const std::exception& e) {
            showSaveError(e);
            errorText = messageOf(e);
        }
    };
    run([&] {
        bool auditedNow = false;
        const bool asShown = storedAsShown(auditedNow);
        if (auditedNow)
            throw DocumentRefusal(audited);
        if (!asShown) {
            QStringList ignored;
            std::vector<QStringList> ignoredLines;
            if (stored(ignored, ignoredLines) != shownBefore())
                throw ShownOtherwise{};
        }
        linesAsStored = true;
        blankLinesHidden.emplace(*this);
        post();
    });
    if (shownOtherwise) {
        // It shows them otherwise, or they changed: what it shows once read
        // again must be what it showed, and the stored rows under the write
        // lock what they were when read.
        const QStringList before = stored(masterColumns, lineColumns);
        hooks_.ReloadDocument();
        if (!hasMasterRow() || shown(masterColumns, lineColumns) != shownBefore()) {
            refuse(errorText, changed);
            return;
        }
        blankLinesHidden.emplace(*this);
        run([&] {
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(audited);
            QStringList ignored;
            std::vector<QStringList> ignoredLines;
            if (stored(ignored, ignoredLines) != before)
                throw DocumentRefusal(changed);
            linesAsStored = true;
            post();
        });
    }
    if (!blankLinesHidden)
        blankLinesHidden.emplace(*this);
    // Read again while the lines' controls still wait, so that the grids
    // are laid out once, when they show every line. A window that held the
    // stored rows takes what the audit changed in them (the values it gave
    // the lines, the totals), so it shows what is stored.
    if (!linesAsStored || !readAuditedInPlace())
        hooks_.ReloadDocument();
    blankLinesHidden->showAll();
}

bool DocumentController::readAuditedInPlace()
{
    // The lines a read of the document opens.
    std::vector<int> details;
    for (int i = 0; i < detailCount(); ++i)
        if (detailInUse(i) && (i == 0 || detail(i).connection()))
            details.push_back(i);
    return readStoredInPlace(details, true);
}

bool DocumentController::readStoredInPlace(const std::vector<int>& details, bool asOpened)
{
    if (MainSql.isEmpty() || MainKeyField.isEmpty() || !hasMasterRow())
        return false;
    // Each table read as the window reads it, its rows compared with those
    // shown as they arrive: only the cells that differ are kept.
    struct Read {
        int detail;   // -1: the master
        db::DataSet* shown;
        StoredChanges changes;
    };
    std::vector<Read> reads;
    {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), CurrentOrderNo);
        if (!setup_.scopeField.isEmpty())
            params.set(QStringLiteral("ScopeValue"), scopeValue);
        auto changes = changedCellsRead(connection(),
                                        MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo")
                                            + masterScope(),
                                        params, *dtsMain);
        if (!changes)
            return false;
        reads.push_back({-1, dtsMain, std::move(*changes)});
    }
    for (int i : details) {
        // The text and parameters a read of the document gives the lines.
        db::DataSet command(&connection());
        setDetailCommand(i, command);
        db::DataSet& shown = detail(i);
        // Lines are compared with their blank rows, which the audit hid.
        if (asOpened)
            shown.setFiltered(false);
        auto changes = changedCellsRead(connection(), command.commandText(), command.parameters(), shown,
                                        detailLineKeyField(i));
        if (!changes)
            return false;
        reads.push_back({i, &shown, std::move(*changes)});
    }
    for (const Read& read : reads) {
        db::DataSet& shown = *read.shown;
        {
            // The master's controls shown again once, as an open shows them.
            std::optional<ControlsSuspended> once;
            if (read.detail < 0 && !read.changes.cells.empty())
                once.emplace(shown);
            for (const auto& [row, column, value] : read.changes.cells)
                shown.setCalculatedValue(row, column, value);
        }
        if (!asOpened || read.detail < 0)
            continue;
        // The lines as an open leaves them: the window pads them anew.
        for (int row = shown.rowCount(); row > read.changes.rows; --row) {
            shown.setRecNo(row);
            shown.deleteRecord();
        }
        shown.first();
        if (read.detail == 0)
            hooks_.dtsDetailAfterOpen();
        else
            hooks_.detailAfterOpen(read.detail + 1, shown);
    }
    if (asOpened) {
        applyStoredState();
        hooks_.dtsMainAfterOpen();
    }
    return true;
}

void DocumentController::RunUnauditFrame(QString& errorText)
{
    errorText.clear();
    const QString number = masterOrderNo();
    const QString notAudited = QStringLiteral("该单未审核，不能反审核。");
    const auto first = [&] { return postings() ? postings()->unauditRefusalFirst(connection(), number) : QString(); };
    if (hasMasterRow()) {
        if (const QString text = first(); !text.isEmpty()) {
            refuse(errorText, text);
            return;
        }
    }
    if (!hasMasterRow() || !IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number)) {
        refuse(errorText, notAudited);
        return;
    }
    // A reversed document and a red copy stay audited: their postings stand
    // against each other.
    const auto flagSet = [&](const QString& column) {
        return dtsMain->findField(column).isValid() && IsDocumentFlagSet(connection(), setup_.mainTable, column, number);
    };
    const auto reversal = [&] {
        if (flagSet(status::HasRed))
            return QStringLiteral("该单已冲红，不能反审核。");
        if (flagSet(status::RedFlag))
            return QStringLiteral("该单是冲红单据，不能反审核。");
        return QString();
    };
    const auto refusal = [&] {
        if (QString text = reversal(); !text.isEmpty())
            return text;
        return postings() ? postings()->unauditRefusal(connection(), number) : QString();
    };
    if (const QString text = refusal(); !text.isEmpty()) {
        refuse(errorText, text);
        return;
    }
    CurrentOrderNo = number;
    hooks_.ReloadDocument();
    BlankLinesHidden blankLinesHidden(*this);
    try {
        inTransaction([&] {
            // Again under the write lock: another program may have un-audited
            // it, or paid, received or reversed what it wrote, since.
            if (const QString text = first(); !text.isEmpty())
                throw DocumentRefusal(text);
            if (!IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(notAudited);
            if (const QString text = refusal(); !text.isEmpty())
                throw DocumentRefusal(text);
            if (postings())
                postings()->unaudit(connection(), number);
            MarkUnaudited(connection(), setup_.mainTable, number);
            logSuccessWithCommit(LoggedFrame::Unaudit, number);
        });
    } catch (const DocumentRefusal& r) {
        refuse(errorText, r.text());
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
    }
    // Read again while the lines' controls still wait, so that the grids
    // are laid out once, when they show every line.
    hooks_.ReloadDocument();
    blankLinesHidden.showAll();
}

void DocumentController::RunReverseFrame(QString& errorText)
{
    errorText.clear();
    const QString number = masterOrderNo();
    const QString reversed = QStringLiteral("该单已冲红，不能再次冲红。");
    if (IsDocumentFlagSet(connection(), setup_.mainTable, status::HasRed, number)) {
        refuse(errorText, reversed);
        return;
    }
    RedCopyRows red;
    try {
        inTransaction([&] {
            // The stored flags, read under the transaction's write lock: a
            // window opened before another program un-audited or reversed the
            // document, or showing a red copy, cannot reverse it.
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::HasRed, number))
                throw DocumentRefusal(reversed);
            if (!IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(QStringLiteral("该单未审核，不能冲红。"));
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::RedFlag, number))
                throw DocumentRefusal(QStringLiteral("该单是冲红单据，不能再冲红。"));
            // The red copy negates the document as stored, read again under
            // the write lock: another program may have un-audited, changed
            // and audited it again since the window read it.
            hooks_.ReloadDocument();
            red = WriteRedCopy(number);
            if (postings())
                postings()->reverse(connection(), RedCopy{number, red.redNo, red.master.get(), red.lines.get()});
            MarkHasRed(connection(), setup_.mainTable, number);
        });
    } catch (const DocumentRefusal& r) {
        refuse(errorText, r.text());
        return;
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
        return;
    }
    CurrentOrderNo = red.redNo;
    hooks_.ReloadDocument();
}

DocumentController::RedCopyRows DocumentController::WriteRedCopy(const QString& reversedNo)
{
    std::unique_ptr<db::DataSet> master = dtsMain->clone();
    std::unique_ptr<db::DataSet> lines = dtsDetail->isOpen() ? dtsDetail->clone() : nullptr;
    const QString redNo = common::NextDocumentNumber(connection(), setup_.billName, 1);
    if (redNo.isEmpty())
        throw DocumentRefusal(QStringLiteral("取单号失败！"));
    const QDateTime today(common::GetServerTime(connection()).date(), QTime(0, 0));

    master->first();
    master->edit();
    master->fieldByName(OrderNoField).setAsString(redNo);
    const auto set = [&](const QString& name, const db::Value& value) {
        if (db::Field f = master->findField(name); f.isValid())
            f.setValue(value);
    };
    set(status::RedFlag, 1);
    set(status::RedMan, common::CurrentUserName);
    set(status::RedDate, db::Value(today));
    set(QStringLiteral("Memo"), QStringLiteral("冲红单据[") + reversedNo + QStringLiteral("]"));
    set(status::HasRed, 0);
    negate(*master, setup_.copyColumns.masterNegated);
    zero(*master, setup_.copyColumns.masterProgress);
    master->post();
    common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), setup_.mainTable, *master), *master);

    if (lines) {
        const QString key =
            lines->fieldIndex(QStringLiteral("GoodsCode")) >= 0 ? QStringLiteral("GoodsCode") : setup_.lineKeyField;
        common::SetDataSetFilter(*lines, key + QStringLiteral("<>Null"));
        for (lines->first(); !lines->eof(); lines->next()) {
            lines->edit();
            lines->fieldByName(OrderNoField).setAsString(redNo);
            negate(*lines, setup_.copyColumns.lineNegated);
            zero(*lines, setup_.copyColumns.lineProgress);
            lines->post();
        }
        common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), setup_.detailTable, *lines), *lines);
        lines->first();
    }
    master->first();
    return {redNo, std::move(master), std::move(lines)};
}

} // namespace framework
