#pragma once
// 需求整合查询: the stock of one goods projected from its requirement
// balances (SCMrpPlanBala), period by period from the plan date up to the
// month three months ahead: the running stock less order and other demand,
// plus planned receipts and suggested production. The detail tab lists the
// balance rows themselves.

#include "forms/RootDialog.h"

#include <QDate>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace mrp {

class TfrmQrySCRequery : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmQrySCRequery(QWidget* parent = nullptr);

    int BalanceKind = 1;   // the IsZhengHe queried: 1 confirmed integrations, 0 the last computation
    int AutoQuery = 0;     // 1: query as the window shows

    QLineEdit* edtGoodsName;
    QPushButton* suiButton2;     // .......
    QLineEdit* edtGoodsCode;
    QPushButton* suiBtQuery;     // 查 询
    QComboBox* suiComboBox1;     // 工作历: 日 周 月
    QLabel* lblModel;
    QLabel* lblUnit;
    QLabel* lblPlanDate;
    QLabel* lblOpening;
    QLabel* lblSafe;
    QCheckBox* chkSafe;          // 考虑安全库存
    QTabWidget* pgcMain;
    db::DataSet* dtsProjection;  // #TTuisuanKC
    ui::DataGrid* dbgProjection;
    db::DataSet* dtsDetail;
    ui::DataGrid* dbgDetail;

    void suiButton2Click();
    // 查 询, and every change of 工作历.
    void suiComboBox1Change();

protected:
    void FormShow() override;

private:
    QString FindQueryGoods();
    void OpenProjectionTable();
    void AddPeriod(const QString& label, const QDate& begin, const QDate& end);
    QString goodsNo_;
    double stock_ = 0;
};

// The periods of the projection after the plan date P, up to the first day
// of the month three months after P's: label, first and last day.
struct ProjectionPeriod {
    QString label;
    QDate begin, end;
};
std::vector<ProjectionPeriod> projectionPeriods(const QDate& planDate, const QString& calendar);

void registerQrySCRequery();

} // namespace mrp
