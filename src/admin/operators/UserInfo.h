#pragma once
// 操作员资料: the list of the operators who may log in (JBUser), with the
// operator editor and the "权限" button that opens the chosen operator's
// rights. Deleting an operator deletes his rights with him; the
// administrator cannot be deleted, and only an administrator changes his row.

#include "forms/RootBaseInfo.h"

namespace operators {

class TfrmUserInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmUserInfo(QWidget* parent = nullptr);

    // 权限: the rights editor of the current row's operator.
    void bRightsClick();
    void bEditClick() override;

protected:
    void DeleteRecord(const QString& key) override;
};

} // namespace operators
