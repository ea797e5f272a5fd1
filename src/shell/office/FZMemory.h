#pragma once
// 备忘录: the memos of the logged-in operator only (an administrator too sees
// only his own). A drill condition left by the opener limits the list for its
// life.

#include "forms/RootBaseInfo.h"

namespace office {

class TfrmFZMemory : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmFZMemory(QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void DeleteRecord(const QString& key) override;
};

// The condition of the logged-in operator's memos.
QString OwnMemoCondition();

} // namespace office
