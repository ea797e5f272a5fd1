#pragma once
// The pickers of the base lists: each names its template, its key, code and
// name columns, its category tree, its record editor (by its registered class
// name) and the module whose rights govern 新 增 and 修 改. The setups stand
// in one table (BasePickers.cpp); the classes only pick their row.

#include "forms/Select.h"

#include <vector>

namespace masterdata {

// Every picker's row, by form name ("frmSelectStore"); throws when none.
const forms::PickerSetup& PickerSetupOf(const QString& formName);
const std::vector<forms::PickerSetup>& PickerSetups();

class TfrmSelectEmployee : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectEmployee(QWidget* owner = nullptr);
};

// 修 改 hidden.
class TfrmSelectClient : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectClient(QWidget* owner = nullptr);
};

class TfrmSelectSupplier : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectSupplier(QWidget* owner = nullptr);
};

// Settlement accounts.
class TfrmSelectRePay : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectRePay(QWidget* owner = nullptr);
};

class TfrmSelectStore : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectStore(QWidget* owner = nullptr);
};

// Single goods; no editor, no rights module.
class TfrmSelectGoodsOne : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectGoodsOne(QWidget* owner = nullptr);
};

class TfrmSelectQTShop : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectQTShop(QWidget* owner = nullptr);
};

class TfrmSelectCashier : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectCashier(QWidget* owner = nullptr);
};

class TfrmSelectWCenter : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectWCenter(QWidget* owner = nullptr);
};

class TfrmSelectProcess : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectProcess(QWidget* owner = nullptr);
};

// Member and stored-value cards.
class TfrmSelectCards : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectCards(QWidget* owner = nullptr);
};

// Document types; 新 增 and 修 改 hidden, the tree panel empty.
class TfrmSelectTableName : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmSelectTableName(QWidget* owner = nullptr);
};

} // namespace masterdata
