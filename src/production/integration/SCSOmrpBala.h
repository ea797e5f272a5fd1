#pragma once
// 销售订单需求整合: a three-page wizard that integrates the demand of
// approved, unfinished sales orders not yet in a master plan into one plan.
// Page 1 lists the orders to tick; its 下一步 computes, in one transaction,
// the requirement balance of every goods of the ticked orders
// (P_SrpOneGoods) and page 2 shows the production it suggests; page 3's
// 确  认 writes the plan (IsZhengHe 1), marks the orders planned and keeps
// the balances as the integration's (IsZhengHe 1), in one transaction.

#include "forms/RootDialog.h"

class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
}

namespace integration {

class TfrmSCSOmrpBala : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSCSOmrpBala(QWidget* parent = nullptr);

    QStackedWidget* pgcWizard;
    // page 1
    ui::DateEdit* dtpDeliveryFrom;
    ui::DateEdit* dtpDeliveryTo;
    ui::DateEdit* dtpOrderFrom;
    ui::DateEdit* dtpOrderTo;
    QLineEdit* edtOrderNo;        // 销售订单号
    QPushButton* suiButton5;      // 查询
    QPushButton* suiBtAll;        // 全  选
    QPushButton* suiBtNone;       // 全 清
    QPushButton* suiBtNext;       // 下一步
    db::DataSet* dtsAutoPlan;
    ui::DataGrid* dbgAutoPlan;
    db::DataSet* dtsDetail;
    ui::DataGrid* dbgDetail;
    // page 2
    db::DataSet* dtsSuggest;
    ui::DataGrid* dbgSuggest;
    QPushButton* suiButton4;      // 整合查询
    QPushButton* suiBtMrpNext;    // 下一步
    // page 3
    QPushButton* suiButton1;      // 确  认

    void suiButton5Click();
    void suiBtNextClick();
    void suiButton4Click();
    void suiBtMrpNextClick();
    void suiButton1Click();

protected:
    void FormShow() override;

private:
    QWidget* makeOrdersPage();
    QWidget* makeSuggestionsPage();
    QWidget* makeConfirmPage();
    QPushButton* pageButton(QWidget* page, const char* name, const char* caption);
    QString PeriodCondition() const;
    void OpenOrders(const QString& condition);
    void OpenDetail();
    void PrepareIntegrationTables();
    void BalanceGoods();
    void OpenSuggestions();
    void CreateIntegratedPlan();
    void MarkOrdersPlanned(const QString& planNo);
    void MarkBalanceIntegrated();

    QString chosenOrderNos_;
    bool opening_ = false;
    // The order the list stood on after the walk (the last listed one).
    QString lastOrderDate_, lastDeliveryDate_, lastDepartmentNo_, lastEmployeeNo_;
};

} // namespace integration
