#pragma once
// The list editors of one production-order line, one window on two
// settings: 生产订单物料管理 (TfrmSCOrderMaterial, the line's material rows)
// and 生产订单工序管理 (TfrmSCOrderProcess, its routing steps). Opened from
// the order on a line (the request's number and serial), they rewrite that
// line's rows only, while the order is unaudited and the line unfinished
// (for the steps also not yet handed in). A row added is bound to the line;
// rows the shop floor has moved cannot go. Another kind of order's line
// (the outsourcing order's) shows its material rows on its own setting.

#include "framework/documents/RootOrderBill.h"

namespace orders {

enum class LineList { Material, Process };

struct LineListSetup {
    LineList kind;
    framework::BillSetup bill;
    // The order whose line is shown (its audit mark) and what an edit of an
    // audited order's material rows re-reserves (inOutFlag 1 releases, 0 reserves).
    QString orderTable = QStringLiteral("SCOrder");
    void (*reserve)(db::Connection&, const QString& orderNo, int inOutFlag) = nullptr;
};
LineListSetup materialListSetup();
// The material list of another kind of order line: its window, caption,
// templates, tables and reservation.
struct MaterialList {
    const char* formName;
    const char* caption;
    const char* dataNo;
    const char* detailDataNo;
    const char* orderTable;
    const char* lineTable;
    const char* materialTable;
    void (*reserve)(db::Connection&, const QString& orderNo, int inOutFlag);
};
LineListSetup materialListOf(const MaterialList& list);
LineListSetup processListSetup();

class TfrmSCOrderLineList : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    explicit TfrmSCOrderLineList(LineListSetup setup);

    const LineList kind;
    const QString orderTable;
    int OrderLineSerialNo = 0;   // the order line shown
    int LastStepNo = 0;          // the steps: the highest step number handed out

    void OpenDocument() override;
    void dtsMainAfterOpen() override;
    void dtsDetailAfterOpen() override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;
    void SaveDocument(int flag, QString& errorText) override;
    void DeleteDocument(const QString& orderNo, int flag) override;
    void bDeleteLineExecute() override;
    void RecalcLineAmounts(db::Field field) override;
    void ResolveGoods(db::Field field) override;
    void ResolveProcess(db::Field field) override;
    void AfterFillGoodsLine() override;
    void AfterFillProcessLine() override;
    // A click on a step without a number gives it the next one.
    void StepClick();
    // 领料通知 and 通知派工 in place of the audit: refused for an unaudited
    // order, nothing else.
    void NoticeClick();
    // A double click on the code cell of a row not bound to the order line
    // clears its code, so that the picker opens; nothing elsewhere.
    void CodeDoubleClick();

protected:
    // Typing on the code cell of a bound row goes nowhere, and a double
    // click there opens no editor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool boundRow() const;
    bool boundAt(int row) const;
    QString codeField() const;
    // Whether the grid column (of the line grid's model) is the code column.
    bool isCodeColumn(int column) const;
    void bindToLine(db::DataSet& row);
    QString lineTable() const;
    void (*reserve_)(db::Connection&, const QString&, int);
};

void registerLineLists();

} // namespace orders
