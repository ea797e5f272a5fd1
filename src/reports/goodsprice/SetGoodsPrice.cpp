#include "reports/goodsprice/SetGoodsPrice.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAction>

namespace goodsprice {

TfrmSetGoodsPrice::TfrmSetGoodsPrice(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
    tbC->setText(QStringLiteral("保 存"));
    disconnect(tbC, &QAction::triggered, nullptr, nullptr);
    connect(tbC, &QAction::triggered, this, &TfrmSetGoodsPrice::tbCClick);
}

void TfrmSetGoodsPrice::InitForm()
{
    TfrmRootReport::InitForm();
    tbC->setVisible(true);
    dbgReport->setReadOnly(false);
    dbgReport->setRowSelect(false);
    dbgReport->setAppendsRows(true);
}

void TfrmSetGoodsPrice::DrillDown(int) {}

void TfrmSetGoodsPrice::tbCClick()
{
    db::DataSet& rows = *dtsReport;
    if (!rows.isOpen())
        return;
    try {
        dbgReport->commitOpenEditor();
        if (rows.state() != db::DataSetState::Browse)
            rows.post();
        // A row added without its goods number or code is no goods: it goes.
        rows.setFiltered(false);
        for (int r = rows.recordCount() - 1; r >= 0; --r) {
            if (rows.rowStatus(r) != db::RowStatus::Inserted)
                continue;
            rows.setRecNo(r + 1);
            if (rows.fieldByName(QStringLiteral("GoodsNo")).asString().trimmed().isEmpty()
                || rows.fieldByName(QStringLiteral("GoodsCode")).asString().trimmed().isEmpty())
                rows.deleteRecord();
        }
        rows.setFilter(QStringLiteral("GoodsNo<>Null And GoodsCode<>Null "));
        rows.setFiltered(true);
        // What the grid shows is saved; a row the filter hides keeps its change unwritten.
        rows.updateShownBatch();
        common::ShowInfo(QStringLiteral("保存成功！"));
    } catch (const std::exception&) {
        // The changes stay in the grid, to be saved again.
        common::ShowInfo(QStringLiteral("保存失败！"));
    }
}

} // namespace goodsprice
