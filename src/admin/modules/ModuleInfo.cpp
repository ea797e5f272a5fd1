/*
 * Shows the modules of the group clicked in the tree, lets the user reorder them, and sets up a
 * picker over the same tree. A click on a group opens its rows sorted by SerialNo, and that sort
 * is what makes a move visible. A move exchanges two SerialNo values in the table and then reads
 * the list again. List and picker both take their tree settings from useModuleGroupTree and edit
 * through TfrmModuleEdit.
 */
#include "admin/modules/ModuleInfo.h"

#include "admin/modules/ModuleEdit.h"
#include "admin/modules/ModuleGroup.h"
#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"

#include <QAction>
#include <QToolBar>
#include <QTreeWidgetItem>

namespace modules {

TfrmModuleInfo::TfrmModuleInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmModuleInfo"), parent)
{
    setWindowTitle(QStringLiteral("模块"));
    DataNo = QStringLiteral("SQLModule");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("XTModule");
    KeyField = QStringLiteral("ModuleId");
    useModuleGroupTree(*this);
    EditForm = new TfrmModuleEdit(this);

    bUp = tlbMain->addAction(QStringLiteral("向上"));
    bUp->setObjectName(QStringLiteral("bUp"));
    bDown = tlbMain->addAction(QStringLiteral("向下"));
    bDown->setObjectName(QStringLiteral("bDown"));
    connect(bUp, &QAction::triggered, this, [this] { MoveModule(-1); });
    connect(bDown, &QAction::triggered, this, [this] { MoveModule(1); });
}

void TfrmModuleInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The caption node has no parent, and a node may carry no group data; both are left to the
    // base class, so the SerialNo order below is added for real groups only.
    if (!node->parent() || !forms::hasNodeData(node)) {
        TfrmRootBaseInfo::TypeTreeClick(node);
        return;
    }
    const forms::TNodeData data = forms::nodeData(node);
    SelectedTypeNo = data.id;
    SelectedTypeName = data.name;
    OpenList(forms::CategoryCondition(node) + QStringLiteral(" Order By SerialNo"));
}

void TfrmModuleInfo::MoveModule(int direction)
{
    if (!dtsBaseData->isOpen() || dtsBaseData->isEmpty())
        return;
    const QString current = dtsBaseData->fieldByName(QStringLiteral("ModuleId")).asString();
    const std::int64_t currentSerial = dtsBaseData->fieldByName(QStringLiteral("SerialNo")).asInteger();
    // moveBy leaves the cursor on the neighbour, so the current key and serial had to be read
    // before it. A result of 0 means no row was there, and nothing is written.
    if (dtsBaseData->moveBy(direction) == 0)
        return;   // the first row has nothing above it, the last nothing below
    const QString neighbour = dtsBaseData->fieldByName(QStringLiteral("ModuleId")).asString();
    db::Connection& connection = this->connection();
    db::DataSet read(&connection);
    read.setLockType(db::LockType::ReadOnly);
    read.setCommandText(QStringLiteral("Select ModuleID,SerialNo from XTModule Where ModuleId=:ModuleId "));
    read.parameters().set(QStringLiteral("ModuleId"), neighbour);
    read.open();
    const std::int64_t neighbourSerial = read.isEmpty() ? 0 : read.fieldByName(QStringLiteral("SerialNo")).asInteger();

    db::Parameters params;
    // With the current module at 5 and its neighbour at 6, the first update gives the neighbour 5
    // and the second gives the current module 6. Both values were read beforehand, so the first
    // write cannot disturb the second.
    params.set(QStringLiteral("SerialNo"), db::Value(currentSerial));
    params.set(QStringLiteral("ModuleID"), neighbour);
    connection.execute(QStringLiteral("Update XTModule Set SerialNo=:SerialNo Where ModuleID=:ModuleID "), &params);
    params.set(QStringLiteral("SerialNo"), db::Value(neighbourSerial));
    params.set(QStringLiteral("ModuleID"), current);
    connection.execute(QStringLiteral("Update XTModule Set SerialNo=:SerialNo Where ModuleID=:ModuleID "), &params);

    // The requery brings the rows back in their new order; locate then returns to the moved
    // module, so pressing the button again moves the same one further.
    dtsBaseData->requery();
    dtsBaseData->locate(QStringLiteral("ModuleId"), db::Value(current));
}

TfrmSelectModuleInfo::TfrmSelectModuleInfo(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectModuleInfo"), owner)
{
    setWindowTitle(QStringLiteral("选择模块名"));
    DataNo = QStringLiteral("SQLSelectModule");
    EditModuleNo = QStringLiteral("frmModuleInfo");
    KeyField = QStringLiteral("ModuleId");
    CodeField = QStringLiteral("ModuleNo");
    NameField = QStringLiteral("ModuleName");
    useModuleGroupTree(*this);
    EditForm = new TfrmModuleEdit(this);
}

} // namespace modules
