#pragma once
// The list windows of the retail back office: shops, counter groups,
// cashiers, cards, discount bands by points and top-ups. Each is a row of
// RetailListSetups (RetailLists.cpp) with its template, table and editor;
// the cashiers' and the top-ups' lists delete more than their own row.

#include "forms/RootBaseInfo.h"

namespace shops {

const forms::BaseListSetup& RetailListSetup(const QString& formName);

class TfrmShopInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmShopInfo(QWidget* parent = nullptr);
};

class TfrmShopTemInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmShopTemInfo(QWidget* parent = nullptr);
};

// A cashier goes with its till rights, in one transaction.
class TfrmCashierInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmCashierInfo(QWidget* parent = nullptr);

protected:
    void DeleteRecord(const QString& key) override;
};

class TfrmCardsInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmCardsInfo(QWidget* parent = nullptr);
};

class TfrmCardDiscount : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmCardDiscount(QWidget* parent = nullptr);
};

// A top-up deleted takes its amount off its card, in one transaction.
class TfrmAddCardAmount : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmAddCardAmount(QWidget* parent = nullptr);

protected:
    void DeleteRecord(const QString& key) override;
};

} // namespace shops
