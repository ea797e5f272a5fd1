#pragma once
// 系统日志: the user log (XTUserLog) narrowed by a date range, computer,
// action text and user, and cleared of the rows shown. The texts typed into
// the filters are bound and matched literally (their % _ [ are no
// wildcards); clearing deletes the shown rows by their keys, so lines written
// after the query stay.

#include "forms/RootMDI.h"

class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui {
class DataGrid;
class DateEdit;
}

namespace maintenance {

class TfrmSystemLog : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmSystemLog(QWidget* parent = nullptr);

    ui::DateEdit* dtpBegin;      // 开始日期
    ui::DateEdit* dtpEnd;        // 结束日期
    QLineEdit* edtComputer;      // 计算机名
    QLineEdit* edtContent;       // 操作描述
    QLineEdit* edtUser;          // 用 户 名
    QPushButton* suiButton1;     // 查 询
    ui::DataGrid* gdSystemLog;
    QPushButton* suiButton2;     // 清除日志
    db::DataSet* dtsSystemLog;

    void suiButton1Click();
    void suiButton2Click();

protected:
    void FormShow() override;
};

} // namespace maintenance
