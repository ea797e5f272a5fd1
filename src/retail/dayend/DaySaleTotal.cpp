/*
 * Lets an operator close the open till sales or check them first, and shows goods short of stock
 * in a list. Both buttons run their work synchronously on the dialog's connection and feed one
 * progress bar through a callback, so the window repaints only when that callback runs. Results
 * and failures come back as message boxes. A shortage found by the check opens the second dialog
 * modally; it runs its own query when shown and can export its grid.
 */
#include "retail/dayend/DaySaleTotal.h"

#include "common/Messages.h"
#include "forms/GridExport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "retail/dayend/DayEnd.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace dayend {

TfrmQTDaySale_Total::TfrmQTDaySale_Total(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmQTDaySale_Total"), parent)
{
    setWindowTitle(QStringLiteral("零售日结"));
    auto* layout = new QVBoxLayout(this);
    const char* notes[] = {
        "1、零售数据日结将汇总前台的零售数据，并减少零售店所属仓库的库存。",
        "2、日结时系统自动生成销售订单、销售退回单、销售出库单和收款单。",
        "3、日结可以一天多次，也可以多天一次，建议每天日结一次。",
        "4、日结前请先用“零售数据检查”检查前台的零售数据。",
    };
    for (const char* note : notes) {
        auto* label = new QLabel(QString::fromUtf8(note), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    pgbBackup = new QProgressBar(this);
    pgbBackup->setObjectName(QStringLiteral("pgbBackup"));
    pgbBackup->setRange(0, 100);
    // Hidden until the first progress call shows it; the click handlers hide it again on success
    // and on failure alike.
    pgbBackup->hide();
    layout->addWidget(pgbBackup);
    suiButton1 = new QPushButton(QStringLiteral("零售数据日结"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("零售数据检查"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmQTDaySale_Total::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmQTDaySale_Total::suiButton2Click);
    resize(460, 240);
}

// Called from inside the running day-end or check. The bar's range is 0 to 100, so a percent of 40
// fills it to 40% without scaling.
void TfrmQTDaySale_Total::showProgress(int percent)
{
    pgbBackup->show();
    pgbBackup->setValue(percent);
    // Repaints the bar while the work holds the event loop. Leaving user input out keeps a second
    // click from starting another run inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Starts the day-end at once, without asking for confirmation. An empty run is reported as
// information, not as a failure.
void TfrmQTDaySale_Total::suiButton1Click()
{
    try {
        const DayEndOutcome outcome = RunDayEnd(connection(), [this](int percent) { showProgress(percent); });
        pgbBackup->hide();
        common::ShowInfo(outcome.nothingToClose ? QStringLiteral("没有汇总的零售数据！") : QStringLiteral("零售日结完成！"));
    } catch (const DayEndError& refused) {
        pgbBackup->hide();
        // The busy refusal is recognised by its exact text and shown without the failure prefix.
        // If its wording changes where it is thrown, change it here too, or it will read as a
        // failed day-end.
        if (refused.text() == QLatin1String("其他操作员正在进行零售日结！"))
            common::ShowInfo(refused.text());
        else
            common::ShowInfo(QStringLiteral("零售日结失败！失败原因:") + refused.text());
    } catch (const std::exception& error) {
        // Must stay after the DayEndError handler, which is the derived type; placed first, this
        // one would catch the refusals as well.
        pgbBackup->hide();
        common::ShowInfo(QStringLiteral("零售日结失败！失败原因:") + QString::fromUtf8(error.what()));
    }
}

void TfrmQTDaySale_Total::suiButton2Click()
{
    try {
        const CheckOutcome outcome = CheckTillData(connection(), [this](int percent) { showProgress(percent); });
        if (outcome.nothingToCheck) {
            pgbBackup->hide();
            common::ShowInfo(QStringLiteral("没有汇总的零售数据!"));
            return;
        }
        // Findings are shown one at a time, each waiting for the operator, with the progress bar
        // still visible behind them.
        for (const CheckFinding& finding : outcome.findings) {
            common::ShowInfo(finding.message);
            if (finding.shortage) {
                TfrmQTSaleCheck list(this);
                // The connection is handed over before showing, because FormShow opens the query
                // on it.
                list.WorkOn(connection());
                list.ShowModal();
            }
        }
        pgbBackup->hide();
        // Shown after findings too: it says that the check has ended, not that the data had no
        // problems.
        common::ShowInfo(QStringLiteral("数据检查完毕！"));
    } catch (const std::exception& error) {
        pgbBackup->hide();
        common::ShowError(QString::fromUtf8(error.what()));
    }
}

TfrmQTSaleCheck::TfrmQTSaleCheck(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmQTSaleCheck"), parent)
{
    setWindowTitle(QStringLiteral("零售数据检查"));
    // Created without a connection; FormShow supplies it before opening.
    dtsCheck = new db::DataSet(nullptr, this);
    dtsCheck->setObjectName(QStringLiteral("dtsCheck"));
    dbgCheck = new ui::DataGrid(this);
    dbgCheck->setObjectName(QStringLiteral("dbgCheck"));
    dbgCheck->setReadOnly(true);
    auto column = [](const char* field, const char* title, int width, bool visible = true) {
        ui::GridColumn c = ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title), width, true);
        c.visible = visible;
        return c;
    };
    // The field names must match the columns that ShortageListSql returns. The store code is set
    // up but not shown.
    dbgCheck->setColumns({column("StoreCode", "仓库编号", 80, false), column("StoreName", "仓库名称", 100),
                          column("GoodsCode", "商品编号", 90), column("GoodsName", "商品名称", 140),
                          column("Model", "规格", 90), column("BaseUnit", "单位", 50),
                          column("QTQuantity", "零售数量", 80), column("STQuantity", "库存数量", 80),
                          column("Quantity", "合计数量", 80)});
    btExport = new QPushButton(QStringLiteral("导 出"), this);
    btExport->setObjectName(QStringLiteral("btExport"));
    btQuit = new QPushButton(QStringLiteral("退 出"), this);
    btQuit->setObjectName(QStringLiteral("btQuit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btExport);
    buttons->addWidget(btQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgCheck, 1);
    layout->addLayout(buttons);
    connect(btExport, &QPushButton::clicked, this, &TfrmQTSaleCheck::btExportClick);
    connect(btQuit, &QPushButton::clicked, this, &TfrmRoot::Close);
    resize(760, 400);
}

// The list is queried afresh here, separately from the check that reported the shortage, so it
// shows the stock as it is now.
void TfrmQTSaleCheck::FormShow()
{
    TfrmRootDialog::FormShow();
    dtsCheck->setConnection(&connection());
    dtsCheck->setLockType(db::LockType::ReadOnly);
    dtsCheck->setCommandText(ShortageListSql());
    dtsCheck->open();
    dbgCheck->setDataSet(dtsCheck);
}

void TfrmQTSaleCheck::btExportClick()
{
    const QString name = ui::chooseSaveFile(QStringLiteral("导出数据"), QString::fromLatin1(ui::ExcelSaveFilter));
    // An empty name means the operator cancelled, so nothing is written.
    if (name.isEmpty())
        return;
    forms::ExportGridToXls(*dbgCheck, forms::ExportFileName(name));
}

} // namespace dayend
