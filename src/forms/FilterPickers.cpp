/*
 * Finds and runs the picker that supplies a filter value. A field's TypeValue is turned into a
 * picker name, and the name into a function that other code registered at run time; pick runs that
 * function or, when there is none, asks for the key and text in a small dialog. All registrations
 * sit in one table shared by the whole program, which has no lock, so calls belong on the user
 * interface thread.
 */
#include "forms/FilterPickers.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

namespace forms {

namespace {

// Created on the first call, so a registration made during start-up cannot meet an unconstructed
// table.
QHash<QString, FilterPicker>& pickers()
{
    static QHash<QString, FilterPicker> registered;
    return registered;
}

// Stands in for a picker whose area is not built yet: the key and the shown
// text are typed.
std::optional<PickedValue> pickByTyping(const QString& name, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("frmFilterPickerStub"));
    dialog.setWindowTitle(FilterPickerRegistry::caption(name));
    auto* key = new QLineEdit(&dialog);
    key->setObjectName(QStringLiteral("edtKey"));
    auto* shown = new QLineEdit(&dialog);
    shown->setObjectName(QStringLiteral("edtShown"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确  定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取  消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(QStringLiteral("编号："), key);
    layout->addRow(QStringLiteral("名称："), shown);
    layout->addRow(buttons);

    // Cancelling and confirming a blank key are the same to the caller: no choice.
    if (ui::runModal(dialog) != QDialog::Accepted || key->text().trimmed().isEmpty())
        return std::nullopt;
    const QString keyText = key->text().trimmed();
    const QString shownText = shown->text().trimmed();
    // Key G1 with no name gives G1 for both, so the value edit is not left blank after a pick.
    return PickedValue{keyText, shownText.isEmpty() ? keyText : shownText};
}

} // namespace

QString FilterPickerRegistry::caption(const QString& name)
{
    static const QHash<QString, QString> captions = {
        {Goods, QStringLiteral("商品")},
        {Client, QStringLiteral("客户")},
        {Supplier, QStringLiteral("供应商")},
        {Store, QStringLiteral("仓库")},
        {Salesman, QStringLiteral("业务员")},
        {Employee, QStringLiteral("职员")},
        {ExpenseItem, QStringLiteral("费用项目")},
        {AccSubject, QStringLiteral("结算帐户")},
        {Shop, QStringLiteral("门店")},
        {Cashier, QStringLiteral("收银员")},
        {SupplierType, QStringLiteral("供应商类别")},
        {GoodsType, QStringLiteral("商品类别")},
        {ClientType, QStringLiteral("客户类别")},
        {ExpenseType, QStringLiteral("费用/收入类别")},
        {Department, QStringLiteral("部门资料")},
    };
    // A name without an entry serves as its own caption.
    return captions.value(name, name);
}

// A new number must also lie within 10 to 26, the range cmbFieldNameClick treats as picker fields,
// or the button never appears for it. An empty result makes btnPickClick stop.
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
    // Inserting overwrites, so the last registration of a name wins.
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
    // Calling an empty std::function would throw, so one is treated like a name that is not
    // registered.
    if (it == pickers().constEnd() || !*it)
        return pickByTyping(name, owner);
    // A copy: the picker may register or replace pickers while it runs.
    const FilterPicker picker = *it;
    return picker(owner);
}

} // namespace forms
