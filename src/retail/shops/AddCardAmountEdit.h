#pragma once
// TfrmAddCardAmountEdit: the editor of a top-up of a stored-value card. The
// top-up and the change it makes to the card's balance are written in one
// transaction: a new top-up adds its whole amount, an edited one the change
// of its amount, and one moved to another card gives the old card back what
// it had applied and adds its whole amount to the new one.

#include "retail/shops/CardBalance.h"
#include "retail/shops/RetailEdit.h"

class QPushButton;

namespace ui { class DBEdit; }

namespace shops {

class TfrmAddCardAmountEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmAddCardAmountEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCardsCode;
    QPushButton* btSelectCard;   // "......."
    ui::DBEdit* edtEndAmount;
    ui::DBEdit* edtAmount;
    ui::DBEdit* edtAddDate;
    ui::DBEdit* edtOperator;

    // Finds the typed number among the active stored-value cards, or lets
    // the operator pick one: the card fills the number and its balance, none
    // clears both. Nothing in view mode.
    void btSelectCardClick();

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void AfterNewRecord() override;
    void SaveRecord() override;
    void ShowSaveError(const std::exception& error) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppliedTopUp applied_;   // what the record as loaded has applied to its card
    QString balanceOf_;      // the card whose balance 上次卡余额 shows
};

} // namespace shops
