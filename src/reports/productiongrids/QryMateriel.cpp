/*
 * Narrows a typed goods code or name to one GoodsNo, expands that product's structure in the
 * chosen direction, and shows the result as a grid and a tree built from the same rows. A query
 * settles two values, goodsNo_ and DataNo, and Refresh works from these alone, so it can run again
 * without reading the panel. DataNo does double duty: it is the key of the template and the grid
 * layout, and it records the direction. Refresh runs FillBomExpend first, then opens the template,
 * and builds the tree last.
 */
#include "reports/productiongrids/QryMateriel.h"

#include "common/ColumnFormats.h"
#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "reports/productiongrids/BomExpend.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace productiongrids {

namespace {

// DataNo holds one of these two keys, and Refresh compares it with them to tell the direction, so
// they must stay different.
const QString ForwardKey = QStringLiteral("SQLQryBOMZExpend");
const QString ReverseKey = QStringLiteral("SQLQryBOMFExpend");

} // namespace

framework::ReportSetup materielSetup()
{
    using framework::FilterControl;
    framework::ReportSetup s;
    s.formName = QStringLiteral("frmQryMateriel");
    s.caption = QStringLiteral("产品结构全阶展开");
    s.dataNo = ForwardKey;
    // The product is found by its own query, not by the panel's operators.
    s.filters = {
        FilterControl::edit(QStringLiteral("产品编号"), QStringLiteral("GoodsCode"), QStringLiteral("产品编号"), 0),
        FilterControl::edit(QStringLiteral("产品名称"), QStringLiteral("GoodsName"), QStringLiteral("产品名称"), 0, 7),
    };
    // Set by position, so the order of the list above matters: the constructor finds the two boxes
    // by these names, and the query reads both without a null check.
    s.filters[0].objectName = QStringLiteral("suiEdtGoodsCode");
    s.filters[1].objectName = QStringLiteral("suiGoodsName");
    s.hidden = {QStringLiteral("高级查询"), QStringLiteral("时间段")};
    return s;
}

TfrmQryMateriel::TfrmQryMateriel() : TfrmBuiltGridReport(materielSetup())
{
    suiEdtGoodsCode = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("suiEdtGoodsCode")));
    suiGoodsName = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("suiGoodsName")));

    // The directions stand in the explanation bar, in place of the explanation.
    for (QLabel* label : pnlQueryExplain->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        label->hide();
    // Both buttons share one parent, so Qt makes them exclusive; reading RdbZ alone is enough to
    // know the direction.
    RdbZ = new QRadioButton(QStringLiteral("正向全阶展开"), pnlQueryExplain);
    RdbZ->setObjectName(QStringLiteral("RdbZ"));
    RdbZ->setChecked(true);
    RdbF = new QRadioButton(QStringLiteral("反向全阶展开"), pnlQueryExplain);
    RdbF->setObjectName(QStringLiteral("RdbF"));
    if (auto* bar = qobject_cast<QHBoxLayout*>(pnlQueryExplain->layout())) {
        bar->addWidget(RdbZ);
        bar->addWidget(RdbF);
        bar->addStretch(1);
    }

    // The tree on the left of the grid.
    suitreeBase = new QTreeWidget(pnlGrid);
    suitreeBase->setObjectName(QStringLiteral("suitreeBase"));
    suitreeBase->setHeaderHidden(true);
    suitreeBase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    suitreeBase->setColumnCount(1);
    // The column grows with its content and is not stretched to the view, so deeply indented nodes
    // can be scrolled to sideways.
    suitreeBase->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    suitreeBase->header()->setStretchLastSection(false);
    splitter = new QSplitter(Qt::Horizontal, pnlGrid);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(suitreeBase);
    splitter->addWidget(dbgReport);
    // Index 1 is the grid: it takes the extra width when the window grows, while the tree keeps
    // its own.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({161, 600});
    pnlGrid->layout()->addWidget(splitter);
}

void TfrmQryMateriel::ShowGrid()
{
    BuildPrintMenu();
    LoadGridLayout(dbgReport, DataNo);
}

void TfrmQryMateriel::suiBtQueryClick()
{
    const QString code = suiEdtGoodsCode->text().trimmed();
    const QString name = suiGoodsName->text().trimmed();
    if (code.isEmpty() && name.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择产品！"));
        return;
    }
    // Each condition begins with And, which the query's 1=1 makes valid for one box or both. Code
    // A1 alone gives "Where 1=1 And GoodsCode=:GoodsCode"; with both filled, one row must match
    // both exactly.
    QString where;
    db::Parameters params;
    if (!code.isEmpty()) {
        where += QStringLiteral(" And GoodsCode=:GoodsCode");
        params.set(QStringLiteral("GoodsCode"), code);
    }
    if (!name.isEmpty()) {
        where += QStringLiteral(" And GoodsName=:GoodsName");
        params.set(QStringLiteral("GoodsName"), name);
    }
    QStringList found;
    db::forEachRow(
        connection(), QStringLiteral("Select GoodsNo From JBGoods Where 1=1") + where,
        [&](const db::Row& row) { found << row.toString(0); }, &params);
    if (found.isEmpty()) {
        common::ShowInfo(QStringLiteral("请输入有效的产品编号或产品名称！"));
        return;
    }
    if (found.size() > 1) {
        common::ShowInfo(QStringLiteral("请输入产品编号，该产品名称不是唯一的！"));
        return;
    }
    // Reached only with exactly one match, so a failed query leaves the last product and direction
    // for Refresh. DataNo must be set before the two calls below, which depend on it.
    goodsNo_ = found.first();
    DataNo = RdbZ->isChecked() ? ForwardKey : ReverseKey;
    LoadGridLayout(dbgReport, DataNo);
    Refresh();
}

void TfrmQryMateriel::Refresh()
{
    if (goodsNo_.isEmpty())
        return;
    SqlTemplate = common::GetModuleSql(connection(), DataNo).value_or(QString());
    // The direction comes from DataNo, not from the buttons: after a forward query, choosing RdbF
    // and refreshing still expands forward.
    FillBomExpend(connection(), goodsNo_, DataNo == ReverseKey);
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::BatchOptimistic);
    dtsReport->setFetchOnDemand(false);
    dtsReport->setReadingOnly(true);   // an operator's template only reads
    dtsReport->setCommandText(SqlTemplate);
    dtsReport->parameters().set(QStringLiteral("GoodsNo"), goodsNo_);
    dtsReport->open();
    common::GiveTemplateColumnFormats(connection(), *dtsReport, SqlTemplate);
    if (dtsReport->isEmpty()) {
        common::ShowInfo(DataNo == ForwardKey ? QStringLiteral("该产品没有子产品！") : QStringLiteral("该产品没有父产品！"));
        return;
    }
    buildTree();
}

// Hands BuildBomTree a flat list in row order, each row a label and its level. GoodsName Shaft,
// GoodsCode A1 and L 2 become "Shaft(A1)" at level 2, so the template must return these three
// columns.
void TfrmQryMateriel::buildTree()
{
    db::DataSet& rows = *dtsReport;
    const db::Bookmark current = rows.bookmark();
    const int name = rows.fieldIndex(QStringLiteral("GoodsName"));
    const int code = rows.fieldIndex(QStringLiteral("GoodsCode"));
    const int level = rows.fieldIndex(QStringLiteral("L"));
    std::vector<BomTreeRow> nodes;
    nodes.reserve(static_cast<std::size_t>(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r)
        nodes.push_back({rows.value(r, name).toString() + QLatin1Char('(') + rows.value(r, code).toString() + QLatin1Char(')'),
                         rows.value(r, level).toInt()});
    BuildBomTree(*suitreeBase, nodes);
    if (rows.bookmarkValid(current))
        rows.gotoBookmark(current);
}

} // namespace productiongrids
