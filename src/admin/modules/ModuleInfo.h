#pragma once
// 模块: the list of modules beside the module-group tree, with 向上 and
// 向下, which swap the current module's place (SerialNo) with its
// neighbour's; and 选择模块名, the picker of modules.

#include "forms/RootBaseInfo.h"
#include "forms/Select.h"

namespace modules {

class TfrmModuleInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmModuleInfo(QWidget* parent = nullptr);
    QAction* bUp;     // 向上
    QAction* bDown;   // 向下
    void TypeTreeClick(QTreeWidgetItem* node) override;
    // Swaps the current module's SerialNo with the row above (-1) or below (1).
    void MoveModule(int direction);
};

class TfrmSelectModuleInfo : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectModuleInfo(QWidget* owner = nullptr);
};

} // namespace modules
