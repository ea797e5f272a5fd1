/*
 * Reads one document into client-side data sets, keeps its actions and stamps in step with the
 * stored flags, and supplies the transaction and log helpers. openDocument fetches the SELECT
 * templates and opens the master; the master's after-open event then opens the lines, applies the
 * stored state and calls the window's hook, so reading the master again refreshes the whole
 * document. The mode table must be applied before such a read, because the read refines what the
 * table switched on. A document whose master cannot be reopened is marked lost and read again
 * later.
 */
#include "framework/documents/DocumentController.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "framework/documents/DocumentControllerParts.h"
#include "platform/db/DataSet.h"
#include "platform/db/ServerMessages.h"
#include "platform/ui/Dialogs.h"

#include <QTimer>
#include <optional>

namespace framework {

using namespace controllerparts;

// The hooks are kept by reference and must outlive this object. No hook is called while
// constructing; the events set here call them later. The data sets are children of the controller,
// which deletes them.
DocumentController::DocumentController(DocumentSetup setup, DocumentHooks& hooks, QObject* parent)
    : QObject(parent), dtsMain(new db::DataSet(nullptr, this)), dtsDetail(new db::DataSet(nullptr, this)),
      setup_(std::move(setup)), hooks_(hooks)
{
    if (setup_.billName.isEmpty())
        setup_.billName = setup_.mainTable;
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    for (db::DataSet* set : {dtsMain, dtsDetail})
        set->setLockType(db::LockType::BatchOptimistic);
    dtsMain->setAfterOpen([this](db::DataSet&) { afterMasterOpen(); });
    dtsMain->setAfterInsert([this](db::DataSet&) { hooks_.dtsMainAfterInsert(); });
    dtsDetail->setAfterOpen([this](db::DataSet&) { hooks_.dtsDetailAfterOpen(); });
    dtsDetail->setAfterInsert([this](db::DataSet&) { hooks_.dtsDetailAfterInsert(); });
    details_.push_back(dtsDetail);
    // At most three further details are taken. The first, moreDetails[0], becomes dtsDetail2 with
    // number 2, and sits at details_[1] and moreSql_[0]; the accessors below rely on this shift by
    // one.
    for (std::size_t i = 0; i < setup_.moreDetails.size() && i < 3; ++i) {
        auto* set = new db::DataSet(nullptr, this);
        const int number = int(i) + 2;
        set->setObjectName(QStringLiteral("dtsDetail%1").arg(number));
        set->setLockType(db::LockType::BatchOptimistic);
        set->setAfterOpen([this, number](db::DataSet& lines) { hooks_.detailAfterOpen(number, lines); });
        set->setAfterInsert([this, number](db::DataSet& lines) { hooks_.detailAfterInsert(number, lines); });
        details_.push_back(set);
        moreSql_.push_back({});
    }
    // Until the rights check sets the tags, each action counts as permitted.
    tags_.fill(1);
    enabled_.fill(true);
}

DocumentController::~DocumentController() = default;

// The index is 0-based over all details: 0 reads the setup's own field, 2 reads moreDetails[1].
// The caller keeps it below detailCount().
QString DocumentController::detailDataNo(int index) const
{
    return index == 0 ? setup_.detailDataNo : setup_.moreDetails[std::size_t(index - 1)].dataNo;
}

QString DocumentController::detailTable(int index) const
{
    return index == 0 ? setup_.detailTable : setup_.moreDetails[std::size_t(index - 1)].table;
}

QStringList DocumentController::detailSumFields(int index) const
{
    return index == 0 ? setup_.sumFields : setup_.moreDetails[std::size_t(index - 1)].sumFields;
}

// A further detail without a line key of its own shares the key field of detail 1.
QString DocumentController::detailLineKeyField(int index) const
{
    const QString own = index == 0 ? QString() : setup_.moreDetails[std::size_t(index - 1)].lineKeyField;
    return own.isEmpty() ? setup_.lineKeyField : own;
}

void DocumentController::setEnabled(DocumentAction action, bool on)
{
    enabled_[index(action)] = on;
}

// Clears only what is shown. The stored flags are untouched, and the next read of the master sets
// the stamps again.
void DocumentController::hideStamps()
{
    stamps_ = {};
    emit stampsChanged();
}

void DocumentController::showCheckStamp(bool visible)
{
    stamps_.check = visible;
    emit stampsChanged();
}

bool DocumentController::hasMasterRow() const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty();
}

QString DocumentController::masterOrderNo() const
{
    if (!hasMasterRow() || dtsMain->fieldIndex(OrderNoField) < 0)
        return {};
    return dtsMain->findField(OrderNoField).asString();
}

// ---- Opening ------------------------------------------------------------------------------

void DocumentController::openDocument()
{
    // Browse mode comes first, so the early returns below for a missing template or key column
    // also leave the window in it.
    hooks_.SetEditMode(BrowseMode);
    const std::optional<QString> mainSql = common::GetModuleSql(connection(), setup_.dataNo);
    if (!mainSql || mainSql->isEmpty())
        return;
    MainSql = *mainSql;
    MainKeyField = common::GetModuleKeyField(connection(), setup_.dataNo);
    if (MainKeyField.isEmpty())
        return;
    if (!setup_.detailDataNo.isEmpty()) {
        const std::optional<QString> detailSql = common::GetModuleSql(connection(), setup_.detailDataNo);
        if (!detailSql || detailSql->isEmpty())
            return;
        DetailSql = *detailSql;
        DetailKeyField = common::GetModuleKeyField(connection(), setup_.detailDataNo);
        if (DetailKeyField.isEmpty())
            return;
        // Detail 1 gets its connection only once its text and key column are both known.
        dtsDetail->setConnection(&connection());
    }
    // Details 2 to n: a missing template leaves that detail out; they are
    // attached only when detail 1 is.
    for (int i = 1; i < detailCount(); ++i) {
        moreSql_[std::size_t(i - 1)] = {};
        if (detailDataNo(i).isEmpty())
            continue;
        const std::optional<QString> sql = common::GetModuleSql(connection(), detailDataNo(i));
        moreSql_[std::size_t(i - 1)] = {sql.value_or(QString()), common::GetModuleKeyField(connection(), detailDataNo(i))};
        if (detailInUse(0))
            detail(i).setConnection(&connection());
    }
    try {
        // The condition 1=2 matches no row but still delivers the columns, so an empty document
        // has fields a new one can be typed into.
        if (CurrentOrderNo.isEmpty())
            openMaster(MainSql + QStringLiteral(" where 1=2"), {});
        else
            openMaster(MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo") + masterScope(), CurrentOrderNo);
    } catch (const db::Error& e) {
        // A template that would change data says so.
        common::ShowError(e.nativeError() == db::ServerError::ReadingOnly ? e.message() : QStringLiteral("该模块SQL语句有语法错误"));
    } catch (const std::exception&) {
        common::ShowError(QStringLiteral("该模块SQL语句有语法错误"));
    }
}

// The open at the end also fires afterMasterOpen, so the lines are read before this returns. The
// old parameters are dropped first, and OrderNo and ScopeValue are bound only where the text names
// them.
void DocumentController::openMaster(const QString& sql, const QString& orderNo)
{
    if (dtsMain->isOpen())
        dtsMain->close();
    dtsMain->setConnection(&connection());
    dtsMain->parameters() = db::Parameters();
    // A template is read in a reading scope, as a custom report is, inside
    // a save's transaction too; the document's edits are written apart.
    dtsMain->setReadingOnly(true);
    dtsMain->setCommandText(sql);
    if (sql.contains(QStringLiteral(":OrderNo")))
        dtsMain->parameters().set(QStringLiteral("OrderNo"), orderNo);
    if (sql.contains(QStringLiteral(":ScopeValue")))
        dtsMain->parameters().set(QStringLiteral("ScopeValue"), scopeValue);
    dtsMain->open();
}

// Does nothing before openDocument has found the master's template and key column, or while
// shownAsStored_ says that the window already holds the stored rows.
void DocumentController::reloadDocument()
{
    if (MainSql.isEmpty() || MainKeyField.isEmpty() || shownAsStored_)
        return;
    reopenMaster(MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo") + masterScope(), CurrentOrderNo);
}

void DocumentController::reopenMaster(const QString& sql, const QString& orderNo)
{
    try {
        openMaster(sql, orderNo);
    } catch (...) {
        // An open master means the failure came after its rows were read, for example in an
        // after-open hook. The document is then still there, so only the exception goes on.
        if (dtsMain->isOpen())
            throw;
        // The lines never stay without their header: a save or an audit of
        // them would store lines under no document.
        for (db::DataSet* set : details_)
            if (set->isOpen())
                set->close();
        emit actionsChanged();
        // Only the first loss queues a read; a further failure while the flag is set adds none.
        // The queued call tests the flag again because readAgainIfLost may have read the document
        // by then.
        if (!documentLost_)
            // After the failure has been handled (the program reconnects).
            QTimer::singleShot(0, this, [this] {
                if (documentLost_)
                    readLostDocument();
            });
        documentLost_ = true;
        throw;
    }
}

void DocumentController::readLostDocument()
{
    // The flag is cleared only after the read succeeded. If the read throws, the document stays
    // marked as lost and the next call of readAgainIfLost tries again.
    cancelDocument();   // browse mode, and the document by CurrentOrderNo
    documentLost_ = false;
}

bool DocumentController::readAgainIfLost()
{
    if (!documentLost_)
        return false;
    readLostDocument();
    common::ShowInfo(QStringLiteral("与服务器的连接曾中断，单据已重新读取，请核对后再操作！"));
    return true;
}

// Starts with a blank because it is appended straight after "=:OrderNo". openMaster finds the
// :ScopeValue it adds and binds it.
QString DocumentController::masterScope() const
{
    return setup_.scopeField.isEmpty() ? QString() : QStringLiteral(" And ") + setup_.scopeField + QStringLiteral("=:ScopeValue");
}

void DocumentController::keepLineOrder(db::DataSet& lines)
{
    // Another document, a new one, or this one read again shows its lines
    // in their order: a sort the clerk chose by a title lasts until then.
    if (!lines.sort().isEmpty() && lines.sort().compare(QStringLiteral("SerialNo"), Qt::CaseInsensitive) != 0)
        lines.setSort(QString());
}

void DocumentController::openDetail(int index)
{
    db::DataSet& lines = detail(index);
    try {
        // The suspension ends with the try block, so the controls are live again before the
        // signals below make the views rebuild.
        ControlsSuspended suspended(lines);
        if (lines.isOpen())
            lines.close();
        keepLineOrder(lines);
        setDetailCommand(index, lines);
        lines.open();
    } catch (const std::exception&) {
        common::ShowError(QStringLiteral("该模块SQL语句有语法错误"));
    }
    // The signals go out after a failed opening too, as its error was shown and not passed on; a
    // receiver must not assume that the lines are open.
    if (index == 0)
        emit linesReopened();
    emit detailReopened(index);
}

void DocumentController::setDetailCommand(int index, db::DataSet& lines)
{
    lines.parameters() = db::Parameters();
    lines.setReadingOnly(true);
    // Without a master row the lines are opened empty, with their columns in place.
    if (!hasMasterRow()) {
        lines.setCommandText(detailSql(index) + QStringLiteral(" where 1=2"));
        return;
    }
    // Only detail 1 can carry a scope test; further details are read by the document key alone.
    const bool scoped = index == 0 && !setup_.detailScopeField.isEmpty();
    lines.setCommandText(detailSql(index) + QStringLiteral(" where ") + detailKeyField(index) + QStringLiteral("=:OrderNo")
                         + (scoped ? QStringLiteral(" And ") + setup_.detailScopeField + QStringLiteral("=:ScopeValue")
                                   : QString()));
    // The key is taken from the master row just read and not from CurrentOrderNo, so the lines
    // belong to the header shown.
    lines.parameters().set(QStringLiteral("OrderNo"), dtsMain->fieldByName(MainKeyField).value());
    if (scoped)
        lines.parameters().set(QStringLiteral("ScopeValue"), scopeValue);
}

void DocumentController::afterMasterOpen()
{
    // Each detail in its turn; one that fails to open leaves the others.
    for (int i = 0; i < detailCount(); ++i)
        if (detailInUse(i) && (i == 0 || detail(i).connection()))
            openDetail(i);
    // Runs after the lines are read, so the window's hook finds both the rows and the final state
    // of the actions.
    applyStoredState();
    hooks_.dtsMainAfterOpen();
}

void DocumentController::applyStoredState()
{
    // A missing column, an empty master and a value other than 1 all count as not set.
    const auto flag = [this](const QString& name) {
        const db::Field f = dtsMain->findField(name);
        return f.isValid() && hasMasterRow() && f.asInteger() == 1;
    };
    const bool audited = flag(setup_.stateFlagField);
    const bool red = flag(status::RedFlag);
    const bool hasRed = flag(status::HasRed);
    // An action needs both its condition and tag 1. An audited document that is neither a red copy
    // nor reversed gets UnCheck, and Red where it is reversible, but not Edit, DeleteOrder or
    // Check.
    const auto byTag = [this](DocumentAction a, bool on) { setEnabled(a, on && tag(a) == 1); };
    byTag(DocumentAction::Edit, !audited);
    byTag(DocumentAction::DeleteOrder, !audited);
    byTag(DocumentAction::Check, !audited);
    // A document whose table keeps no reversal mark is never reversed,
    // unless the window puts an action of its own there.
    const bool reversible = setup_.redOffered || dtsMain->findField(status::HasRed).isValid();
    byTag(DocumentAction::Red, reversible && audited && !red && !hasRed);
    byTag(DocumentAction::UnCheck, audited && !red && !hasRed);
    stamps_ = {audited, red, hasRed};
    emit actionsChanged();
    emit stampsChanged();
}

// ---- Modes --------------------------------------------------------------------------------------

void DocumentController::applyEditMode(int mode)
{
    using A = DocumentAction;
    // Any other mode value skips the table, but the copy and rights limits below still apply.
    if (mode == NewMode || mode == EditingMode || mode == BrowseMode) {
        const bool browse = mode == BrowseMode;
        for (A a : {A::Add, A::Edit, A::DeleteOrder, A::Print, A::Query, A::FirOrder, A::PreOrder, A::NextOrder,
                    A::LastOrder, A::Check})
            setEnabled(a, browse);
        for (A a : {A::Cancel, A::Save, A::DeleteLine})
            setEnabled(a, !browse);
        setEnabled(A::Copy, true);
        setEnabled(A::Quit, true);
        // Off in all three modes. applyStoredState switches them on again when an audited document
        // is read, which is why the mode is set before the reload.
        setEnabled(A::Red, false);
        setEnabled(A::UnCheck, false);
    }
    if (!setup_.form.offersCopy)
        setEnabled(A::Copy, false);
    // Must follow the table, which knows nothing of rights and would otherwise leave a forbidden
    // action on. Excel appears only here: the modes do not change it.
    for (A a : {A::Add, A::Edit, A::DeleteOrder, A::Print, A::Excel, A::Check, A::Red, A::UnCheck})
        if (tag(a) == 0)
            setEnabled(a, false);
    emit actionsChanged();
}

// Empties the rows in memory only; what is stored stays as it is. A detail that is not open, or a
// further one without a key column, is passed over.
void DocumentController::newDocument()
{
    db::Connection::OneLook once(connection());
    if (dtsMain->isOpen())
        common::DeleteAllRows(*dtsMain);
    for (int i = 0; i < detailCount(); ++i) {
        db::DataSet& lines = detail(i);
        if (!lines.isOpen() || (i > 0 && detailKeyField(i).isEmpty()))
            continue;
        ControlsSuspended suspended(lines);
        keepLineOrder(lines);
        common::DeleteAllRows(lines);
        common::PadRows(lines, PaddedLineCount);
    }
    // EditMode still holds the previous mode while this hook is called; editDocument sets it
    // before the hook.
    hooks_.SetEditMode(NewMode);
    EditMode = NewMode;
}

void DocumentController::editDocument()
{
    if (!hasMasterRow())
        return;
    dtsMain->edit();
    // Lines are edited in the order of their numbers, whatever sort was shown, provided the SELECT
    // delivers that column.
    if (dtsDetail->isOpen() && dtsDetail->fieldIndex(QStringLiteral("SerialNo")) >= 0)
        dtsDetail->setSort(QStringLiteral("SerialNo"));
    EditMode = EditingMode;
    hooks_.SetEditMode(EditingMode);
    hideStamps();
}

// The reload comes last: it brings back the stamps hidden here and corrects the browse table by
// the stored flags. Run the other way round, the table would switch Red and UnCheck off and Edit
// on for an audited document.
void DocumentController::cancelDocument()
{
    hideStamps();
    hooks_.SetEditMode(BrowseMode);
    EditMode = BrowseMode;
    hooks_.ReloadDocument();
}

// Takes the current line out of the active detail in memory; an empty or closed set is left alone.
void DocumentController::deleteLine()
{
    db::DataSet& lines = activeDetailSet();
    if (lines.isOpen() && !lines.isEmpty())
        lines.deleteRecord();
}

// ---- Transactions and logs ------------------------------------------------------------------------

void DocumentController::inTransaction(const std::function<void()>& body)
{
    db::Connection& db = connection();
    // Remembered so that a rollback restores it. If the body wrote the log line and the commit
    // then fails, written returns to false and the line counts as still to be written.
    const bool logged = pendingLog_.written;
    db.beginTrans();
    try {
        body();
        db.commitTrans();
    } catch (...) {
        pendingLog_.written = logged;   // a line written in it went with it
        // The transaction may already be gone, for instance when the session ended, and then there
        // is nothing to roll back.
        if (db.inTransaction())
            db.rollbackTrans();
        // A session the server ended is opened again at once: the window
        // keeps what was typed, and the failure's log line and the
        // operator's next try reach the server.
        common::ReconnectIfEnded(db);
        throw;
    }
}

void DocumentController::writeLog(const QString& content, bool doubleQuotes)
{
    // With doubleQuotes set, a'b is passed on as a''b.
    QString line = content;
    if (doubleQuotes)
        line.replace(QLatin1Char('\''), QStringLiteral("''"));
    hooks_.WriteDocumentLog(line);
}

// Arms one line at a time: a second SuccessLog replaces the first. The line function runs later,
// once the number is known, so whatever it captures must live as long as this object.
DocumentController::SuccessLog::SuccessLog(DocumentController& document, LoggedFrame frame,
                                           std::function<QString(const QString&)> line, bool doubleQuotes)
    : document_(document)
{
    document_.pendingLog_ = PendingLog{frame, std::move(line), doubleQuotes, false};
}

// Disarms on every way out, an exception included, so that a later frame does not write this
// action's line.
DocumentController::SuccessLog::~SuccessLog()
{
    document_.pendingLog_ = PendingLog{};
}

void DocumentController::SuccessLog::writeUnlessWritten(const QString& number)
{
    PendingLog& pending = document_.pendingLog_;
    if (!pending.written && pending.line)
        document_.writeLog(pending.line(number), pending.doubleQuotes);
    // Set even when no line was armed, so a second call does nothing.
    pending.written = true;
}

// Call it inside the frame's transaction, so that inTransaction can undo the mark with the row. A
// line armed for Audit is ignored when the Save frame asks.
void DocumentController::logSuccessWithCommit(LoggedFrame frame, const QString& number)
{
    if (pendingLog_.frame != frame || frame == LoggedFrame::None || pendingLog_.written || !pendingLog_.line)
        return;
    writeLog(pendingLog_.line(number), pendingLog_.doubleQuotes);
    pendingLog_.written = true;
}

void DocumentController::refuse(QString& errorText, const QString& text)
{
    // The text is handed back as well as shown: the caller learns of the refusal from errorText.
    errorText = text;
    // The audit's, red reversal's and un-audit's refusals come in a box
    // without caption; a document another program changed meanwhile is the
    // hint the other windows give.
    if (text == ChangedByOtherText) {
        common::ShowInfo(text);
        return;
    }
    ui::dialogs().message({QString(), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
}

// ---- Closing --------------------------------------------------------------------------------------------------

bool DocumentController::closeQuery(bool noRight)
{
    // An enabled Save stands for unsaved work, since the mode table switches it on for a new or
    // edited document. The question therefore comes even if nothing was typed yet.
    if (noRight || !isEnabled(DocumentAction::Save))
        return true;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("数据没有保存，确实要退出吗？")) != ui::Answer::Yes)
        return false;
    if (dtsMain->isOpen() && editing(*dtsMain))
        dtsMain->cancel();
    // The lines' open edits are dropped in every detail, not just the one on the active tab.
    for (db::DataSet* set : details_)
        if (set->isOpen() && editing(*set))
            set->cancel();
    return true;
}

void DocumentController::showSaveError(const std::exception& error)
{
    ShowSaveError(error, [this](const QString& column) {
        const auto captionIn = [this](const QString& field) {
            // The header inputs are tried first, as they need no read from the server. The
            // templates follow in the order master, detail 1, further details, and the first match
            // wins.
            for (const auto& input : setup_.headerInputs)
                if (input.field.compare(field, Qt::CaseInsensitive) == 0)
                    return input.caption;
            QStringList dataNos{setup_.dataNo, setup_.detailDataNo};
            for (const DetailSetup& more : setup_.moreDetails)
                dataNos << more.dataNo;
            for (const QString& dataNo : dataNos) {
                if (dataNo.isEmpty())
                    continue;
                // A data set of its own for each template, so the lookup does not move the
                // document's rows.
                db::DataSet fields;
                try {
                    common::OpenModuleFields(connection(), dataNo, fields);
                } catch (const db::Error&) {
                    continue;   // no caption: the reason as the server words it
                }
                if (fields.isOpen() && fields.locate(QStringLiteral("SqFieldName"), db::Value(field), db::LocateOptions{.caseInsensitive = true}))
                    return fields.fieldByName(QStringLiteral("CClientName")).asString();
            }
            return QString();
        };
        QString caption = captionIn(column);
        // For "StoreNo" without a caption, the last two letters are cut and "StoreName" is looked
        // up the same way. If that fails too, the caption stays empty.
        if (caption.isEmpty() && column.endsWith(QLatin1String("No"), Qt::CaseInsensitive))
            caption = captionIn(column.chopped(2) + QStringLiteral("Name"));
        return caption;
    });
}

} // namespace framework
