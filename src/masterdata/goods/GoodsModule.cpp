#include "masterdata/goods/GoodsModule.h"

#include "forms/FilterPickers.h"
#include "forms/registry/FormRegistry.h"
#include "masterdata/goods/GoodsEdit.h"
#include "masterdata/goods/GoodsInfo.h"
#include "masterdata/goods/GoodsType.h"
#include "platform/db/SearchIndex.h"

namespace goods {

void registerModule()
{
    // The goods picker and the goods list find goods by a part of the code or name.
    db::SearchIndex::declare(QStringLiteral("JBGoods"), {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName")});
    forms::registerForm<TfrmGoodsInfo>();
    forms::registerForm<TfrmGoodsType>();
    // The editor, opened by the goods picker by name.
    forms::registerForm<TfrmGoodsEdit>();
    forms::FilterPickerRegistry::add(forms::FilterPickerRegistry::GoodsType,
                                     [](QWidget* owner) -> std::optional<forms::PickedValue> {
                                         TfrmGoodsType dialog(owner);
                                         dialog.ShowModal();
                                         if (dialog.PickedNo.isEmpty())
                                             return std::nullopt;
                                         return forms::PickedValue{dialog.PickedNo, dialog.PickedName};
                                     });
}

} // namespace goods
