#pragma once
// 销售订单 (TfrmSaleOrder): what a client ordered, from which store, by
// when, and how it is settled. Its audit reserves the ordered quantities
// and, by the settlement type, ships them (清货), takes a prepayment (预收)
// or both (货款结清) through generated audited documents (SalesPostings.h);
// a line priced below its goods' cost refuses the audit unless the account
// allows it. The client's credit figures are shown, for information only.

#include "trade/sales/SalesBill.h"

namespace ui {
class DBDateEdit;
}

namespace sales {

framework::BillSetup saleOrderSetup();

class TfrmSaleOrder : public TfrmSalesBill {
    Q_OBJECT
public:
    TfrmSaleOrder();

    ui::DBDateEdit* dbDtDeleryDate;   // 发货日期

    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void AuditDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void bAddExecute() override;
};

} // namespace sales
