#pragma once
// 本单位信息: the account's own company (the first row of JBOrgan) with its
// organisation mark, four digits from 1000 to 1999, which prefixes every
// record key and sequential document number. The mark is written to the
// company row and to the account's registry row (MSDB) in one transaction,
// then becomes the process's OrganisationMark. Once records or documents
// carry the mark (V_CheckUsedFlag has rows) it cannot be changed here.

#include "forms/RootDialog.h"

class QPushButton;

namespace db { class DataSet; }
namespace ui { class DBEdit; }

namespace basefamily {

class TfrmOrgan : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOrgan(QWidget* parent = nullptr);

    db::DataSet* dtsOrgan;
    ui::DBEdit* suidbOrganNO;      // 单位编号
    ui::DBEdit* suidbOrganCode;    // 机构标识
    ui::DBEdit* suidbOrganName;    // 单位名称
    ui::DBEdit* suidbTelephone;    // 电话
    ui::DBEdit* suidbFax;          // 传真
    ui::DBEdit* suidbLegMan;       // 法人
    ui::DBEdit* suidbAddress;      // 地址
    ui::DBEdit* suidbEmail;        // Email
    ui::DBEdit* suidbUrl;          // 网址
    ui::DBEdit* suidbMemo;         // 备注
    QPushButton* suidbSave;        // 确  定
    QPushButton* suidbCancel;      // 取 消

    void suidbSaveClick();
    void suidbCancelClick();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool checkMark();
};

} // namespace basefamily
