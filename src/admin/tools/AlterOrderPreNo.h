#pragma once
// 修改单据前缀: the prefix (JBBill.PreNo) the numbers of one document type
// are made with from now on; numbers already given keep theirs. The window
// runs no rights check and writes no log line of its own.

#include "forms/RootDialog.h"
#include "forms/Select.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace tools {

// 选择单据类型: the document types of JBBill.
class TfrmSelectBillType : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectBillType(QWidget* owner = nullptr);
};

struct BillType {
    QString billName, memo, preNo;
};

// The JBBill row whose column equals the text, else the one chosen in the
// document-type picker preset with the text; nothing when none was chosen.
std::optional<BillType> LookupBillType(db::Connection& connection, const QString& column, const QString& text, QWidget* owner = nullptr);

class TfrmAlterOrderPreNo : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAlterOrderPreNo(QWidget* parent = nullptr);

    QLineEdit* edtMemo;        // 表中文名:
    QPushButton* btnPick;      // .......
    QLineEdit* edtBillName;    // 表名: (disabled)
    QLineEdit* edtOldPreNo;    // 旧前缀: (read-only)
    QLineEdit* edtNewPreNo;    // 新前缀: letters and digits only
    QPushButton* btnOK;        // 确定
    QPushButton* btnCancel;    // 取消

    void btnPickClick();
    void btnOKClick();

protected:
    void FormShow() override;
    void FormClose() override {}
};

} // namespace tools
