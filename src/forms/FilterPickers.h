#pragma once
// The pickers and category dialogs the advanced filter dialog opens to fill a
// value: the record pickers of goods, clients, suppliers, stores, salesmen,
// employees, expense items, settlement accounts, shops and cashiers, and the
// category dialogs of suppliers, goods, clients, expenses and income, and
// departments. They belong to the areas above this layer, which register
// them here by name when they are built; the filter dialog reaches them by
// the TypeValue of a filter field.
//
//   forms::FilterPickerRegistry::add(forms::FilterPickerRegistry::Goods,
//       [](QWidget* owner) -> std::optional<forms::PickedValue> { ... });

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace forms {

// The record or node chosen: its key (used in SQL) and the text shown.
struct PickedValue {
    QString key;
    QString shown;
};

// Opens the picker modally over owner; nothing when the user chose nothing.
// A record picker opens with an empty search value and the extra condition
// "1=1"; a category dialog returns the node picked by double click.
using FilterPicker = std::function<std::optional<PickedValue>(QWidget* owner)>;

class FilterPickerRegistry {
public:
    // Record pickers (TypeValue 10 to 19), key field -> shown field.
    static inline const QString Goods = QStringLiteral("Goods");               // 10 GoodsNo -> GoodsName
    static inline const QString Client = QStringLiteral("Client");             // 11 ClientNo -> ClientName
    static inline const QString Supplier = QStringLiteral("Supplier");         // 12 SupplierNo -> SupplierName
    static inline const QString Store = QStringLiteral("Store");               // 13 storeNo -> StoreName
    static inline const QString Salesman = QStringLiteral("Salesman");         // 14 EmployeeNo -> EmployeeName
    static inline const QString Employee = QStringLiteral("Employee");         // 15 EmployeeNo -> EmployeeName
    static inline const QString ExpenseItem = QStringLiteral("ExpenseItem");   // 16 ExpenseNo -> ExpenseCode
    static inline const QString AccSubject = QStringLiteral("AccSubject");     // 17 AccSubjectNo -> AccSubjectName
    static inline const QString Shop = QStringLiteral("Shop");                 // 18 ShopNo -> ShopNAme
    static inline const QString Cashier = QStringLiteral("Cashier");           // 19 CashierNo -> CashierName
    // Category dialogs, node id -> node name.
    static inline const QString SupplierType = QStringLiteral("SupplierType"); // 20 供应商类别
    static inline const QString GoodsType = QStringLiteral("GoodsType");       // 21 商品类别
    static inline const QString ClientType = QStringLiteral("ClientType");     // 22 客户类别
    static inline const QString ExpenseType = QStringLiteral("ExpenseType");   // 25 费用/收入类别
    static inline const QString Department = QStringLiteral("Department");     // 26 部门资料

    // The picker a TypeValue opens; empty for the other types (23 and 24
    // show the picker button without a picker).
    static QString nameOfTypeValue(int typeValue);

    // Registers (or replaces) the picker of that name; an empty function
    // removes it.
    static void add(const QString& name, FilterPicker picker);
    static void remove(const QString& name);
    static bool contains(const QString& name);
    // Runs the picker of that name. A name nobody registered yet opens a
    // stand-in (dialog "frmFilterPickerStub", captioned with what is picked)
    // that asks for the key (edtKey, "编号：") and the shown text (edtShown,
    // "名称：", the key when left empty); a blank key is no choice.
    static std::optional<PickedValue> pick(const QString& name, QWidget* owner);
    // What the picker of that name picks ("商品", "供应商类别", ...).
    static QString caption(const QString& name);
};

} // namespace forms
