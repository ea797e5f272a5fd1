#pragma once
// 生产参数设置: the one SCMrpSys row as 29 check boxes in four groups: the
// MRP switches the MRP procedures obey, and the shop-floor and receipt
// switches the production documents read through the production options.
// "确  定" writes the row, loads the options at once and shows or hides the
// process hand-over windows in the module lists; "取 消" writes nothing.
// Without a row the boxes stay empty and nothing is written.

#include "forms/RootDialog.h"

#include <QString>
#include <vector>

class QPushButton;

namespace db {
class DataSet;
}
namespace ui {
class DBCheckBox;
}

namespace office {

// The switches in the dialog's order: column, caption, group.
struct ProductionSwitch {
    const char* column;
    const char* caption;
    const char* group;
};
const std::vector<ProductionSwitch>& productionSwitches();

class TfrmMrpPareameters : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmMrpPareameters(QWidget* parent = nullptr);

    db::DataSet* dtsMrpSys;
    std::vector<ui::DBCheckBox*> boxes;   // in productionSwitches() order
    QPushButton* suidbSave;               // 确  定
    QPushButton* suidbCancel;             // 取 消

    // The box of a column (null when none).
    ui::DBCheckBox* box(const QString& column) const;

    void suidbSaveClick();
    // The receipt basis kept consistent as a box is ticked.
    void suiDBBGInStoreClick(ui::DBCheckBox* sender);
    // The hand-over document and its report shown in or left out of the
    // module lists, as the row's NoSCMove says.
    void ApplyHandoverModules();

protected:
    void FormShow() override;

private:
    bool hasRow_ = false;
};

} // namespace office
