#pragma once
// TfrmRoot: the base of every window. It checks the operator's rights when it
// is shown, runs the window's init hook, writes the entry and leave lines of
// the user log, lays out grid columns from the column metadata (XTSqlField)
// and saves them back, and gives every window the same keys (Enter, Esc, Up,
// Down). How a form is shown is its host's business (platform/ui/FormHost.h):
// TfrmRootMDI lives in a sub-window of the main window, TfrmRootDialog runs
// modally.
//
// A descendant calls the base constructor with its form name (frmXxx), then
// sets DataNo, DetailDataNo and its tables, and overrides the virtual hooks
// below, keeping their names.

#include "common/FilterWhere.h"
#include "forms/FormRequest.h"
#include "platform/ui/FormMessages.h"

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QPushButton;
class QMenu;

namespace db {
class Connection;
class DataSet;
}
namespace print { class ReportVariables; }
namespace ui {
class DataGrid;
class FormKeys;
}

namespace forms {

class TfrmRoot : public QWidget, public ui::FormMessageHandler {
    Q_OBJECT
public:
    // formName becomes the object name, ModuleNo and DataNo.
    explicit TfrmRoot(const QString& formName, QWidget* parent = nullptr);
    ~TfrmRoot() override;

    // ---- Fields -----------------------------------------------------------------
    QString ModuleNo;        // the form's name: module key of rights, print templates, filter fields
    QString ModuleCaption;   // display name written to the user log
    QString DataNo;          // key of the form's SQL template and columns
    QString DetailDataNo;    // key of the detail template (documents, pickers)
    QString MainTable;       // table of the template
    QString DetailTable;     // line table of a document
    bool NoRight = false;    // set by CheckRights when the operator may not open the form
    // Set by a descendant's constructor. A window that runs before an operator
    // is logged in, or the main window itself, writes no entry or leave line
    // and skips the rights check; the operator login skips the rights check.
    bool WritesEntryAndLeave = true;
    bool ChecksRights = true;

    // ---- Actions (object names as the fields) --------------------------------------
    QAction* bAdd;
    QAction* bEdit;
    QAction* bDeleteLine;
    QAction* bDeleteOrder;
    QAction* bSave;
    QAction* bCancel;
    QAction* bPrint;
    QAction* bExport;
    QAction* bExcel;
    QAction* bRed;
    QAction* bCheck;
    QAction* bQuit;
    QAction* bQuery;
    QAction* bCopy;
    QAction* bOtherA;
    QAction* bOtherB;
    QAction* bOtherC;
    QAction* bOtherD;
    QAction* bFirOrder;
    QAction* bLastOrder;
    QAction* bPreOrder;
    QAction* bNextOrder;
    QAction* bUnCheck;
    // The eight actions the rights check switches, in its order.
    QList<QAction*> rightsActions() const;

    QMenu* suiDetailMenu;
    QMenu* suiPrintMenu;
    db::DataSet* dtsQuery;   // rows of the advanced filter
    db::DataSet* frDBDataSet1 = nullptr;  // the rows the window's reports print; set by descendants

    // The tag of an action keeps the result of the rights check: 1 allowed, 0 not.
    static int actionTag(const QAction* action);
    static void setActionTag(QAction* action, int tag);

    // ---- Virtual hooks, in slot order ------------------------------------------------
    // Colours the fixed area and the titles of the form's grids.
    virtual void PaintGrids();
    // Replaces the grid's columns by the column rows of dataNo; without rows
    // the grid keeps its columns.
    virtual void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo);
    virtual void BuildPrintMenu();
    // The operator ("操作员") and each field of ReportDocument()'s header,
    // by its caption without blanks.
    virtual void SetReportVariables(print::ReportVariables& variables);
    // What the window's default print layout shows besides its rows: header
    // fields (caption and value), the row columns printed (empty: every
    // visible one) and the column whose total is written in capitals. A list
    // has none; a document its header, a clerk's columns and its amount.
    struct ReportDocument {
        std::vector<std::pair<QString, QString>> header;
        QStringList lineFields;
        QString capitalsOf;
    };
    virtual ReportDocument ReportDocumentParts() const;
    virtual bool CanPrint();
    virtual void PrintMenuClick(QAction* sender);
    // Asks for a filter in the advanced filter dialog; nothing when cancelled.
    std::optional<common::FilterWhere> AskFilterCondition();
    // The columns the form hides from the operator (costs shown masked), by
    // field name and title: the advanced filter does not offer them. By
    // default those its grids show masked now.
    struct MaskedColumns {
        QStringList fields, titles;
    };
    virtual MaskedColumns maskedColumns() const;
    // The per-form rights check, run when the form is shown.
    virtual void CheckRights();
    // Opens the form's data; runs after the rights check.
    virtual void InitForm();

    // ---- Services ------------------------------------------------------------------------
    // One XTUserLog row (user name, server time, computer, content); a
    // failure is shown and does not stop the caller.
    void WriteUserLog(const QString& userName, const QString& content);
    // Stores the grid's column order and widths as the column rows of dataNo
    // (administrators only).
    void SaveGridLayout(ui::DataGrid* grid, const QString& dataNo);
    // A read-only copy of the column rows of dataNo, taken into a temporary
    // table of the connection, so it stays readable while the rows change.
    void OpenFieldRows(const QString& dataNo, db::DataSet& dataSet);
    // Empties the form's input controls.
    void ClearInputs();
    // Input methods cannot be named under Qt: the call is kept for the
    // callers and does nothing.
    void ApplyImeName(const QString& name);
    // Shows row numbers in the grid's indicator column titled "序号".
    void DrawRowNumber(ui::DataGrid* grid);

    // Closes the form through its host.
    void Close();
    // Closes the form once the event in hand (its show) has finished; once.
    void CloseAfterShow();

    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

    ui::FormKeys* keys() const { return keys_; }

    // What the window was opened with (the registry's create call sets it
    // before the window is shown). The window keeps it for its life; a value
    // that holds for less says so where it is read (takeDrillCondition).
    const FormRequest& request() const { return request_; }
    void setRequest(FormRequest request);
    // The drill-down a report's first 查询 runs on: the request's condition
    // and its text the first time, nothing after (a later 查询 builds its own).
    struct DrillDown {
        QString condition;
        QString text;
    };
    std::optional<DrillDown> takeDrillCondition();
    // The connection the window and its data sets work on: the request's, or
    // the account's shared connection.
    db::Connection& connection() const;
    // Hands a window made without a request (an editor or picker its opener
    // shows itself) the connection it works on: its opener's. The request
    // keeps everything else it holds.
    void WorkOn(db::Connection& connection);

protected:
    // The show and close sequences (entry and leave lines of the user log).
    virtual void FormShow();
    virtual void FormClose();
    // Asked before the form closes; false keeps it open.
    virtual bool FormCloseQuery();
    bool isLoggedForm() const;
    // A push button of the form with its object name and caption (UTF-8).
    QPushButton* makeButton(const char* objectName, const char* caption);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption = {});

    ui::FormKeys* keys_;
    FormRequest request_;
    bool drillConditionTaken_ = false;
    bool shown_ = false;
    bool closeRequested_ = false;
};

} // namespace forms
