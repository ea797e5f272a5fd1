/*
 * Drives a tree of category rows through a separate node editor. Loading fills the tree from the
 * table named by the Type* fields, so these must be set before InitForm runs. Adding and editing
 * go through prepareEditor, show EditForm modally and then read its Saved* values to change the
 * tree in place, without a reload. Deleting runs its own SQL first and removes the node
 * afterwards. Picks, edits and deletes all work from the node data stored on the tree items.
 */
#include "forms/TypeBase.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/SingleValues.h"
#include "common/SpreadsheetExport.h"
#include "forms/CategoryTree.h"
#include "forms/TypeEdit.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"

#include <QHBoxLayout>
#include <QMdiArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace forms {

namespace {

// The caption is set on the action and the button takes its text from there. An action named bAdd
// gives a button named btnAdd: the leading letter is dropped and "btn" put in front.
QToolButton* actionButton(QWidget* parent, QAction* action, const QString& caption)
{
    action->setText(caption);
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(1));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return button;
}

void tell(const QString& text)
{
    ui::dialogs().message({QStringLiteral("提示"), text, ui::MessageIcon::Information, ui::MessageButtons::Ok,
                           ui::Answer::Ok});
}

// The main window: the window holding the MDI area.
bool isMainWindow(const QWidget* widget)
{
    // False for a null widget or when there is no MDI area, in which case a double click still
    // picks.
    const QMdiArea* area = ui::mdiArea();
    return widget && area && widget == area->window();
}

} // namespace

// The delegated constructor builds the controls but leaves EditForm null. A descendant that uses
// the other constructor has to fill the Type* fields and EditForm itself; until then adding and
// editing do nothing.
TfrmTypeBase::TfrmTypeBase(const CategorySetup& setup, QWidget* owner)
    : TfrmTypeBase(QString::fromUtf8(setup.dialogName), owner)
{
    setWindowTitle(QString::fromUtf8(setup.dialogCaption));
    TypeTable = QString::fromUtf8(setup.table);
    TypeIdField = QString::fromUtf8(setup.idField);
    TypeNameField = QString::fromUtf8(setup.nameField);
    TypeTreeCaption = QString::fromUtf8(setup.rootCaption);
    EditForm = new TfrmTypeEdit(setup, this);
}

TfrmTypeBase::TfrmTypeBase(const QString& formName, QWidget* owner) : TfrmRootDialog(formName, nullptr)
{
    // TreeDblClick reads this owner back through ui::ownerOf to decide whether the dialog is a
    // picker.
    ui::setOwner(this, owner);
    suitreeBase = new QTreeWidget(this);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    suitreeBase->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btnAdd = actionButton(this, bAdd, QStringLiteral("新 增"));
    btnEdit = actionButton(this, bEdit, QStringLiteral("修 改"));
    btnDelete = actionButton(this, bDeleteOrder, QStringLiteral("删 除"));
    btnExport = actionButton(this, bExport, QStringLiteral("导 出"));
    btnQuit = actionButton(this, bQuit, QStringLiteral("退 出"));
    auto* buttons = new QVBoxLayout;
    for (QToolButton* b : {btnAdd, btnEdit, btnDelete, btnExport, btnQuit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(suitreeBase, 1);
    layout->addLayout(buttons);

    resize(380, 420);

    // The handlers hang on the actions, not on the buttons, so any other trigger of the same
    // action runs them too.
    connect(bAdd, &QAction::triggered, this, &TfrmTypeBase::bAddClick);
    connect(bEdit, &QAction::triggered, this, &TfrmTypeBase::bEditClick);
    connect(bDeleteOrder, &QAction::triggered, this, &TfrmTypeBase::bDeleteOrderClick);
    connect(bExport, &QAction::triggered, this, &TfrmTypeBase::bExportClick);
    connect(bQuit, &QAction::triggered, this, &TfrmRoot::Close);
    connect(suitreeBase, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { TreeDblClick(node); });
}

TfrmTypeBase::~TfrmTypeBase()
{
    delete EditForm;
}

void TfrmTypeBase::InitForm()
{
    TfrmRootDialog::InitForm();
    BuildTypeTree();
    // Cleared on opening, so an opener that finds PickedNo empty knows that nothing was picked.
    PickedNo.clear();
    PickedAutoCode.clear();
    PickedName.clear();
}

void TfrmTypeBase::FormShow()
{
    TfrmRootDialog::FormShow();
    suitreeBase->setFocus();
    // With the top node current, bAddClick has a parent to work on right away. A selection that
    // already exists is kept.
    if (!suitreeBase->currentItem())
        suitreeBase->setCurrentItem(topNode(suitreeBase, TypeTreeCaption));
}

void TfrmTypeBase::BuildTypeTree()
{
    BuildCategoryTree(topNode(suitreeBase, TypeTreeCaption), {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()});
}

void TfrmTypeBase::AddTypeNodes(QTreeWidgetItem* parentNode, const QString& parentNo)
{
    AddCategoryNodes(parentNode, {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()}, parentNo);
}

QTreeWidgetItem* TfrmTypeBase::selectedNode() const
{
    return suitreeBase->currentItem();
}

// A null node gives false, so callers test for null separately.
bool TfrmTypeBase::isTop(const QTreeWidgetItem* node) const
{
    return node && !node->parent();
}

// ---- Picking ----------------------------------------------------------------------------

void TfrmTypeBase::TreeDblClick(QTreeWidgetItem* node)
{
    if (!node || isTop(node) || isMainWindow(ui::ownerOf(this)))
        return;
    const TNodeData data = nodeData(node);
    PickedNo = data.id;
    PickedAutoCode = data.AutoCode;
    PickedName = data.name.trimmed();
    // The result is set before Close so that it is in place when the dialog ends. A dialog that is
    // not visible records the pick without closing.
    setModalResult(1);
    if (isVisible())
        Close();
}

// ---- Maintenance ----------------------------------------------------------------------------

void TfrmTypeBase::prepareEditor(const QString& dialogSql)
{
    // ParentNo and ParentAutoCode are not touched here: the editor writes them for new rows, and
    // bAddClick sets them afterwards.
    EditForm->setRequest(FormRequest{.connection = &connection()});   // the node editor works where the dialog does
    EditForm->DialogSql = dialogSql;
    EditForm->TypeTable = TypeTable;
    EditForm->TypeIdField = TypeIdField;
    EditForm->TypeParentField = TypeParentField;
}

void TfrmTypeBase::bAddClick()
{
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    QTreeWidgetItem* node = selectedNode();
    if (!node || !EditForm)
        return;
    // The condition 1=2 matches no row, so the editor gets the table's columns with an empty
    // result and its save becomes an insert.
    prepareEditor(QStringLiteral("Select* From ") + TypeTable + QStringLiteral(" where 1=2"));
    if (isTop(node)) {
        EditForm->ParentNo = QStringLiteral("0");
        EditForm->ParentAutoCode.clear();
    } else {
        const QString id = nodeData(node).id;
        EditForm->ParentNo = id;
        // The parent's path is looked up in the table, not taken from the node, so the new path
        // builds on what the parent row holds now.
        EditForm->ParentAutoCode = common::LookupValue(connection(), TypeTable, TypeIdField, QStringLiteral("AutoCode"), id).trimmed();
    }
    EditForm->ShowModal();
    // An empty SavedName means that the editor was closed without a save.
    if (EditForm->SavedName.isEmpty())
        return;
    // The editor tells which node it saved, so the new node stands for that row
    // even when another client added one meanwhile.
    auto* child = new QTreeWidgetItem(node, {EditForm->SavedName});
    setNodeData(child, {EditForm->ParentNo, EditForm->SavedId, EditForm->SavedName, EditForm->SavedAutoCode});
    node->setExpanded(true);
}

void TfrmTypeBase::bEditClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || isTop(node) || !EditForm)
        return;
    prepareEditor(QStringLiteral("Select* From ") + TypeTable + QStringLiteral(" where ") + TypeIdField
                  + QLatin1Char('=') + db::quoted(nodeData(node).id));
    EditForm->ShowModal();
    if (EditForm->SavedName.isEmpty())
        return;
    // The visible text and the stored name change together, because a pick returns the stored one.
    // The id and AutoCode stay, since editing a row does not rewrite them.
    node->setText(0, EditForm->SavedName);
    TNodeData data = nodeData(node);
    data.name = EditForm->SavedName;
    setNodeData(node, data);
}

void TfrmTypeBase::bDeleteOrderClick()
{
    QTreeWidgetItem* node = selectedNode();
    if (!node || isTop(node))
        return;
    if (node->childCount() > 0) {
        tell(QStringLiteral("该结点包含下级子结点,不能删除！ "));
        return;
    }
    // No is the default answer, so a careless Enter deletes nothing.
    if (ui::ask(QStringLiteral("确认"), QStringLiteral("确实要删除该节点吗？"), ui::MessageIcon::Question,
                ui::MessageButtons::YesNo, ui::Answer::No) != ui::Answer::Yes)
        return;
    try {
        db::Parameters params;
        // The id is bound as a parameter. The table and column names are joined into the text
        // because SQL parameters cannot stand for identifiers.
        params.set(QStringLiteral("Id"), nodeData(node).id);
        connection().execute(
            QStringLiteral("Delete From ") + TypeTable + QStringLiteral(" where ") + TypeIdField + QStringLiteral("=:Id"),
            &params);
    } catch (const std::exception&) {
        tell(QStringLiteral("该结点已产生业务关系,不能删除！ "));
        return;
    }
    // Reached after the statement succeeded; a failed delete leaves the node in place. Destroying
    // the item also takes it out of the tree.
    delete node;
}

void TfrmTypeBase::bExportClick()
{
    db::DataSet rows(&connection());
    rows.setLockType(db::LockType::ReadOnly);
    // Exports the whole table, whatever node is selected.
    rows.setCommandText(QStringLiteral("Select * from ") + TypeTable);
    rows.open();
    const QString name = ui::chooseSaveFile(QStringLiteral("导出文件"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (name.isEmpty())
        return;
    common::ExportDataSetToXls(name, true, rows);
}

} // namespace forms
