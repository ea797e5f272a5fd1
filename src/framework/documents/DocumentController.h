#pragma once
// The life of one business document in a window, apart from the window's
// widgets: its master and line data sets, opening by number or empty, the
// three modes and the actions each allows, the save, delete, audit, un-audit
// and red-reversal frames, the plain copy, moving between stored documents
// and the close question. The window (TfrmRootOrder, later the four-detail
// base) drives it and answers its hooks; its views follow the signals.
//
// The master and the lines are client-side: every change stays in memory
// until a document's save writes the rows with INSERT statements in one
// transaction on the shared connection.

#include "framework/documents/DocumentFlags.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db { class DataSet; }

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

// The names a document sets in its creation handler.
struct DocumentNames {
    QString moduleNo;
    QString moduleCaption;
    QString dataNo;
    QString detailDataNo;
    QString mainTable;
    QString detailTable;
};

// What the red copy and the plain copy do with a document's columns, by name
// (a column the table lacks is skipped).
struct DocumentCopyColumns {
    QStringList masterNegated = {QStringLiteral("Amount")};      // amounts turned negative on the red copy
    QStringList masterProgress = {QStringLiteral("FinishFlag")};  // progress reset to 0
    QStringList lineNegated = {QStringLiteral("Quantity"), QStringLiteral("Amount")};
    QStringList lineProgress = {QStringLiteral("InStoreQty"), QStringLiteral("ReturnQty")};
};

// A frame's refusal: shown as a hint, not as a failed write.
class DocumentRefusal : public std::runtime_error {
public:
    explicit DocumentRefusal(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// The operations a concrete document overrides, and the window's own hooks.
class DocumentHooks {
public:
    virtual ~DocumentHooks() = default;
    virtual DocumentNames documentNames() const = 0;
    virtual void NewDocument() = 0;
    virtual void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void SaveDocument(int flag, QString& errorText) = 0;
    virtual void DeleteDocument(const QString& orderNo, int flag) = 0;
    virtual void ReloadDocument() = 0;
    virtual void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void ReverseDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void UnauditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) = 0;
    virtual void SetEditMode(int mode) = 0;
    // After every opening of the master, once the lines were read again and
    // the actions and stamps follow the stored state: what a descendant adds.
    virtual void dtsMainAfterOpen() {}
    // One line of the current operator's user log.
    virtual void WriteDocumentLog(const QString& content) = 0;
};

class DocumentController : public QObject {
    Q_OBJECT
public:
    explicit DocumentController(DocumentHooks& hooks, QObject* parent = nullptr);
    ~DocumentController() override;

    // ---- Fields of the document --------------------------------------------------
    QString BillName;        // JBBill.BillName of its numbers
    QString MainSql;         // master SELECT (no WHERE of its own)
    QString DetailSql;       // line SELECT
    QString MainKeyField;    // key column of the master SELECT
    QString DetailKeyField;  // key column of the line SELECT; the blank-line test of printing
    QString CurrentOrderNo;  // the document shown or reopened
    QStringList SumFields;   // grid footer: item 0 shows "合计", the others are summed; empty: no footer
    QString GoodsFilter;     // extra condition of goods lookups on the lines
    int EditMode = BrowseMode;

    // Set by documents for the shared frames.
    QString LineKeyField = QStringLiteral("GoodsNo");   // a line without it is blank (save)
    QString LineKeyCaption = QStringLiteral("商品");     // what the key names, for messages
    QStringList LineDefaultFields;   // columns a new blank line fills by itself
    // Master columns the save fills with the sum of a line column.
    std::vector<std::pair<QString, QString>> TotalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")}};
    DocumentCopyColumns CopyColumns;

    db::DataSet* const dtsMain;
    db::DataSet* const dtsDetail;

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

    // ---- Frames the documents' hooks follow ------------------------------------------------
    // The standard save: blank lines dropped (lines with typed content but no
    // key refused), totals, validation, INSERT texts, the number in mode 1,
    // then one transaction: mode 2 deletes the stored rows first, the rows are
    // inserted, additions(number) runs, commit, browse mode.
    void RunSaveFrame(QString& errorText, const std::function<void(const QString& orderNo)>& additions = {});
    // Refusals, then one transaction: postings(), MarkAudited.
    void RunAuditFrame(QString& errorText, const std::function<void(const QString& orderNo)>& postings = {});
    // Refusals (a stored CheckFlag other than 1, then refusal(number) when it
    // returns a text), then one transaction: undo(), MarkUnaudited.
    void RunUnauditFrame(QString& errorText, const std::function<QString(const QString& orderNo)>& refusal = {},
                         const std::function<void(const QString& orderNo)>& undo = {});
    // Refusals (stored HasRed 1; within the transaction also CheckFlag not 1
    // or RedFlag 1), then one transaction: the red copy, postings(redNo),
    // MarkHasRed; the window then shows the red copy.
    void RunReverseFrame(QString& errorText,
                         const std::function<void(const QString& orderNo, const QString& redNo)>& postings = {});
    // Writes the red copy of the shown document in the caller's transaction
    // (in-memory copies of the master and the lines with a key) and returns
    // its number; a number that cannot be taken raises "取单号失败！".
    QString WriteRedCopy(const QString& reversedNo);

    // Deletes the stored rows. An audited document is refused, except the
    // follow-ups a purchase or sales order deletes on its un-audit.
    void DeleteOrderRows(const QString& mainTable, const QString& detailTable, const QString& keyField,
                         const QString& orderNo);

    // Runs body in one transaction on the shared connection; rolls back and
    // rethrows on any exception.
    static void inTransaction(const std::function<void()>& body);

    // A line with typed content but no key, as its refusal text (empty when none).
    QString typedLineWithoutKey();
    QString auditLineFilter();

signals:
    void linesReopened();      // the lines were read again: the views rebuild their columns
    void actionsChanged();
    void stampsChanged();

private:
    static int index(DocumentAction a) { return static_cast<int>(a); }
    void afterMasterOpen();
    void openMaster(const QString& sql, const QString& orderNo);
    void applyStoredState();
    bool runStatusAction(const QString& word, const std::function<void(QString&)>& hook, bool checkStampOnSuccess);
    void openByNavigation(const QString& number);
    QString navigationValue(const QString& sql, const QString& current);
    void writeLog(const QString& content, bool doubleQuotes);
    void refuse(QString& errorText, const QString& text);

    DocumentHooks& hooks_;
    std::array<bool, static_cast<int>(DocumentAction::Count)> enabled_{};
    std::array<int, static_cast<int>(DocumentAction::Count)> tags_{};
    Stamps stamps_;
};

} // namespace framework
