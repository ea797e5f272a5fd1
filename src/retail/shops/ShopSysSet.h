#pragma once
// TfrmSHOPSysSet: the till's receipt and points settings, the one row of
// QTSysSet, made by the first save.

#include "forms/RootDialog.h"

#include <vector>

class QComboBox;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DBCheckBox; class DBEdit; }

namespace shops {

class TfrmSHOPSysSet : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSHOPSysSet(QWidget* parent = nullptr);

    db::DataSet* dtsSysSet;
    ui::DBEdit* edtHeader;
    ui::DBEdit* edtHeaderExplain;
    ui::DBEdit* edtFooterExplain;
    ui::DBEdit* edtFooter;
    QComboBox* cbxPrintContent;       // 小票内容
    std::vector<ui::DBCheckBox*> printOptions;   // 打印折扣 … 打印导购员
    ui::DBEdit* edtAmountPoint;
    ui::DBEdit* edtPerJFAmount;
    ui::DBCheckBox* chkSPNotDiscount;
    ui::DBCheckBox* chkVIPNotDiscount;
    QPushButton* suibtSave;            // 保存
    QPushButton* suibtCancel;          // 取消

    void suibtSaveClick();

protected:
    void FormShow() override;
};

} // namespace shops
