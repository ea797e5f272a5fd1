#pragma once
// 修改小数位数: every numeric column of the ticked tables becomes
// numeric(18,n) in one transaction; stored values are rounded to n places
// and later writes round to it. The tables are those of XTTables that belong
// to a module (Memo), listed per visible module group. The window runs no
// rights check and writes no log line of its own.

#include "forms/RootDialog.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace tools {

class TfrmAlterColumnCale : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAlterColumnCale(QWidget* parent = nullptr);

    QTreeWidget* tvGroup;       // 系统模块组
    ui::DataGrid* dbgTables;    // 选择, 表名
    db::DataSet* dtsTables;     // rows of #TXTTables
    QLineEdit* edtFind;         // 表名：
    QPushButton* btnFind;       // 查找
    QLineEdit* edtScale;        // 小数位数： ... 位
    QPushButton* btnOK;         // 确  认
    QPushButton* btnCancel;     // 取  消

    void GroupNodeClick(QTreeWidgetItem* node);
    void btnFindClick();
    void btnOKClick();

protected:
    void FormShow() override;
    void FormClose() override {}

private:
    void showScale();
    void scaleEdited(const QString& text);
};

} // namespace tools
