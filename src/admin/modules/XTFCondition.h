#pragma once
// 高级查询: the fields each module's advanced filter dialog offers
// (XTFCondition), listed under the module groups, and their editor. The
// editor finds the module by its exact key, else through the module picker
// preset with the typed text.

#include "forms/RootBaseInfo.h"
#include "forms/RootSet.h"

class QLineEdit;
class QPushButton;

namespace modules {

class TfrmXTFConditionEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmXTFConditionEdit(QWidget* owner);
    QLineEdit* edtModule;       // 模块组: the module key
    QPushButton* btnModule;     // .......
    ui::DBEdit* edtFieldsName;  // 字段名
    ui::DBEdit* edtCFieldName;  // 字段中文名
    ui::DBEdit* edtDataType;    // 数据类型
    ui::DBEdit* edtTypeValue;   // 数据类型值
    void btnModuleClick();

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void AfterNewRecord() override;

private:
    void setModule(const QString& moduleNo);
};

class TfrmXTFConditionInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmXTFConditionInfo(QWidget* parent = nullptr);
};

} // namespace modules
