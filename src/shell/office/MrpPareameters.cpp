/*
 * Builds a settings dialog from a table of columns and runs it over a batch-locked dataset. The
 * constructor turns the table into bound check boxes, and showing the form attaches the connection
 * and reads the row through them. Clicks change the dataset alone until the save button posts and
 * sends the batch, reloads the production options and updates module visibility from the same row.
 * The hasRow_ flag set on showing decides whether the boxes can be used and whether saving writes.
 */
#include "shell/office/MrpPareameters.h"

#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace office {

// Rows of one group must stand next to each other, since the dialog starts a new group box
// whenever the group text changes; a row placed apart would open a second box with the same title.
const std::vector<ProductionSwitch>& productionSwitches()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<ProductionSwitch> switches{
        {"RefSaleOrder", "已审核销售订单", "MRP参考单据"},
        {"RefPlanOrder", "已审核主生产计划单", "MRP参考单据"},
        {"ChkCurrStock", "考虑当前库存量", "MRP/MPS考虑因数"},
        {"ChkSafeStock", "考虑安全库存", "MRP/MPS考虑因数"},
        {"ChkBuyOrder", "考虑已审核的采购订单", "MRP/MPS考虑因数"},
        {"ChkSaleORder", "考虑已审核的销售订单", "MRP/MPS考虑因数"},
        {"ChkWWOrder", "考虑已审核的委外订单", "MRP/MPS考虑因数"},
        {"ChkSCOrder", "考虑已审核的生产订单", "MRP/MPS考虑因数"},
        {"ChkOtherInOut", "考虑其它预计入库和预计出库", "MRP/MPS考虑因数"},
        {"ChkLoseRate", "考虑损耗率", "MRP/MPS考虑因数"},
        {"ChkXSCheck", "考虑未审核的销售出库单", "MRP/MPS考虑因数"},
        {"ChkJHCheck", "考虑未审核的采购入库单", "MRP/MPS考虑因数"},
        {"ChkWWMaterial", "委外订单物料需求", "MRP/MPS考虑因数"},
        {"ChkWWCheck", "考虑未审核的委外入库单", "MRP/MPS考虑因数"},
        {"ChkSCCheck", "考虑未审核的生产入库单", "MRP/MPS考虑因数"},
        {"PGOverScQty", "派工数可大于生产订单数", "车间管理参数"},
        {"PGOverRecQty", "派工数可大于工序接受数", "车间管理参数"},
        {"HBOverRecQty", "汇报数可大于工序接受数", "车间管理参数"},
        {"HBOverPGQty", "汇报数可大于派工数", "车间管理参数"},
        {"NoSCMove", "省略工序移交单", "车间管理参数"},
        {"WGCreateInStore", "完工交料审核自动生成入库单", "车间管理参数"},
        {"PGCreateHB", "派工单审核自动生成工序汇报单", "车间管理参数"},
        {"HBCreateYJ", "工序汇报单审核后自动生成工序移交单", "车间管理参数"},
        {"YJCreatePG", "工序移交单审核自动生成派工单", "车间管理参数"},
        {"BGInStore", "报工交料后才可生产入库", "生产管理参数"},
        {"OverSCOrderQty", "允许超生产订单入库", "生产管理参数"},
        {"OverTakeQty", "允许超额领料", "生产管理参数"},
        {"HGInStore", "按工序汇报合格数入库", "生产管理参数"},
        {"ZJHGInStore", "按生产质检质合格数入库", "生产管理参数"},
    };
    return switches;
}

TfrmMrpPareameters::TfrmMrpPareameters(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmMrpPareameters"), parent)
{
    setWindowTitle(QStringLiteral("生产参数设置"));
    // Created without a connection, which FormShow supplies; the boxes can be bound to their
    // fields before any data is open.
    dtsMrpSys = new db::DataSet(nullptr, this);
    dtsMrpSys->setObjectName(QStringLiteral("dtsMrpSys"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    QGroupBox* group = nullptr;
    QVBoxLayout* groupLayout = nullptr;
    QVBoxLayout* column = nullptr;
    for (const ProductionSwitch& s : productionSwitches()) {
        const QString title = QString::fromUtf8(s.group);
        if (!group || group->title() != title) {
            // The MRP groups share the left column, the shop-floor and
            // production groups the right one.
            const bool mrp = title.startsWith(QStringLiteral("MRP"));
            // With the present table this starts two columns: the first MRP group finds no column,
            // the second stays in it, the first non-MRP group follows an MRP one and starts the
            // right column, and the last group joins that. An MRP group listed after a non-MRP one
            // would stay on the right.
            if (!column || (!mrp && group->title().startsWith(QStringLiteral("MRP")))) {
                column = new QVBoxLayout;
                columns->addLayout(column, 1);
            }
            group = new QGroupBox(title, this);
            groupLayout = new QVBoxLayout(group);
            column->addWidget(group);
        }
        auto* box = new ui::DBCheckBox(QString::fromUtf8(s.caption), group);
        box->setObjectName(QStringLiteral("suiDB") + QString::fromLatin1(s.column));
        box->setDataField(dtsMrpSys, QString::fromLatin1(s.column));
        groupLayout->addWidget(box);
        boxes.push_back(box);
    }
    // The stretch at the foot takes up spare height, so the shorter column keeps its groups at the
    // top.
    for (int i = 0; i < columns->count(); ++i)
        if (auto* c = qobject_cast<QVBoxLayout*>(columns->itemAt(i)->layout()))
            c->addStretch(1);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    suidbSave = new QPushButton(QStringLiteral("确  定"), this);
    suidbSave->setObjectName(QStringLiteral("suidbSave"));
    suidbCancel = new QPushButton(QStringLiteral("取 消"), this);
    suidbCancel->setObjectName(QStringLiteral("suidbCancel"));
    buttons->addStretch(1);
    buttons->addWidget(suidbSave);
    buttons->addWidget(suidbCancel);
    layout->addLayout(buttons);
    connect(suidbSave, &QPushButton::clicked, this, [this] { suidbSaveClick(); });
    connect(suidbCancel, &QPushButton::clicked, this, [this] { Close(); });
    // Must follow the loop that fills boxes, because box() searches it. The signal is clicked, not
    // toggled, so a state set by code through setChecked doesn't start the exclusion rule.
    for (const char* column : {"BGInStore", "HGInStore", "ZJHGInStore"}) {
        ui::DBCheckBox* sender = box(QString::fromLatin1(column));
        connect(sender, &QCheckBox::clicked, this, [this, sender] { suiDBBGInStoreClick(sender); });
    }
}

// A linear search that ignores case, so "ChkSaleOrder" also finds the table's "ChkSaleORder".
ui::DBCheckBox* TfrmMrpPareameters::box(const QString& column) const
{
    for (ui::DBCheckBox* b : boxes)
        if (b->dataField().compare(column, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

void TfrmMrpPareameters::FormShow()
{
    TfrmRootDialog::FormShow();
    // Closing first makes each showing read the row afresh and drops what an earlier showing left
    // open.
    dtsMrpSys->close();
    dtsMrpSys->setConnection(&connection());
    // Batch mode holds posted edits in the dataset until updateBatch, so cancelling can leave the
    // table untouched.
    dtsMrpSys->setLockType(db::LockType::BatchOptimistic);
    dtsMrpSys->setCommandText(QStringLiteral("Select* From SCMrpSys"));
    dtsMrpSys->open();
    // The dialog edits the row the account holds; it never makes one.
    hasRow_ = !dtsMrpSys->isEmpty();
    for (ui::DBCheckBox* b : boxes)
        b->setEnabled(hasRow_);
}

// ZJHGInStore excludes both HGInStore and BGInStore, while those two may be on together. With both
// on, ticking ZJHGInStore clears both; ticking BGInStore afterwards clears ZJHGInStore and leaves
// HGInStore off. Unticking changes no other box.
void TfrmMrpPareameters::suiDBBGInStoreClick(ui::DBCheckBox* sender)
{
    if (!sender->isChecked())
        return;
    const auto untick = [this](const char* column) {
        // click() emits clicked as a user's click does, which setChecked would not. For these
        // boxes it re-enters this handler, which returns at once because the box is now unticked.
        // The column must be in the table, as the result of box() is used directly.
        if (ui::DBCheckBox* b = box(QString::fromLatin1(column)); b->isChecked())
            b->click();
    };
    const QString column = sender->dataField();
    if (column == QStringLiteral("ZJHGInStore")) {
        untick("HGInStore");
        untick("BGInStore");
    } else {
        untick("ZJHGInStore");
    }
}

void TfrmMrpPareameters::suidbSaveClick()
{
    if (!hasRow_) {
        Close();
        return;
    }
    // A pending edit has to be posted before the batch is sent, or it would not be part of it.
    if (dtsMrpSys->state() != db::DataSetState::Browse)
        dtsMrpSys->post();
    dtsMrpSys->updateBatch();
    // Comes after the write so that the options are loaded from the new values. An exception in an
    // earlier step skips the later ones, Close() included, and the dialog stays open.
    common::LoadProductionSettings(connection());
    ApplyHandoverModules();
    Close();
}

// Needs the dataset open on its row, which the hasRow_ test in suidbSaveClick ensures. NoSCMove
// ticked sets IsNotVisable to 1 for both modules, and unticked sets it back to 0.
void TfrmMrpPareameters::ApplyHandoverModules()
{
    const bool skip = dtsMrpSys->fieldByName(QStringLiteral("NoSCMove")).asBoolean();
    connection().execute(skip ? QStringLiteral("Update  XTModule Set IsNotVisable=1 Where ModuleNo='frmSCMove' Or  ModuleNo='frmQrySCMoveTotal'")
                              : QStringLiteral("Update  XTModule Set IsNotVisable=0 Where ModuleNo='frmSCMove' Or  ModuleNo='frmQrySCMoveTotal'"));
}

} // namespace office
