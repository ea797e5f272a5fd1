#pragma once
// TfrmPartnerEdit: the editor design suppliers and clients share. A header
// with name and code; the pages 基本信息 (category, salesman, contacts),
// 其他信息 (credit and settlement terms) and 期初信息 (opening amounts), the
// last two shown but not changed here; 停用 at the bottom.
//
// The outstanding balance (NeedPay, NeedRecive) belongs to the document
// postings: a new record starts with its opening amount, and a change of the
// opening amount moves the stored balance by the difference in one UPDATE,
// so postings made while the editor was open are kept. The balance is never
// written from the value the editor loaded. The write and that UPDATE run in
// one transaction.
//
// A descendant passes its column names and captions and may add pages.

#include "forms/RootSet.h"

#include <QString>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace forms { class TfrmTypeBase; }

namespace partners {

struct PartnerColumns {
    QString codeField, nameField;            // SupplierCode, SupplierName
    QString codeCaption, nameCaption;        // 供应商编号, 供应商名称
    QString typeField, typeNameField;        // SupplierTypeNo, SupplierTypeName
    QString balanceField;                    // NeedPay
    QString dayMaxField, amountMaxField;     // PDayMax, PAmountMax
    QString countField, amountField;         // BuyCount, BuyAmount
    QString countCaption, amountCaption;     // 采购总次数, 采购总金额
    QString preAmountCaption;                // 期初应付
    QString priceLevelCaption;               // 进价级别
    QString priceLevelItem;                  // 进价级别 (items 进价级别1 … 进价级别4)
    QString sendAddressCaption;              // 收货地址
};

class TfrmPartnerEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    TfrmPartnerEdit(const QString& formName, const QString& caption, PartnerColumns columns, QWidget* owner);

    // ---- Design -------------------------------------------------------------------
    ui::DBEdit* edtName;
    ui::DBEdit* edtCode;
    QTabWidget* pgcMain;
    QWidget* tsBase;           // 基本信息
    QWidget* tsOther;          // 其他信息 (disabled)
    QWidget* tsBegin;          // 期初信息 (disabled)
    QLineEdit* edtType;        // the category's name
    QPushButton* btnType;      // .......
    QLineEdit* edtEmployee;    // the salesman's name
    QPushButton* btnEmployee;  // .......
    QComboBox* cbxPriceLevel;  // blank, level 1 … 4
    QComboBox* cbxAccounType;  // 收货, 月结
    ui::DBEdit* edtPreAmount;
    ui::DBCheckBox* chkStop;   // 停用
    QWidget* pnlFlags;         // the bottom check boxes

    // ---- Handlers -------------------------------------------------------------------
    void btnTypeClick();
    void btnEmployeeClick();

    void SaveRecord() override;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;

    // The category dialog the category button opens (owned by the caller).
    virtual forms::TfrmTypeBase* CreateTypeDialog() = 0;
    // Runs inside the save's transaction, after a new record was written.
    virtual void RecordAdded() {}

    // A page of the tabs and its rows: caption and input side by side, two
    // pairs to a row.
    QGridLayout* addPage(QWidget* page, const QString& caption);
    ui::DBEdit* pageEdit(QWidget* page, int row, int column, const QString& caption, const QString& fieldName,
                         const char* objectName);
    void pageInput(QWidget* page, int row, int column, const QString& caption, QWidget* input);

    const PartnerColumns Columns;

private:
    QString loadedPreAmount_;   // as loaded at the last showing, "0" when empty
};

} // namespace partners
