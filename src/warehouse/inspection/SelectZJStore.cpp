/*
 * Lists the stock of one preset store in the shared picker and lets the user tick rows in memory.
 * InitForm runs the base set-up, then reopens dtsSelect on the picker's SQL template, filtered by
 * PresetStoreNo, so the caller must set that field before InitForm runs. The base's two editor
 * buttons are rewired to set or clear btSelect on all rows, and the caller reads the ticks from
 * the dataset while the form still exists.
 */
#include "warehouse/inspection/SelectZJStore.h"

#include "common/DataSetRows.h"
#include "common/SqlTemplates.h"
#include "platform/db/DataSet.h"

#include <QPushButton>
#include <QTreeWidget>

namespace inspection {

namespace {

const forms::PickerSetup ZJStorePicker{.formName = "frmSelectZJStore",
                                       .caption = "选择仓库商品",
                                       .dataNo = "SQLSelectZJStore",
                                       .keyField = "GoodsNo",
                                       .codeField = "GoodsCode",
                                       .nameField = "GoodsName"};

} // namespace

TfrmSelectZJStore::TfrmSelectZJStore(QWidget* owner) : TfrmSelect(ZJStorePicker, owner)
{
    // The editor's buttons serve the ticks here.
    for (QPushButton* b : {btnAdd, btnEdit})
        b->disconnect();
    btnAdd->setText(QStringLiteral("全选"));
    btnEdit->setText(QStringLiteral("全清"));
    connect(btnAdd, &QPushButton::clicked, this, [this] { suibtAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { suibtEditClick(); });
    tvType->hide();
}

void TfrmSelectZJStore::InitForm()
{
    TfrmSelect::InitForm();
    tvType->hide();
    const std::optional<QString> sql = common::GetModuleSql(connection(), DataNo);
    if (!sql)
        return;
    // The store's stock, its ticks kept in memory.
    dtsSelect->close();
    dtsSelect->setLockType(db::LockType::BatchOptimistic);
    dtsSelect->setLocalOnly(true);
    dtsSelect->setReadingOnly(true);   // an operator's template only reads
    // The template receives the condition as text, while the store number itself travels as a
    // parameter.
    dtsSelect->setCommandText(common::FormatTemplate(*sql, QStringLiteral("a.StoreNo=:StoreNo")));
    // Starts from an empty parameter set so that nothing from the base's command stays bound to
    // this one.
    dtsSelect->parameters() = db::Parameters();
    dtsSelect->parameters().set(QStringLiteral("StoreNo"), PresetStoreNo);
    dtsSelect->open();
}

void TfrmSelectZJStore::btnSelectClick()
{
    // A tick just made may still be in an unposted edit; posting stores it before the form closes.
    if (dtsSelect->isOpen() && dtsSelect->state() != db::DataSetState::Browse)
        dtsSelect->post();
    Selected = true;
    setModalResult(1);
    if (isVisible())
        Close();
}

void TfrmSelectZJStore::suibtAddClick()
{
    if (dtsSelect->isOpen())
        common::SetBoolAllRows(*dtsSelect, QStringLiteral("btSelect"), true);
}

void TfrmSelectZJStore::suibtEditClick()
{
    if (dtsSelect->isOpen())
        common::SetBoolAllRows(*dtsSelect, QStringLiteral("btSelect"), false);
}

} // namespace inspection
