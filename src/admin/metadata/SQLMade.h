#pragma once
// SQL语句编辑器: the developer's editor of the SQL templates (XTSqlData) and
// their grid columns (XTSqlField). Templates of one type are listed at the
// left; the current one's key, name, type, client-settings flag and SELECT
// text are edited at the top right and its column rows in the grid below.
// Changes are cached until 保 存, which writes templates and columns in one
// transaction and resets the columns' client settings to their defaults. A
// SELECT that does not translate is not saved: the message names the reason.
// The window runs no rights check and writes no log line of its own.

#include "forms/RootDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; class DBEdit; class DBCheckBox; }

namespace metadata {

class TfrmSQLMade : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSQLMade(QWidget* parent = nullptr);

    db::DataSet* dtsMaster;     // XTSqlData of the chosen type
    db::DataSet* dtsDetail;     // XTSqlField of the current template
    QComboBox* cbxFilterType;   // 类型
    QLineEdit* edtSearch;       // 标志或名称
    QPushButton* btnQuery;      // 查询
    ui::DataGrid* dbgMaster;    // 名称
    ui::DBEdit* edtDataNo;      // 标志
    ui::DBEdit* edtName;        // 名称
    QComboBox* cbxDataType;     // 类型
    ui::DBCheckBox* chkClientUse; // 允许用户设置列
    QPlainTextEdit* memSql;     // DataSql
    ui::DataGrid* dbgDetail;    // the column rows
    QPushButton* btnAdd;        // 新  增
    QPushButton* btnDelete;     // 删  除
    QPushButton* btnDeleteLine; // 删除行
    QPushButton* btnSave;       // 保 存
    QPushButton* btnCancel;     // 取 消

    void OpenMaster(const QString& search = {});
    void bAddClick();
    void bDeleteClick();
    void bDeleteLineClick();
    void bSaveClick();
    void bCancelClick();
    void bQueryClick();

protected:
    // Opens the templates without the root form's rights check and log line.
    void FormShow() override;
    void FormClose() override {}

private:
    void masterScrolled();
    void showMasterText();
    // Why the column rows cannot be written (a 序号 missing or twice, a
    // 字段名 missing); empty when they can.
    QString columnRowsProblem() const;
    // Why a template's text of the list cannot be saved (not one SELECT
    // reading the account's own data, common::IsReadingTemplate); empty
    // when every text can.
    QString templatesReadingProblem();
    bool syncing_ = false;
};

} // namespace metadata
