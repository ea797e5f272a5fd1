#pragma once
// TfrmSelectLotNo: the stock lots of a goods (in a store), to choose one. The
// caller sets StoreNo, GoodsNo and LotNoText (each may be empty), runs
// ShowModal and reads Selected, SelectedLotNo, SelectedInDate and
// SelectedValiDay. The user narrows the lots by number, validity and a range
// of stock-in dates.

#include "forms/RootDialog.h"

#include <QDateTime>
#include <QString>

class QLineEdit;
namespace ui { class DateEdit; }
class QPushButton;

namespace db { class DataSet; class Parameters; }
namespace ui { class DataGrid; }

namespace stock {

class TfrmSelectLotNo : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectLotNo(QWidget* owner = nullptr);

    // ---- Set by the caller -----------------------------------------------------------
    QString StoreNo;
    QString GoodsNo;
    QString LotNoText;

    // ---- Result ----------------------------------------------------------------------
    bool Selected = false;
    QString SelectedLotNo;
    QDateTime SelectedInDate;
    int SelectedValiDay = 0;

    // ---- Design ----------------------------------------------------------------------
    QLineEdit* edtLotNo;
    QLineEdit* edtValiDay;
    ui::DateEdit* edtDateFrom;  // 生产/采购日期
    ui::DateEdit* edtDateTo;    // 至
    QPushButton* btnQuery;      // 查询
    ui::DataGrid* dbgLotNo;
    db::DataSet* dtsLotNo;
    QPushButton* btnOk;         // 确定[Enter]
    QPushButton* btnCancel;     // 取消[Esc]

    void btnQueryClick();
    void btnOkClick();

protected:
    void InitForm() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearSelection();
    // The lots of the preset store and goods, narrowed by the condition.
    void openLots(QString condition, db::Parameters parameters);
};

} // namespace stock
