#pragma once
// Form names (ModuleNo) the shared document, posting and menu code tests for.
// A document window's ModuleNo is its form name; compare with these instead of
// spelling the names again.

#include <QString>

namespace framework::modules {

inline const QString BuyOrder = QStringLiteral("frmBuyOrder");
inline const QString SaleOrder = QStringLiteral("frmSaleOrder");
inline const QString BuyReturnOrder = QStringLiteral("frmBuyReturnOrder");
inline const QString SaleReturnOrder = QStringLiteral("frmSaleReturnOrder");
inline const QString CKJHOrder = QStringLiteral("frmCKJHOrder");
inline const QString CKXSOrder = QStringLiteral("frmCKXSOrder");
inline const QString CKMove = QStringLiteral("frmCKMove");
inline const QString CKCheck = QStringLiteral("frmCKCheck");
inline const QString InitStoreGoods = QStringLiteral("frmInitStoreGoods");
inline const QString SCTakeMaterial = QStringLiteral("frmSCTakeMaterial");
inline const QString CWIncome = QStringLiteral("frmCWIncome");
inline const QString SCInStoreOrder = QStringLiteral("frmSCInStoreOrder");
inline const QString WWInStore = QStringLiteral("frmWWInStore");
inline const QString WWTakeMaterial = QStringLiteral("frmWWTakeMaterial");

// The purchase and the sales order: their un-audit deletes the audited
// documents they generated.
inline bool IsOrderWithGeneratedDocuments(const QString& moduleNo)
{
    return moduleNo == BuyOrder || moduleNo == SaleOrder;
}

} // namespace framework::modules
