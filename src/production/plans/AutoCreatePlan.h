#pragma once
// 销售订单直接转生产: approved sales orders turned into master plans, one per
// ticked order, and, when asked, each plan approved and released into an
// unapproved production order exploded from the bills of materials. Every
// plan and order of one click, numbers included, is written in one
// transaction.

#include "forms/RootDialog.h"

#include <QDate>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace db {
class Connection;
class DataSet;
}
namespace ui {
class DataGrid;
class DateEdit;
}

namespace plans {

// The lines of a sales order that a plan made for it takes: self-made goods
// not shipped and not fully planned yet, PQuantity the quantity still to
// ship, BeginDate `today` and EndDate the order's delivery date. Parameters
// :OrderNo and :Today.
QString SalesOrderPlanLinesSql();

// Writes the plan of the sales order `salesOrderNo` (its lines as
// SalesOrderPlanLinesSql lists them, booked on the sales lines as a saved
// plan books them) and marks the sales order planned; with `release` the plan
// is approved and released into a production order that takes the sales
// order's operator. In the caller's transaction; returns the plan's number.
QString CreatePlanFromSalesOrder(db::Connection& connection, const QString& salesOrderNo, bool release);

class TfrmAutoCreatePlan : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAutoCreatePlan(QWidget* parent = nullptr);

    ui::DateEdit* dtpSendBegin;    // 送货日期 from
    ui::DateEdit* dtpSendEnd;      // 送货日期 to
    QLineEdit* edtOrderNo;         // 销售订单号
    ui::DateEdit* dtpOrderBegin;   // 开单日期 from
    ui::DateEdit* dtpOrderEnd;     // 开单日期 to
    QPushButton* suiButton1;       // 查询
    QPushButton* suiButton2;       // 转入开始生产计划
    QPushButton* suiButton3;       // 取 消
    QCheckBox* chkToSCOrder;       // 直接转生产订单
    db::DataSet* dtsMain;          // the approved sales orders, with their ticks
    db::DataSet* dtsAutoPlan;      // the lines of the current order
    ui::DataGrid* dbgMain;
    ui::DataGrid* dbgAutoPlan;

    void suiButton1Click();
    void suiButton2Click();
    void dtsMainAfterScroll();

protected:
    void FormShow() override;

private:
    // Lists the orders whose delivery and order dates fall in the filter's
    // periods (and whose number holds `orderNoText`).
    void openOrders(const QString& orderNoText);
};

void registerAutoCreatePlan();

} // namespace plans
