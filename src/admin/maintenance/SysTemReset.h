#pragma once
// 系统重建: empties the account for a fresh start in one transaction. The
// tables come from XTTables, emptied level by level from 8 down to -3
// (SysDefault tables never); base data (TType 1) and the operators may be
// kept, and with the base data the opening balances and the audited opening
// stock (book stock, cost prices and lots posted again, by the step the
// stock module registers with the postings' stock book). Without the base
// data the defaults of a new account come back. A failure leaves the account
// and the organisation mark as they were; after a rebuild the program ends,
// so nobody goes on as an operator the rebuild removed.

#include "forms/RootDialog.h"

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace maintenance {

class TfrmSysTemReset : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSysTemReset(QWidget* parent = nullptr);

    QCheckBox* chkKeepBase;    // 保留基本资料
    QCheckBox* chkKeepFirst;   // 保留期初信息
    QCheckBox* chkKeepUser;    // 保留操作员资料
    QProgressBar* ProgressBar1;
    QPushButton* btnStart;     // 开始重建
    QPushButton* btnCancel;    // 取消

    void btnStartClick();

private:
    void keepOptionClick();
    void advance(int step);
    void RebuildSystem();
    void ResetBalances();
    void KeepOpeningValues(bool keep);
    void ReloadDefaults();
    void CopyDefaultLookups();
    void InsertDefaultUser();
};

} // namespace maintenance
