#pragma once
// 员工资料编辑: the editor of one employee (JBEmployee). The department is
// picked in the department tree; a new employee starts as a salesman taking
// part in attendance, in the department clicked last in the list. A shop
// assistant (QTEmployeeFlag 1) must name his shop and counter group; the
// counter groups offered are those of the chosen shop.

#include "forms/RootSet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace masterdata { class RecordChoice; }

namespace employees {

class TfrmEmployeeEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmEmployeeEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtName;             // 员工名称
    ui::DBEdit* edtCode;             // 员工编号
    QLineEdit* edtDepartment;        // the department's name
    QPushButton* btnDepartment;      // .......
    QComboBox* cbxSex;               // 男, 女 or typed
    QComboBox* cbxDiploma;           // 小学 … 博士 or typed
    ui::DBCheckBox* chkCounterman;   // 业务员
    ui::DBCheckBox* chkStop;         // 停用
    ui::DBCheckBox* chkKq;           // 考勤
    ui::DBCheckBox* chkQTEmployee;   // 导购员 (never shown)
    QLabel* lblShop;
    masterdata::RecordChoice* cbxShop;      // 所 属 店
    QLabel* lblShopTem;
    masterdata::RecordChoice* cbxShopTem;   // 所属柜组

    void btnDepartmentClick();
    void chkQTEmployeeClick();
    // The counter groups of the shop chosen.
    void cbxShopChange();

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;

private:
    void bindTextChoice(QComboBox* box, const QString& fieldName);
    void showChoices();
    void setShopVisible(bool visible);
    bool loading_ = false;
};

} // namespace employees
