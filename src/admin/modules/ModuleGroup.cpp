/*
 * Sets up the tree dialog for module groups and the small editor it opens for one group. The
 * dialog names the table and columns its base class works with, and rebuilds its tree by
 * descending from parent number "0". The editor binds number and name, and locks the number once a
 * record is loaded.
 */
#include "admin/modules/ModuleGroup.h"

#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QTreeWidget>

namespace modules {

TfrmMouleGroupEdit::TfrmMouleGroupEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmMouleGroupEdit"), owner)
{
    setWindowTitle(QStringLiteral("模块组编辑"));
    BindFields(QStringLiteral("GroupNo"), QStringLiteral("GropName"));
}

void TfrmMouleGroupEdit::InitForm()
{
    TfrmTypeEdit::InitForm();
    // An empty dtsDialog means a group being added, so its number can still be typed. This runs
    // after the base InitForm, so the lock is set last.
    edtCode->setReadOnly(!dtsDialog->isEmpty());
}

TfrmModuleGroup::TfrmModuleGroup(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmModuleGroup"), owner)
{
    setWindowTitle(QStringLiteral("模块组"));
    TypeTable = QStringLiteral("XTModuleGroup");
    TypeParentField = QStringLiteral("ParentNo");
    TypeIdField = QStringLiteral("GroupNo");
    TypeNameField = QStringLiteral("GropName");
    TypeTreeCaption = QStringLiteral("模块组");
    ChecksRights = false;
    EditForm = new TfrmMouleGroupEdit(this);
}

void TfrmModuleGroup::BuildTypeTree()
{
    QTreeWidgetItem* top = forms::topNode(suitreeBase, TypeTreeCaption);
    // takeChildren only detaches the old nodes, so they are deleted here; without this a rebuild
    // would list each group twice.
    qDeleteAll(top->takeChildren());
    AddTypeNodes(top, QStringLiteral("0"));
}

} // namespace modules
