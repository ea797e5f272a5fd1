#pragma once
// "帐套选项": page 0 makes a new account (a database restored from the real or
// the demonstration template, or attached from template files, registered in
// MSDB.dbo.AccountInfo); page 1 edits the options of an account, kept in its
// registry row. The opener picks the page, runs it modally and releases it.
// While an account is in use only an administrator may open it.

#include "forms/RootDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace db { class DataSet; }
namespace ui {
class DBCheckBox;
class DBEdit;
}

namespace shell {

class TfrmCreateAccount : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    enum Page { CreatePage = 0, OptionsPage = 1 };

    explicit TfrmCreateAccount(QWidget* parent = nullptr, Page page = CreatePage);
    ~TfrmCreateAccount() override;

    // Set only after an account was made (cleared each time the dialog shows).
    QString NewAccountName;
    QString NewDBName;

    Page activePage() const;
    void setActivePage(Page page);

    // ---- Page 0 ------------------------------------------------------------------
    QLineEdit* edtAccountName;     // 帐套名称
    QLineEdit* edtDBName;          // 数据库名
    QRadioButton* rbRealData;      // 正式数据
    QRadioButton* rbDemoData;      // 演示数据
    QCheckBox* chkVista;           // Vista 操作系统
    QPushButton* btnCreate;        // 下一步
    QPushButton* btnCreateCancel;  // 取消

    // ---- Page 1: bound to the account's registry row; the drop-downs and the
    // ---- radio groups are written when saving ------------------------------------
    db::DataSet* dtsAccount;
    ui::DBCheckBox* chkMinusStorage;    // 允许负库存
    ui::DBCheckBox* chkUnderCostSale;   // 允许低于成本销售
    ui::DBCheckBox* chkPrintPreview;    // 打印单前需预览
    ui::DBCheckBox* chkUseOA;           // 启用OA信息管理
    ui::DBCheckBox* chkPos;             // never shown
    QComboBox* cmbGetBillType;     // 取单号方式
    QLabel* lblOrderNoLength;      // 流水号长度
    ui::DBEdit* edtOrderNoLength;
    QButtonGroup* rgSalePrice;     // 销售取价方式
    ui::DBEdit* edtCPriceY;
    QButtonGroup* rgBuyPrice;      // 进货取价方式
    ui::DBEdit* edtCPriceX;
    QComboBox* cmbStorageCountType;// 成本核算方式 (hidden)
    ui::DBCheckBox* chkBirthAlarm;      // 客户生日提醒 (hidden)
    ui::DBEdit* edtAlarmBeforeDay;      // (hidden)
    QPushButton* btnSave;          // 确定
    QPushButton* btnOptionsCancel; // 取消

    // ---- Handlers ----------------------------------------------------------------
    bool ValidateNewAccount(const QString& accountName, const QString& dbName);
    void btnCreateClick();
    void btnSaveClick();
    // Copies the saved row into the account values when it is the account in
    // use; OAEnabled waits for the next account choice.
    void ReloadAccountOptions();
    void GetBillTypeChange();

protected:
    void FormShow() override;
    void InitForm() override;

private:
    void buildCreatePage(QWidget* page);
    void buildOptionsPage(QWidget* page);
    void openAccountRow(const QString& where, const QVariant& key);
    void loadChoices();
    void writeChoices();

    QStackedWidget* pages_;
};

} // namespace shell
