/*
 * Describes the retail list windows as rows of one table and builds each window from the row of
 * its form name. The shared base does the listing and the opening of editors from that row. Two
 * windows override the deletion to change a second table as well: they wrap the base deletion and
 * their own statements in RunInTransaction, so a throw from either undoes both.
 */
#include "retail/shops/RetailLists.h"

#include "platform/db/Connection.h"
#include "retail/shops/CardBalance.h"
#include "retail/shops/RetailTransaction.h"

#include <stdexcept>
#include <vector>

namespace shops {

namespace {

// The table is a function-local static: it is built on the first call and then stays, so the
// references RetailListSetup hands out remain valid while the windows use them.
const std::vector<forms::BaseListSetup>& setups()
{
    static const std::vector<forms::BaseListSetup> table = {
        {.formName = "frmShopInfo", .caption = "零售店资料", .dataNo = "SQLShopInfo", .mainTable = "QTShop",
         .editorClass = "TfrmShopInfoEdit"},
        {.formName = "frmShopTemInfo", .caption = "柜组资料", .dataNo = "SQLShopTemInfo", .mainTable = "QTShopTem",
         .editorClass = "TfrmShopTemEdit"},
        {.formName = "frmCashierInfo", .caption = "收银员资料", .dataNo = "SQLCashier", .mainTable = "QTCashier",
         .editorClass = "TfrmCashierEdit"},
        {.formName = "frmCardsInfo", .caption = "会员卡/储值卡资料", .dataNo = "SQLCardsInfo", .mainTable = "QTCards",
         .editorClass = "TfrmCardsInfoEdit"},
        {.formName = "frmCardDiscount", .caption = "累计积分折扣设置", .dataNo = "SQLCardDiscount",
         .mainTable = "QTCardDiscount", .editorClass = "TfrmCardDiscountEdit"},
        {.formName = "frmAddCardAmount", .caption = "储值卡冲值", .dataNo = "SQLQTAddCardAmount",
         .mainTable = "QTADDCardAmount", .editorClass = "TfrmAddCardAmountEdit"},
    };
    return table;
}

} // namespace

// Searches from the first row for an exact, case-sensitive match. An unknown name throws, and
// since the constructors call this for their base's argument, such a window is never built. A new
// list therefore needs its row in setups() as well as its class.
const forms::BaseListSetup& RetailListSetup(const QString& formName)
{
    for (const forms::BaseListSetup& setup : setups())
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no retail list " + formName.toStdString());
}

TfrmShopInfo::TfrmShopInfo(QWidget* parent) : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmShopInfo")), parent) {}
TfrmShopTemInfo::TfrmShopTemInfo(QWidget* parent)
    : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmShopTemInfo")), parent) {}
TfrmCashierInfo::TfrmCashierInfo(QWidget* parent)
    : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmCashierInfo")), parent) {}
TfrmCardsInfo::TfrmCardsInfo(QWidget* parent) : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmCardsInfo")), parent) {}
TfrmCardDiscount::TfrmCardDiscount(QWidget* parent)
    : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmCardDiscount")), parent) {}
TfrmAddCardAmount::TfrmAddCardAmount(QWidget* parent)
    : TfrmRootBaseInfo(RetailListSetup(QStringLiteral("frmAddCardAmount")), parent) {}

void TfrmCashierInfo::DeleteRecord(const QString& key)
{
    // The rights go first, so no right is left naming a cashier who is gone. If the base deletion
    // then throws, the rollback brings the rights back.
    RunInTransaction(connection(), [&] {
        db::Parameters params;
        params.set(QStringLiteral("CashierNo"), key);
        connection().execute(QStringLiteral("Delete From QTCashierRight Where CashierNo=:CashierNo"), &params);
        TfrmRootBaseInfo::DeleteRecord(key);
    });
}

void TfrmAddCardAmount::DeleteRecord(const QString& key)
{
    RunInTransaction(connection(), [&] {
        // The card and amount must be read before the deletion, because afterwards the row that
        // holds them is gone.
        const AppliedTopUp stored = StoredTopUp(connection(), key);
        TfrmRootBaseInfo::DeleteRecord(key);
        // Deleting a top-up of 200 adds -200 to its card. Without a card code there is no balance
        // to correct, and just the row is deleted.
        if (!stored.cardsCode.isEmpty())
            AddToCardAmount(connection(), stored.cardsCode, -stored.amount);
    });
}

} // namespace shops
