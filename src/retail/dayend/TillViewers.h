#pragma once
// The read-only windows over what the till program records: the till sale
// viewer (a document window that shows a sale, chosen in its picker or
// opened by a report's drill-down), the till sale picker and the cashiers'
// shift log.

#include "forms/RootMDI.h"
#include "framework/documents/RootOrder.h"
#include "framework/finders/RootSelectOrder.h"

class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; class DateEdit; class DBCheckBox; }

namespace dayend {

class TfrmQTSaleOrder : public framework::TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmQTSaleOrder(QWidget* parent = nullptr);

    ui::DBCheckBox* suiDBTotalFlag;   // 是否日结, read-only
};

// Lists open and closed till sales alike: no status filter.
class TfrmSelectQTSaleORder : public framework::TfrmRootSelectOrder {
    Q_OBJECT
public:
    explicit TfrmSelectQTSaleORder(QWidget* owner = nullptr);
};

class TfrmQTOnOverLog : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmQTOnOverLog(QWidget* parent = nullptr);

    ui::DateEdit* dtOnBeginDate;
    ui::DateEdit* dtOnEndDate;
    ui::DateEdit* dtOverBeginDate;
    ui::DateEdit* dtOverEndDate;
    QLineEdit* edtShopName;
    QLineEdit* edtCashierName;
    QPushButton* suiButton1;      // 查 询
    db::DataSet* dtsLog;
    ui::DataGrid* gdSystemLog;

    // The condition of the panel, appended to the base query.
    QString Condition() const;
    void suiButton1Click();

protected:
    void FormShow() override;
};

} // namespace dayend
