#pragma once
// The list windows of the base-data family, which differ only in data:
// caption, template, table, category tree, editor and the main-menu report
// items copied into "报表". The table of members is ListSetups
// (BaseLists.cpp); each class only names its row.

#include "forms/RootBaseInfo.h"

#include <vector>

namespace basefamily {

const std::vector<forms::BaseListSetup>& ListSetups();
const forms::BaseListSetup& ListSetupOf(const QString& formName);

class TfrmBaseList : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    TfrmBaseList(const forms::BaseListSetup& setup, QWidget* parent);
};

class TfrmClientLevelInfo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmClientLevelInfo(QWidget* parent = nullptr);
};

class TfrmStoreInfo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmStoreInfo(QWidget* parent = nullptr);
};

class TfrmBrandInfo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmBrandInfo(QWidget* parent = nullptr);
};

class TfrmWCenter : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmWCenter(QWidget* parent = nullptr);
};

class TfrmProcess : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmProcess(QWidget* parent = nullptr);
};

class TfrmInOutTypeInFo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmInOutTypeInFo(QWidget* parent = nullptr);
};

class TfrmBalanceType : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmBalanceType(QWidget* parent = nullptr);
};

class TfrmRePayTypeInfo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmRePayTypeInfo(QWidget* parent = nullptr);
};

class TfrmExpenseInfo : public TfrmBaseList {
    Q_OBJECT
public:
    explicit TfrmExpenseInfo(QWidget* parent = nullptr);
};

} // namespace basefamily
