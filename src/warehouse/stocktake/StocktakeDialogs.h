#pragma once
// The stocktakes' dialogs: the method choice of an audit (TfrmCheckMethod),
// the count entry of one goods and lot at a time (TfrmInpuCheckGoods), and
// the whole-store stocktake's check of goods possibly missed or counted in
// excess (TfrmAllCheckMsg).

#include "forms/RootDialog.h"

#include <QDateTime>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace db { class DataSet; class Field; }
namespace ui { class DBDateEdit; class DBEdit; }

namespace stocktake {

// 选择盘点方法: MethodChoice −1 until 确定 takes the radio's index (0 a
// partial count, 1 a full count).
class TfrmCheckMethod : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCheckMethod(QWidget* owner = nullptr);
    int MethodChoice = -1;
    QRadioButton* rbPartial;
    QRadioButton* rbFull;
    QPushButton* btOK;
    QPushButton* btCancel;
    void btOKClick();
};

// A line the count entry accepted: goods, lot ("无" when none), in-date
// (1999-01-01 when none), validity and counted quantity.
struct CountedLine {
    QString goodsNo;
    QString lotNo;
    QDateTime inDate;
    int valiDay = 0;
    double quantity = 0.0;
};

// The count entry: one record (goods, lot, date, validity, counted quantity)
// that 确定[F5] accepts into Counted, telling the owner by the message
// ui::CountReady each time.
class TfrmInpuCheckGoods : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmInpuCheckGoods(QWidget* owner = nullptr);
    QString StoreNo;
    CountedLine Counted;   // the line accepted last; no goods before the first

    db::DataSet* dtsEntry;   // the entry record
    ui::DBEdit* edtGoodsCode;
    ui::DBEdit* edtGoodsName;
    ui::DBEdit* edtModel;
    ui::DBEdit* edtBaseUnit;
    ui::DBEdit* edtLotNo;
    ui::DBDateEdit* edtInDate;
    ui::DBEdit* edtValiDay;
    ui::DBEdit* edtQuantity;
    QPushButton* btGoods;
    QPushButton* btLotNo;
    QCheckBox* chkKeep;      // 保留当前数据继续录入
    QPushButton* suibtSave;  // 确定[F5]
    QPushButton* suibtCancel;

    void ResolveCountGoods(const QString& code);
    void ResolveCountLot();
    void PickCountLot();
    void suibtSaveClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void newEntry();
    void takeLot(db::DataSet& lot);
    bool resolving_ = false;
};

// One entry of the check's lists: five blanks, the record number, blanks up
// to six characters, the goods name, a line break.
QString checkListEntry(int recordNo, const QString& goodsName);

// 盘点单检查信息框: Confirmed is true only after 确 定.
class TfrmAllCheckMsg : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAllCheckMsg(QWidget* owner = nullptr);
    bool Confirmed = false;
    QLabel* lblStoreName;
    QPlainTextEdit* memMissed;   // 以下商品可能漏盘：
    QPlainTextEdit* memExcess;   // 以下商品可能多盘：
    QLabel* lblConfirm1;
    QLabel* lblConfirm2;
    QPushButton* btOK;
    QPushButton* btCancel;
    // The lists, the store, and whether the confirmation labels show.
    void setLists(const QString& storeName, const QString& missed, const QString& excess, bool confirming);
};

} // namespace stocktake
