#pragma once
// TfrmCreateMode (用户自定义报表): the designer of user-defined reports. The
// list of the reports on the left, found by key or name; on the right a
// report's key, name, module name, SELECT text (one "%s" where the condition
// goes) and grid columns. 保 存 gives the report its module (RegisterModule)
// and writes report and columns in one transaction, resetting the columns
// users adjusted to the designed ones; a module name another module holds is
// refused. 删  除 removes the report with its fields and keeps its module.

#include "forms/RootMDI.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; class DBEdit; class DBMemo; class DBCheckBox; }

namespace customreports {

class TfrmCreateMode : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmCreateMode(QWidget* parent = nullptr);

    db::DataSet* dtsReports;     // XTSqlData of the user-defined reports
    db::DataSet* dtsFields;      // XTSqlField of the current report
    QLineEdit* suiEdit1;         // 标志或名称
    QPushButton* suiButton6;     // 查询
    ui::DataGrid* dbgReports;
    ui::DBEdit* edtDataNo;       // SQL标志
    ui::DBEdit* edtName;         // 中文名称
    ui::DBEdit* edtDataType;     // 类型
    QLineEdit* edtModuleNo;      // 模块名称
    ui::DBCheckBox* chkClientUse;// 允许用户设置列
    ui::DBCheckBox* chkStop;     // 停止
    ui::DBMemo* memSql;
    ui::DataGrid* dbgFields;
    QPushButton* suiButton1;     // 新  增
    QPushButton* suiButton2;     // 删  除
    QPushButton* suiButton3;     // 删除行
    QPushButton* suiButton4;     // 保 存
    QPushButton* suiButton5;     // 取 消
    QPushButton* suiButton7;     // 设置简单查询
    QPushButton* suiButton8;     // 设置高级查询

    void suiButton1Click();
    void suiButton2Click();
    void suiButton3Click();
    void suiButton4Click();
    void suiButton5Click();
    void suiButton6Click();
    void suiButton7Click();
    void suiButton8Click();
    // Gives the current report its module or renames it (inside the save).
    void RegisterModule();

protected:
    void InitForm() override;

private:
    void openReports(const QString& search);
    void reportScrolled();
    QWidget* showOwned(const QString& className);
    // Writes the current report row (a new one, or the one read under oldDataNo).
    void writeReportRow(const QString& oldDataNo);

    QString loadedDataNo_;   // the key the current report was read under; empty for a new one
};

} // namespace customreports
