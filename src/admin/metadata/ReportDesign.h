#pragma once
// 报表设计: the print templates of one window (XTReport rows of its module).
// New templates start from an existing one or from the window's default
// layout, are designed in the report designer, renamed, deleted, exported to
// a ".frf" file and imported from one. Shipped templates (IsDefault 1) serve
// as models but refuse change, rename and delete.
//
// Every designer session writes into the row it was opened for, found by its
// ReportNo: a new template's row is appended before the designer opens, so a
// save never lands in another template that happens to be current.

#include "forms/RootDialog.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace db { class DataSet; }
namespace print { class ReportTemplate; }
namespace ui { class DataGrid; }

namespace metadata {

// 选择模板: the template a new one starts from.
class TfrmReptModel : public QDialog {
    Q_OBJECT
public:
    TfrmReptModel(db::Connection& connection, const QString& moduleNo, QWidget* parent = nullptr);
    QString ReportNo;            // set by 确  定 or a double click; empty when the list is empty
    ui::DataGrid* dbgModel;
    db::DataSet* dtsModel;
    QPushButton* btnOK;          // 确  定
    QPushButton* btnCancel;      // 取  消
private:
    void take();
};

// The new name of a template: 确 定 returns the text as typed.
class TfrmUpdateRptName : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdateRptName(QWidget* parent = nullptr);
    QLineEdit* edtName;
    QPushButton* btnOK;          // 确 定
    QPushButton* btnCancel;      // 取 消
};

class TfrmReportDesign : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmReportDesign(QWidget* parent = nullptr);

    QString ReportModuleNo;                 // the window's module key
    forms::TfrmRoot* ReportOwner = nullptr; // the window: fields, captions, variables
    const db::DataSet* ReportRows = nullptr;

    db::DataSet* dtsRept;
    ui::DataGrid* dbgRept;
    QToolButton* btnAdd;      // 新 增
    QToolButton* btnEdit;     // 修 改
    QToolButton* btnRename;   // 改名
    QToolButton* btnDelete;   // 删 除
    QToolButton* btnExport;   // 导 出
    QToolButton* btnImport;   // 导 入
    QToolButton* btnQuit;     // 退 出

    void bAddClick();
    void bEditClick();
    void bRenameClick();
    void bDeleteClick();
    void bExportClick();
    void bImportClick();

protected:
    void InitForm() override;

private:
    bool refusesShipped(const QString& message);
    void openDesigner(const print::ReportTemplate& layout, const QString& name, qint64 reportNo);
    bool toReport(qint64 reportNo);
};

} // namespace metadata
