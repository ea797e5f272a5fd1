#pragma once
// 条码打印: goods collected into a list (a temporary table of the shared
// connection, alive while the dialog is), the number of labels of each
// edited in the grid, then printed through the window's print templates
// (one record per label, sorted by bar code) or written as the three label
// files. The grid's edits of Num are kept in the table, so adding goods or
// deleting a row does not lose them.

#include "forms/RootDialog.h"

class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace labels {

class TfrmPrintBarcode : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmPrintBarcode(QWidget* parent = nullptr);
    ~TfrmPrintBarcode() override;

    QLineEdit* edtGoods;          // 输入编号或名称按回车
    QPushButton* btnSelect;       // 选商品
    QPushButton* btnDelete;       // 删除行
    QPushButton* btnExport;       // 导出
    QPushButton* btnExportPrint;  // 导出打印
    QPushButton* btnPrint;        // 打印 (drops the print menu)
    QPushButton* btnQuit;         // 退出
    ui::DataGrid* dbgList;
    db::DataSet* dtsList;         // the list, over #tmpBarCodeListA
    db::DataSet* dtsPrint;        // the labels printed, in memory only

    void btnSelectClick();
    // Adds the goods to the list with Num 1.
    void AddGoods(const QString& goodsNo);
    void btnDeleteClick();
    void btnExportClick();
    void btnExportPrintClick();

    bool CanPrint() override;
    void PrintMenuClick(QAction* sender) override;

protected:
    void InitForm() override;

private:
    void openList();
    // Writes the grid's Num edits into the table before the list is read again.
    void keepNumEdits();

    int pickCounter_ = 1;
};

} // namespace labels
