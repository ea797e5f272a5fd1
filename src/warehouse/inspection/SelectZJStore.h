#pragma once
// TfrmSelectZJStore (选择仓库商品): the stock of one store, for the stock
// inspection to tick goods from. It opens on the store its caller presets;
// 全选 ticks every row, 全清 clears every tick, 选择 keeps the pending tick
// and closes, 退出 closes. The caller reads the ticked rows (btSelect) after
// it closed, however it was closed. Its search lists matching stock of every
// store, as the picker base searches.

#include "forms/Select.h"

namespace inspection {

class TfrmSelectZJStore : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectZJStore(QWidget* owner = nullptr);

    QString PresetStoreNo;   // the store whose stock is listed first

    void InitForm() override;
    void btnSelectClick() override;
    void suibtAddClick();    // 全选
    void suibtEditClick();   // 全清
};

} // namespace inspection
