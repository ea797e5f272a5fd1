#pragma once
// TfrmTypeBase: the modal dialog of a category table shown as a tree, to add,
// rename, delete and export its nodes. Opened by another window it is also a
// category picker: a double click on a node returns it (PickedNo,
// PickedAutoCode, PickedName, read by the opener once the dialog closed).
// Opened from the main window it only maintains the table.
//
// A dialog is made from a CategorySetup (forms/BaseSetups.h): its name and
// caption, the table with its id and name columns, the top node's caption and
// its node editor (TfrmTypeEdit, owned by the dialog).
//
// Opened by the main window (the window holding the MDI area) the dialog only
// maintains the table: a double click picks nothing.

#include "forms/BaseSetups.h"
#include "forms/RootDialog.h"

#include <QString>

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace forms {

class TfrmTypeEdit;

class TfrmTypeBase : public TfrmRootDialog {
    Q_OBJECT
public:
    // The opener owns the dialog and releases it.
    TfrmTypeBase(const CategorySetup& setup, QWidget* owner);
    TfrmTypeBase(const QString& formName, QWidget* owner);
    ~TfrmTypeBase() override;

    // ---- Set by the descendant ------------------------------------------------------
    QString TypeTable;
    QString TypeParentField = QStringLiteral("ParentNo");
    QString TypeIdField;
    QString TypeNameField;
    QString TypeTreeCaption;
    TfrmTypeEdit* EditForm = nullptr;

    // ---- Result of a pick --------------------------------------------------------------
    QString PickedNo;
    QString PickedAutoCode;
    QString PickedName;

    // ---- Design -------------------------------------------------------------------------
    QTreeWidget* suitreeBase;
    QToolButton* btnAdd;       // 新 增 (bAdd)
    QToolButton* btnEdit;      // 修 改 (bEdit)
    QToolButton* btnDelete;    // 删 除 (bDeleteOrder)
    QToolButton* btnExport;    // 导 出 (bExport)
    QToolButton* btnQuit;      // 退 出 (bQuit)

    void InitForm() override;
    // Fills the tree when the dialog opens: one pass over the rows by AutoCode.
    virtual void BuildTypeTree();
    void AddTypeNodes(QTreeWidgetItem* parentNode, const QString& parentNo);

    // ---- Handlers -------------------------------------------------------------------------
    void bAddClick();
    void bEditClick();
    void bDeleteOrderClick();
    void bExportClick();
    void TreeDblClick(QTreeWidgetItem* node);

protected:
    void FormShow() override;

private:
    // The node editor set up on the dialog's table and connection, opening dialogSql.
    void prepareEditor(const QString& dialogSql);
    QTreeWidgetItem* selectedNode() const;
    bool isTop(const QTreeWidgetItem* node) const;
};

} // namespace forms
