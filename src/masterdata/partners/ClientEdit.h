#pragma once
// 客户资料编辑: the editor of one client (JBClient), with the client's level
// and the relationship details (source, status, credit level, kind,
// industry, demand). A new client is stamped with the server's date and
// shared with the operator who created it, in the save's transaction.

#include "masterdata/partners/PartnerEdit.h"

namespace masterdata { class RecordChoice; }

namespace partners {

class TfrmClientEdit : public TfrmPartnerEdit {
    Q_OBJECT
public:
    explicit TfrmClientEdit(QWidget* owner = nullptr);

    QWidget* tsDetail;                           // 详细信息 (disabled)
    masterdata::RecordChoice* cbxClientLevel;    // 客户等级
    masterdata::RecordChoice* cbxSource;         // 客户来源
    masterdata::RecordChoice* cbxStatus;         // 客户状态
    masterdata::RecordChoice* cbxCredit;         // 信用等级
    masterdata::RecordChoice* cbxClientKind;     // 客户类型
    masterdata::RecordChoice* cbxIndustry;       // 行业类型
    ui::DBCheckBox* chkNew;                      // 新客户

protected:
    void InitForm() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
    forms::TfrmTypeBase* CreateTypeDialog() override;
    void RecordAdded() override;

private:
    void reloadChoices();
};

} // namespace partners
