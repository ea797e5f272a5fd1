#pragma once
// TfrmRootBaseInfo: the list window of one kind of base data or of an
// administrative table. It shows the rows of the template DataNo in a grid
// laid out from the template's column rows, optionally beside a category
// tree, and offers add, edit, view (double click), delete, query, export,
// print and the grid's layout menu. Adding, editing and viewing go through
// the record editor EditForm; the list reloads when the editor reports a save
// (message 2258).
//
// A list is made from a BaseListSetup (forms/BaseSetups.h): caption,
// template, table, condition, category tree, the registered class of its
// editor (created once, owned by the list) and whether it narrows its rows to
// the operator's clients. A descendant passes its setup and overrides what it
// does beyond it.
//
// A list whose deletes touch more than its own table overrides DeleteRecord.

#include "forms/BaseSetups.h"
#include "forms/RootMDI.h"

#include <QString>

class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace forms {

class TfrmRootSet;

class TfrmRootBaseInfo : public TfrmRootMDI {
    Q_OBJECT
public:
    TfrmRootBaseInfo(const BaseListSetup& setup, QWidget* parent = nullptr);
    explicit TfrmRootBaseInfo(const QString& formName, QWidget* parent = nullptr);
    ~TfrmRootBaseInfo() override;

    // ---- Fields ---------------------------------------------------------------------
    QString ListCondition;     // condition for the template's "%s"
    QString KeyField;          // key column; InitForm takes the template's
    QString ListSql;           // the template text of DataNo
    QString TypeTable, TypeIdField, TypeCodeField, TypeNameField, TypeParentField;
    QString TypeTreeCaption;   // the tree's top node ("供应商类别"); with TypeTable the tree is shown
    QString SelectedTypeNo, SelectedTypeName;   // the category node clicked last
    TfrmRootSet* EditForm = nullptr;   // the record editor, released with the list
    ClientFilter AppliesClientFilter = ClientFilter::None;
    QStringList ReportItems;   // main-menu items FormShow copies into "报表" ("-" a separator)

    // ---- Design -----------------------------------------------------------------------
    QToolBar* tlbMain;
    QAction* bReport;          // 报表: hidden drop-down of suipopReport
    QMenu* suipopReport;
    QWidget* pnlLeft;          // hidden unless the list shows a category tree
    QTreeWidget* tvType;
    ui::DataGrid* dbgBaseInfo;
    db::DataSet* dtsBaseData;
    QMenu* popGrid;            // 保存列界面, 修改模块列

    // ---- Hooks ------------------------------------------------------------------------
    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;
    bool CanPrint() override;
    void InitForm() override;

    // ---- Handlers -----------------------------------------------------------------------
    virtual void bAddClick();
    virtual void bEditClick();
    void dbgBaseInfoDblClick();
    virtual void bDeleteOrderClick();
    void bQueryClick();
    void bExcelClick();
    virtual void TypeTreeClick(QTreeWidgetItem* node);
    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

    // ---- Services -------------------------------------------------------------------------
    // A copy of a main-menu item in the menu: caption, name and click.
    void AddPopupItem(QMenu* menu, QAction* item);
    // Copies the ReportItems found in the main menu into "报表" in order and
    // shows the drop-down when at least one was found.
    void AddReportItems();
    void AddTypeNodes(QTreeWidget* tree, QTreeWidgetItem* parentNode, const QString& parentNo);
    void BuildTypeTree(QTreeWidget* tree);
    // Reopens the list on ListSql formatted with the condition.
    void OpenList(const QString& condition);
    // The current row's key as text; empty when there is no row or its key is null.
    QString CurrentKey() const;

protected:
    void FormShow() override;
    // Deletes the record with this key (bound as text); a failure throws.
    virtual void DeleteRecord(const QString& key);
    // Opens the editor on the current row in this mode and comes back to the row.
    void OpenEditor(int mode, const QString& key);
    // Goes to the row with this key; when it is gone, to the last row
    // (lastWhenGone) or nowhere.
    void ReturnToRow(const QString& key, bool lastWhenGone);
};

// The main window's menu item of that name, found in the window holding the
// MDI area; null without a main window or without such an item.
QAction* MainMenuItem(const QString& name);

} // namespace forms
