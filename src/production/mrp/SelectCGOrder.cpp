/*
 * Lets the user pick suggestion lines of an MRP run for another document. One window class serves
 * three finders, whose setups give the detail query and the flags that decide which runs are
 * listed. OpenDetailLines loads the lines of the current run, the user ticks them, and PickedLines
 * hands back the same dataset filtered to the ticked ones. SuggestDateFilter has to be set before
 * the lines are opened if it is to narrow what is shown.
 */
#include "production/mrp/SelectCGOrder.h"

#include "common/DataSetRows.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace mrp {

namespace {

// A null finish flag counts as not finished, so a run stays listed until the flag of this kind is
// set. The other two setups work the same way with their own pair of flags.
const framework::FinderSetup CGOrderFinder{.name = "frmSelectCGOrder",
                                           .caption = "选择采购建议单",
                                           .dataNo = "SQLSelectCGOrder",
                                           .detailDataNo = "SQLSelectCGOrderDetail",
                                           .mainCondition = "  isnull(CGFinishFlag,0)=0 and MrpCGCheckFlag=1  "};

// The production suggestions a master plan takes.
const framework::FinderSetup MrpPlanFinder{.name = "frmSelectMRPSCMPlan",
                                           .caption = "选择主生产计划单",
                                           .dataNo = "SQLSelectCGOrder",
                                           .detailDataNo = "SQLSelectSCMrpSC",
                                           .mainCondition = "  isnull(SCFinishFlag,0)=0 and MrpSCCheckFlag=1  "};

// The outsourcing suggestions an outsourcing order takes.
const framework::FinderSetup MrpWWFinder{.name = "frmSelectMRPWWOrder",
                                         .caption = "选择委外计划单",
                                         .dataNo = "SQLSelectCGOrder",
                                         .detailDataNo = "SQLSelectMrpWWOrderDetail",
                                         .mainCondition = "  isnull(WWFinishFlag,0)=0 and MrpWWCheckFlag=1  "};

// PickedLines spells this field name out in its filter, so both have to change together.
const QString Tick = QStringLiteral("btSelect");

} // namespace

TfrmSelectCGOrder::TfrmSelectCGOrder(QWidget* owner) : TfrmSelectCGOrder(owner, CGOrderFinder) {}

TfrmSelectCGOrder::TfrmSelectCGOrder(QWidget* owner, const framework::FinderSetup& setup) : TfrmRootSelectOrder(setup, owner)
{
    suiButton1 = new QPushButton(QStringLiteral("全选"), pnlButtons);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("全清"), pnlButtons);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    // The buttons go in after the layout's first item. With a layout that is not a box they would
    // exist without a place in it.
    if (auto* buttons = qobject_cast<QBoxLayout*>(pnlButtons->layout())) {
        buttons->insertWidget(1, suiButton1);
        buttons->insertWidget(2, suiButton2);
    }
    connect(suiButton1, &QPushButton::clicked, this, &TfrmSelectCGOrder::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmSelectCGOrder::suiButton2Click);
    lblStatus->hide();
    suicmbStatus->hide();
}

void TfrmSelectCGOrder::InitForm()
{
    TfrmRootSelectOrder::InitForm();
    // The user ticks lines in this grid, so it has to accept edits.
    dbgDetail->setReadOnly(false);
}

void TfrmSelectCGOrder::OpenDetailLines()
{
    // Closing comes first so that the former run's lines do not stay when there is nothing to
    // open.
    dtsDetail->close();
    if (!dtsMain->isOpen() || DetailSql.isEmpty())
        return;
    // The Where added below needs a DetailSql that gives the lines the alias a and has no Where of
    // its own.
    dtsDetail->setConnection(&connection());
    dtsDetail->setLockType(db::LockType::BatchOptimistic);
    // The run's number is a bound value (the template checks run without it).
    dtsDetail->setCommandText(DetailSql + QStringLiteral(" Where a.OrderNo=:OrderNo"));
    dtsDetail->parameters().set(QStringLiteral("OrderNo"), dtsMain->isEmpty()
                                                               ? QString()
                                                               : dtsMain->fieldByName(QStringLiteral("OrderNo")).asString());
    dtsDetail->open();
    if (SuggestDateFilter.isValid())
        common::SetDataSetFilter(*dtsDetail, QStringLiteral("Suggestdate=#%1# ").arg(SuggestDateFilter.toString(Qt::ISODate)));
}

db::DataSet* TfrmSelectCGOrder::PickedLines()
{
    if (SelectedOrderNo.isEmpty() || !dtsDetail->isOpen())
        return nullptr;
    // A tick still being edited is posted first, so that the filter sees it.
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
    // This filter is set in place of the one from OpenDetailLines, hence the date condition again.
    // When no line is ticked the caller gets an open dataset without rows, not null.
    QString filter = QStringLiteral("(btSelect=true) and (GoodsNo<>'')");
    if (SuggestDateFilter.isValid())
        filter += QStringLiteral(" and (Suggestdate=#%1#)").arg(SuggestDateFilter.toString(Qt::ISODate));
    common::SetDataSetFilter(*dtsDetail, filter);
    return dtsDetail;
}

void TfrmSelectCGOrder::tickAll(bool on)
{
    if (!dtsDetail->isOpen() || dtsDetail->isEmpty())
        return;
    common::SetBoolAllRows(*dtsDetail, Tick, on);
}

void TfrmSelectCGOrder::suiButton1Click()
{
    tickAll(true);
}

void TfrmSelectCGOrder::suiButton2Click()
{
    tickAll(false);
}

void registerSelectCGOrder()
{
    // Each call builds a new picker and hands it over as a unique_ptr, so whoever asked for it
    // owns it.
    framework::registerFinder(QString::fromUtf8(CGOrderFinder.name),
                              [](QWidget* owner) { return std::make_unique<TfrmSelectCGOrder>(owner); });
    framework::registerFinder(QString::fromUtf8(MrpPlanFinder.name),
                              [](QWidget* owner) { return std::make_unique<TfrmSelectCGOrder>(owner, MrpPlanFinder); });
    framework::registerFinder(QString::fromUtf8(MrpWWFinder.name),
                              [](QWidget* owner) { return std::make_unique<TfrmSelectCGOrder>(owner, MrpWWFinder); });
}

} // namespace mrp
