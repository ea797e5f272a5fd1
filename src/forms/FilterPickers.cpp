#include "forms/FilterPickers.h"

#include <QHash>

namespace forms {

namespace {

QHash<QString, FilterPicker>& pickers()
{
    static QHash<QString, FilterPicker> registered;
    return registered;
}

} // namespace

QString FilterPickerRegistry::nameOfTypeValue(int typeValue)
{
    switch (typeValue) {
    case 10: return Goods;
    case 11: return Client;
    case 12: return Supplier;
    case 13: return Store;
    case 14: return Salesman;
    case 15: return Employee;
    case 16: return ExpenseItem;
    case 17: return AccSubject;
    case 18: return Shop;
    case 19: return Cashier;
    case 20: return SupplierType;
    case 21: return GoodsType;
    case 22: return ClientType;
    case 25: return ExpenseType;
    case 26: return Department;
    default: return {};
    }
}

void FilterPickerRegistry::add(const QString& name, FilterPicker picker)
{
    if (picker)
        pickers().insert(name, std::move(picker));
    else
        pickers().remove(name);
}

void FilterPickerRegistry::remove(const QString& name)
{
    pickers().remove(name);
}

bool FilterPickerRegistry::contains(const QString& name)
{
    return pickers().contains(name);
}

std::optional<PickedValue> FilterPickerRegistry::pick(const QString& name, QWidget* owner)
{
    const auto it = pickers().constFind(name);
    if (it == pickers().constEnd() || !*it)
        return std::nullopt;
    // A copy: the picker may register or replace pickers while it runs.
    const FilterPicker picker = *it;
    return picker(owner);
}

} // namespace forms
