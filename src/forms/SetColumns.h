#pragma once
// "设置列": the client captions, widths and visibility of the grid columns of
// each template (XTSqlField's CClientName, ClientWidth, ClientVisibleFlag),
// changed per template or put back to the template author's defaults. The
// tree lists the templates marked for client settings under their groups.
//
// Opened from a window with its template (GivenDataNo set) the template is
// found and loaded at once, and saving closes the dialog with Saved set.
// Opened from the main menu any template can be chosen and saving keeps the
// dialog open.

#include "forms/RootDialog.h"

#include <QString>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace forms {

class TfrmSetColumns : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSetColumns(QWidget* parent = nullptr);
    ~TfrmSetColumns() override;

    // ---- Fields -------------------------------------------------------------------
    QString GivenDataNo;   // set by the opener before showing; empty from the menu
    bool Changed = false;  // a client column was touched since the last load or save
    bool Saved = false;    // saved while GivenDataNo was set

    // ---- Node data of the tree (item data roles) ---------------------------------
    static constexpr int DataTypeRole = Qt::UserRole;
    static constexpr int DataNoRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;

    // ---- Controls -------------------------------------------------------------------
    QTreeWidget* tvModules;     // top node "系统模块"
    ui::DataGrid* grdColumns;
    db::DataSet* dtsColumns;    // the editable column rows of one template
    QLineEdit* edtModuleName;   // 模块名：
    QLineEdit* edtDataNo;       // hidden: a DataNo to find
    QPushButton* btnFind;       // 查找
    QPushButton* btnSave;       // 保   存
    QPushButton* btnCancel;     // 取  消
    QPushButton* btnDefault;    // 恢复默认值

    // ---- Handlers ---------------------------------------------------------------------
    void TreeNodeClick(QTreeWidgetItem* node);
    void LoadColumns(const QString& dataNo);
    void btnSaveClick();
    void btnCancelClick();
    void btnDefaultClick();
    void btnFindClick();

protected:
    void InitForm() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree(QTreeWidgetItem* parent, const QString& dataType, QStringList& path);
    bool isLeaf(const QTreeWidgetItem* node) const;
};

} // namespace forms
