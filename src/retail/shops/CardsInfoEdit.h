#pragma once
// TfrmCardsInfoEdit: the record editor of a member or stored-value card.

#include "retail/shops/RetailEdit.h"

class QComboBox;

namespace ui { class DBEdit; class DBCheckBox; class DBDateEdit; }

namespace shops {

class TfrmCardsInfoEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmCardsInfoEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCardsCode;
    ui::DBEdit* edtHolderName;
    QComboBox* cbxCardType;       // 普通会员卡, 储值卡
    QComboBox* cbxSalesType;      // 会员价消费, 累计积分折扣, 固定折扣
    ui::DBEdit* edtPassword;
    QComboBox* cbxSex;            // 男, 女
    ui::DBDateEdit* edtSendDate;
    ui::DBDateEdit* edtBeginDate;
    ui::DBDateEdit* edtBirthDate;
    ui::DBEdit* edtTelephone;
    ui::DBEdit* edtPostNo;
    ui::DBEdit* edtAddress;
    ui::DBEdit* edtDiscount;
    ui::DBEdit* edtAmount;
    // Read-only: who issued the card, and the totals the till keeps.
    ui::DBEdit* edtSendOperator;
    ui::DBEdit* edtTotalSaleCount;
    ui::DBEdit* edtTotalSaleAmount;
    ui::DBCheckBox* chkStop;

protected:
    void InitForm() override;
    bool CheckInputs() override;

private:
    ui::DBDateEdit* addDate(const QString& caption, const QString& fieldName, const char* objectName);
    QComboBox* addTextChoice(const QString& caption, const QString& fieldName, const char* objectName, const QStringList& items);
    void bindTextChoice(QComboBox* box, const QString& fieldName);
    void showRecord();
    // The input and its caption shown or hidden together.
    void showWithCaption(QWidget* input, bool shown);
    bool loading_ = false;
};

} // namespace shops
