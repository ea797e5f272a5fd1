/*
 * Shows the costing options of CBSysSet as radio groups, a percentage and a check box, and writes
 * them back. FormShow opens the dataset and fills the controls from its current row; saving reuses
 * that same dataset, so it depends on FormShow having run. Each radio choice is stored as its
 * position in the caption list, and changes reach the table only when the batch is sent.
 */
#include "production/costing/CBSysSet.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace costing {

namespace {

// The position is the stored value, so 按标准工时分配 is saved as 2. Reordering or inserting captions
// would change the meaning of settings already stored; new ones belong at the end, with the count
// passed to radioGroup raised.
const char* const AllotMethods[] = {"平均分配", "按实际工时分配", "按标准工时分配", "按产品产量分配"};
const char* const ProgressMethods[] = {"在产品不计算成本", "在产品按所耗用的原材料计算（原材料按与完工产品比例）",
                                       "在产品按完工产品计算成本", "按产成品约当量法计算"};

// The id given to each button is its index, which lets loading and saving use the number directly.
// Count must not exceed the length of items. No button starts checked.
QButtonGroup* radioGroup(QWidget* owner, QVBoxLayout* layout, const char* objectName, const char* const* items, int count)
{
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QString::fromLatin1(objectName));
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(items[i]), owner);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return group;
}

QButtonGroup* methodBox(QWidget* owner, QGridLayout* grid, int row, int column, const char* caption,
                        const char* objectName)
{
    auto* box = new QGroupBox(QString::fromUtf8(caption), owner);
    auto* layout = new QVBoxLayout(box);
    QButtonGroup* group = radioGroup(box, layout, objectName, AllotMethods, 4);
    grid->addWidget(box, row, column);
    return group;
}

} // namespace

TfrmCBSysSet::TfrmCBSysSet(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmCBSysSet"), parent)
{
    setWindowTitle(QStringLiteral("成本参数设置"));
    // Created without a parent; it gets one when it is added to the dialog's layout further down.
    auto* grid = new QGridLayout;
    rgJJCLAllot = methodBox(this, grid, 0, 0, "间接材料费用分配", "rgJJCLAllot");
    rgRGAllot = methodBox(this, grid, 0, 1, "人工成本分配", "rgRGAllot");
    rgZZAllot = methodBox(this, grid, 0, 2, "制造成本分配", "rgZZAllot");

    auto* progress = new QGroupBox(QStringLiteral("在产品成本计算方法"), this);
    auto* progressLayout = new QVBoxLayout(progress);
    rgOnProductCost = radioGroup(progress, progressLayout, "rgOnProductCost", ProgressMethods, 4);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("约当系数"), progress));
    suidbAllotRate = new QLineEdit(progress);
    suidbAllotRate->setObjectName(QStringLiteral("suidbAllotRate"));
    // The validator only guides typing: a field left empty is still possible, so the save parses
    // the text itself.
    suidbAllotRate->setValidator(new QDoubleValidator(0, 100, 2, suidbAllotRate));
    suidbAllotRate->setMaximumWidth(80);
    rateRow->addWidget(suidbAllotRate);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), progress));
    rateRow->addStretch(1);
    progressLayout->addLayout(rateRow);
    grid->addWidget(progress, 1, 0, 1, 3);

    suidbNoSCTakeAllot = new QCheckBox(QStringLiteral("非生产订单领料按间接材料费用分配"), this);
    suidbNoSCTakeAllot->setObjectName(QStringLiteral("suidbNoSCTakeAllot"));
    grid->addWidget(suidbNoSCTakeAllot, 2, 0, 1, 3);

    suidbSave = makeButton("suidbSave", "确  定");
    suidbCancel = makeButton("suidbCancel", "取 消");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ui::buttonRow({suidbSave, suidbCancel}));
    connect(suidbSave, &QPushButton::clicked, this, &TfrmCBSysSet::suidbSaveClick);
    // Closing without saving loses the edits, as the controls are copied into the dataset only by
    // the save.
    connect(suidbCancel, &QPushButton::clicked, this, [this] { Close(); });
}

// Defined here because the unique_ptr member needs the complete DataSet type to delete it.
TfrmCBSysSet::~TfrmCBSysSet() = default;

void TfrmCBSysSet::FormShow()
{
    TfrmRootDialog::FormShow();
    options_ = std::make_unique<db::DataSet>(&connection());
    options_->setCommandText(QStringLiteral("Select* From CBSysSet"));
    // In batch mode a posted row stays on the client until updateBatch sends it.
    options_->setLockType(db::LockType::BatchOptimistic);
    options_->open();
    // An id without a button yields null and leaves the group as it is. With a stored 7 in a fresh
    // dialog nothing is checked, checkedId is -1, and the save then keeps the 7.
    const auto check = [this](QButtonGroup* group, const char* field) {
        if (QAbstractButton* button = group->button(int(options_->fieldByName(QString::fromLatin1(field)).asInteger())))
            button->setChecked(true);
    };
    check(rgJJCLAllot, "JJCLAllot");
    check(rgRGAllot, "RGAllot");
    check(rgZZAllot, "ZZAllot");
    check(rgOnProductCost, "OnProductCost");
    // QString::number writes a decimal point whatever the system locale, matching the C locale
    // used to parse it on save: 12.5 is shown and read back as 12.5.
    suidbAllotRate->setText(QString::number(options_->fieldByName(QStringLiteral("AllotRate")).asFloat()));
    suidbNoSCTakeAllot->setChecked(options_->fieldByName(QStringLiteral("NoSCTakeAllot")).asBoolean());
}

void TfrmCBSysSet::suidbSaveClick()
{
    bool number = false;
    const double rate = QLocale::c().toDouble(suidbAllotRate->text().trimmed(), &number);
    // Checked before the dataset enters edit state, so a bad entry leaves the row untouched and
    // the dialog open.
    if (!number) {
        common::ShowInfo(QStringLiteral("请输入正确的约当系数！"));
        suidbAllotRate->setFocus();
        return;
    }
    // Editing needs a current row; with an empty table the dialog closes and nothing is written.
    if (options_->isEmpty())
        return Close();
    options_->edit();
    const auto store = [this](QButtonGroup* group, const char* field) {
        if (group->checkedId() >= 0)
            options_->fieldByName(QString::fromLatin1(field)).setAsInteger(group->checkedId());
    };
    store(rgJJCLAllot, "JJCLAllot");
    store(rgRGAllot, "RGAllot");
    store(rgZZAllot, "ZZAllot");
    store(rgOnProductCost, "OnProductCost");
    // Stored as the percentage typed, so 50 is saved as 50 and not as 0.5.
    options_->fieldByName(QStringLiteral("AllotRate")).setAsFloat(rate);
    options_->fieldByName(QStringLiteral("NoSCTakeAllot")).setAsBoolean(suidbNoSCTakeAllot->isChecked());
    // Post completes the row locally and updateBatch sends it, so all six settings go out
    // together; without the second call the table would stay unchanged.
    options_->post();
    options_->updateBatch();
    Close();
}

} // namespace costing
