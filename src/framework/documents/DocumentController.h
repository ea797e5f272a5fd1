#pragma once
// The life of one business document in a window, apart from the window's
// widgets: its master and line data sets, opening by number or empty, the
// three modes and the actions each allows, the save, delete, audit, un-audit
// and red-reversal frames, the plain copy, moving between stored documents
// and the close question. It reads every setting from the document's
// DocumentSetup; the window (TfrmRootOrder) drives it and answers its hooks,
// its views follow the signals. Its questions and messages go through the
// dialog seam (ui::ask, common::ShowInfo/ShowError); it shows no dialog of
// its own.
//
// The master and the lines are client-side: every change stays in memory
// until the save frame writes the rows with INSERT statements in one
// transaction on the window's connection (DocumentHooks::documentConnection).
// The frames call the document's postings part (DocumentPostings) inside
// their transaction.

#include "framework/documents/DocumentFlags.h"
#include "framework/documents/DocumentSetup.h"
#include "platform/db/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {
class Connection;
class DataSet;
}

namespace framework {

// EditMode values.
inline constexpr int NewMode = 1;
inline constexpr int EditingMode = 2;
inline constexpr int BrowseMode = 3;

// Lines a new document starts with and is padded back to after a save or print.
inline constexpr int PaddedLineCount = 30;

enum class DocumentAction {
    Add, Edit, DeleteLine, DeleteOrder, Cancel, Save, Check, UnCheck, Red, Copy, Query, Print, Excel, Quit,
    FirOrder, PreOrder, NextOrder, LastOrder, Count
};

// The data sets of a document's line tables, detail 1 first.
using DetailSets = std::vector<db::DataSet*>;

// The operations a concrete document overrides, and the window's own hooks.
class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;
    // The connection the document is read and written on.
    virtual db::Connection& documentConnection() const = 0;
    // The document's name in the user log.
    virtual QString documentCaption() const = 0;
    virtual void NewDocument() = 0;
    virtual void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void SaveDocument(int flag, QString& errorText) = 0;
    virtual void DeleteDocument(const QString& orderNo, int flag) = 0;
    virtual void ReloadDocument() = 0;
    // Whether DeleteDocument removes the document's rows by the standard
    // delete frame (RunDeleteFrame) and does nothing else: an edit-save then
    // writes only the rows that changed instead of deleting and writing
    // every row again.
    virtual bool DeletesByStandardFrame() const { return false; }
    virtual void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void SetEditMode(int mode) = 0;
    // After every opening of the master, once the lines were read again and
    // the actions and stamps follow the stored state: what a descendant adds.
    virtual void dtsMainAfterOpen() {}
    // The data sets' other events, each a hook a descendant overrides and
    // calls the base's: every opening of the lines (before the master's
    // after-open goes on), a new line, a new master row (before any of
    // their fields is set).
    virtual void dtsDetailAfterOpen() {}
    virtual void dtsDetailAfterInsert() {}
    virtual void dtsMainAfterInsert() {}
    // The same two events of details 2 to n (detail is 1-based: 2, 3, 4).
    virtual void detailAfterOpen(int /*detail*/, db::DataSet& /*lines*/) {}
    virtual void detailAfterInsert(int /*detail*/, db::DataSet& /*lines*/) {}
    // The validation, audit and un-audit hooks with every detail of the
    // document (the frames call these); a document of one detail overrides
    // the one-detail hooks they pass detail 1 to.
    virtual void ValidateDocumentDetails(db::DataSet& master, const DetailSets& details, QString& errorText)
    {
        ValidateDocument(master, *details.front(), errorText);
    }
    virtual void AuditDocumentDetails(db::DataSet& master, const DetailSets& details, QString& errorText)
    {
        AuditDocument(master, *details.front(), errorText);
    }
    virtual void UnauditDocumentDetails(db::DataSet& master, const DetailSets& details, QString& errorText)
    {
        UnauditDocument(master, *details.front(), errorText);
    }
    // One line of the current operator's user log.
    virtual void WriteDocumentLog(const QString& content) = 0;
};

class DocumentController : public QObject {
    Q_OBJECT
public:
    // The setup's empty billName becomes its main table.
    DocumentController(DocumentSetup setup, DocumentHooks& hooks, QObject* parent = nullptr);
    ~DocumentController() override;

    const DocumentSetup& setup() const { return setup_; }

    // ---- State of the document -----------------------------------------------------
    QString MainSql;         // master SELECT (no WHERE of its own)
    QString DetailSql;       // line SELECT
    QString MainKeyField;    // key column of the master SELECT
    QString DetailKeyField;  // key column of the line SELECT; the blank-line test of printing
    QString CurrentOrderNo;  // the document shown or reopened
    db::Value scopeValue;    // the master row shown, with the setup's scopeField
    int EditMode = BrowseMode;

    db::DataSet* const dtsMain;
    db::DataSet* const dtsDetail;

    // ---- The details ----------------------------------------------------------------
    // Every line table's data set, detail 1 (dtsDetail) first, then one per
    // setup's moreDetails (dtsDetail2, dtsDetail3, dtsDetail4).
    const DetailSets& details() const { return details_; }
    int detailCount() const { return int(details_.size()); }
    db::DataSet& detail(int index) const { return *details_[std::size_t(index)]; }
    // Template key, table, footer and SELECT text and key column of a detail (0-based).
    QString detailDataNo(int index) const;
    QString detailTable(int index) const;
    QStringList detailSumFields(int index) const;
    QString detailLineKeyField(int index) const;
    QString detailSql(int index) const { return index == 0 ? DetailSql : moreSql_[std::size_t(index - 1)].sql; }
    QString detailKeyField(int index) const
    {
        return index == 0 ? DetailKeyField : moreSql_[std::size_t(index - 1)].keyField;
    }
    // A detail whose SELECT text and key column were found: it is opened with the master.
    bool detailInUse(int index) const { return !detailSql(index).isEmpty() && !detailKeyField(index).isEmpty(); }
    // The detail the window shows (its active tab); delete line works on it.
    int activeDetail = 0;
    db::DataSet& activeDetailSet() const { return detail(activeDetail); }

    // ---- Actions and stamps --------------------------------------------------------
    bool isEnabled(DocumentAction action) const { return enabled_[index(action)]; }
    void setEnabled(DocumentAction action, bool on);
    // The rights check's result: an action with tag 0 is never switched on.
    int tag(DocumentAction action) const { return tags_[index(action)]; }
    void setTag(DocumentAction action, int tag) { tags_[index(action)] = tag; }

    struct Stamps {
        bool check = false;    // audited
        bool red = false;      // a red copy
        bool hasRed = false;   // reversed
    };
    const Stamps& stamps() const { return stamps_; }
    void hideStamps();
    void showCheckStamp(bool visible);

    // ---- The document base's operations ---------------------------------------------
    void openDocument();          // templates, then the master by CurrentOrderNo or empty
    void reloadDocument();        // the master again by CurrentOrderNo
    void newDocument();           // empty, 30 blank lines, mode 1
    void editDocument();          // mode 2 on a shown document
    void applyEditMode(int mode); // the action table of the modes
    void cancelDocument();        // back to browse and CurrentOrderNo
    void deleteLine();

    bool hasMasterRow() const;
    QString masterOrderNo() const;
    // A document whose master could not be read again (its session ended on
    // the server) shows none of its lines either, and is read again as soon
    // as the program has reconnected, or before the operator's next action,
    // which then stops with a message: true when so. A read that fails again
    // throws, as any lost session does.
    bool readAgainIfLost();

    // ---- Actions (the window's handlers call them) -------------------------------------
    bool saveAction();            // SaveDocument(1) and its log line; true when saved
    void deleteAction();          // asks, deletes in one transaction, reloads
    bool auditAction();
    bool unauditAction();
    bool redAction();             // asks first
    void copyAction();
    void firstAction();
    void lastAction();
    void priorAction();
    void nextAction();
    // The window may close: nothing unsaved, or the operator let it go
    // (pending edits are dropped).
    bool closeQuery(bool noRight);

    // ---- Standard frames: what the window's hooks run unless a document overrides them ----
    // The save: blank lines dropped (lines with typed content but no key
    // refused), totals, validation, INSERT texts, the number in mode 1, then
    // one transaction: mode 2 deletes the stored rows first (DeleteDocument),
    // the rows are inserted, the postings' saved(), commit, browse mode.
    // Mode 2 of a window that deletes by the standard frame, whose master and
    // lines hold whole rows of their tables, writes only what changed since
    // the rows were read or last saved (the data sets' change tracking): the
    // audit refusal and the postings' deleting() as the delete frame runs
    // them, then the changed, removed and added rows; should that fail (a row
    // another program deleted), every row is deleted and written again.
    void RunSaveFrame(QString& errorText);
    // The delete: the postings' deleting(), then DeleteOrderRows of the
    // document's tables, in the caller's transaction.
    void RunDeleteFrame(const QString& orderNo);
    // Refusals, then one transaction: the postings' audit(), MarkAudited.
    void RunAuditFrame(QString& errorText);
    // Refusals (a stored CheckFlag other than 1, then the postings'
    // unauditRefusal()), then one transaction that reads them again under
    // its write lock: the postings' unaudit(), MarkUnaudited.
    void RunUnauditFrame(QString& errorText);
    // Refusals (stored HasRed 1; within the transaction also CheckFlag not 1
    // or RedFlag 1), then one transaction: the red copy, the postings'
    // reverse(), MarkHasRed; the window then shows the red copy.
    void RunReverseFrame(QString& errorText);
    // Writes the red copy of the shown document in the caller's transaction
    // (in-memory copies of the master and the lines with a key) and returns
    // them under its number; a number that cannot be taken raises "取单号失败！".
    struct RedCopyRows {
        QString redNo;
        std::unique_ptr<db::DataSet> master;
        std::unique_ptr<db::DataSet> lines;   // null when the document has no lines
    };
    RedCopyRows WriteRedCopy(const QString& reversedNo);

    // Deletes stored rows of a document (the setup's rowDeletion). Tables
    // other than the document's own, deleted by a document whose setup
    // deletesGeneratedFollowUps, go even when audited.
    void DeleteOrderRows(const QString& mainTable, const QStringList& detailTables, const QString& keyField,
                         const QString& orderNo);

    // Runs body in one transaction on the document's connection; rolls back
    // and rethrows on any exception.
    void inTransaction(const std::function<void()>& body);

    // A line with typed content but no key, as its refusal text (empty when none).
    QString typedLineWithoutKey();
    QString auditLineFilter();

    // Hides the blank lines (those without goods, or without the line key)
    // for the scope of an audit or un-audit, with the grid's controls
    // suspended; the lines are shown whole again on every path.
    class BlankLinesHidden {
    public:
        explicit BlankLinesHidden(DocumentController& document);
        ~BlankLinesHidden();
        void showAll();   // before the scope ends
        BlankLinesHidden(const BlankLinesHidden&) = delete;
        BlankLinesHidden& operator=(const BlankLinesHidden&) = delete;
    private:
        std::vector<db::DataSet*> lines_;
    };

signals:
    void linesReopened();      // the lines were read again: the views rebuild their columns
    void detailReopened(int index);   // the same for every detail (0-based)
    void actionsChanged();
    void stampsChanged();

private:
    static int index(DocumentAction a) { return static_cast<int>(a); }
    void afterMasterOpen();
    void openMaster(const QString& sql, const QString& orderNo);
    // openMaster of a document shown before: a master that fails to open
    // takes its lines with it, and the document is read again later.
    void reopenMaster(const QString& sql, const QString& orderNo);
    void readLostDocument();
    bool documentLost_ = false;
    // The master's scope test (" And <scopeField>=:ScopeValue"), or nothing.
    QString masterScope() const;
    void applyStoredState();
    enum class LoggedFrame;
    bool runStatusAction(const QString& word, LoggedFrame frame, const std::function<void(QString&)>& hook,
                         bool checkStampOnSuccess);
    void openByNavigation(const QString& number);
    void stepAction(bool forward);
    QString navigationValue(const QString& sql, const QString& current);
    void writeLog(const QString& content, bool doubleQuotes);
    // The log line of an action's success is written in the transaction that
    // stores the action's work, so that the action commits once: the action
    // arms it for its frame, the frame writes it last in its transaction, and
    // the action writes it itself when the frame did not (a window that runs
    // no standard frame, or whose frame stored nothing).
    enum class LoggedFrame { None, Save, Audit, Unaudit };
    class SuccessLog {
    public:
        SuccessLog(DocumentController& document, LoggedFrame frame, std::function<QString(const QString&)> line,
                   bool doubleQuotes);
        ~SuccessLog();
        void writeUnlessWritten(const QString& number);
        SuccessLog(const SuccessLog&) = delete;
        SuccessLog& operator=(const SuccessLog&) = delete;
    private:
        DocumentController& document_;
    };
    void logSuccessWithCommit(LoggedFrame frame, const QString& number);
    struct PendingLog {
        LoggedFrame frame = LoggedFrame::None;
        std::function<QString(const QString&)> line;
        bool doubleQuotes = false;
        bool written = false;
    } pendingLog_;
    void refuse(QString& errorText, const QString& text);
    // A failed write's message, its column named by the window's caption:
    // the header input's, else the grid column's of the master or a detail
    // template; a number column without one (StoreNo) takes its name
    // column's (StoreName).
    void showSaveError(const std::exception& error);

    db::Connection& connection() const { return hooks_.documentConnection(); }
    DocumentPostings* postings() const { return setup_.postings.get(); }

    void openDetail(int index);
    // Drops a sort by another column than the line number.
    static void keepLineOrder(db::DataSet& lines);
    // The statement and parameters that read detail `index` of the master
    // shown (none: of no document).
    void setDetailCommand(int index, db::DataSet& lines);
    // After an audit of a window that held its stored rows: the master (and
    // the lines, where the audit writes them) read once each and what
    // changed set in place, as a read of the document shows it; false
    // (nothing changed in the window) where the rows read are not the rows
    // held, for the caller to read the document again.
    bool readAuditedInPlace();
    // The master and the given lines read as stored and the cells that
    // differ set in place; asOpened: the lines then left as a read of the
    // document leaves them (its blank rows gone, its open hooks run). False,
    // nothing changed, where the rows read are not the rows held.
    bool readStoredInPlace(const std::vector<int>& details, bool asOpened);
    // After a save: the window holds what was stored, every figure at its
    // column's scale and every column the save's postings wrote; the rows
    // read again and what differs set in place, or the document read again
    // where the rows stored are not those held.
    void takeStoredRows(const std::vector<int>& saved);
    // The line tables the delete frame deletes.
    QStringList lineTables() const;
    bool writesChangesOnly(const std::vector<int>& saved);
    // The changed and removed rows of the master and the saved details by
    // their keys, then the added ones with the save's INSERT texts; false
    // when a change found its row gone (the rows written so far stay for
    // the caller to replace).
    bool writeChangedRows(const std::vector<int>& saved, const QString& mainInsert,
                          const std::vector<QString>& detailInserts);
    QString lineFilter(int index) const;

    DocumentSetup setup_;
    DocumentHooks& hooks_;
    DetailSets details_;
    struct DetailTemplate {
        QString sql;
        QString keyField;
    };
    std::vector<DetailTemplate> moreSql_;
    std::array<bool, static_cast<int>(DocumentAction::Count)> enabled_{};
    std::array<int, static_cast<int>(DocumentAction::Count)> tags_{};
    Stamps stamps_;
    // The audit found the window showing its stored rows: its reload keeps them.
    bool shownAsStored_ = false;
};

} // namespace framework
