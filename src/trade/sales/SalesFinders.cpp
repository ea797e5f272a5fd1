#include "trade/sales/SalesFinders.h"

#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"

namespace sales {

namespace {

const framework::FinderSetup SOrderFinder{.name = "frmSelectSOrder",
                                          .caption = "选择销售订单",
                                          .dataNo = "SQLSelectSOrder",
                                          .detailDataNo = "SQLSelectSOrderDetail"};
const framework::FinderSetup ReSOrderFinder{.name = "frmSelectReSOrder",
                                            .caption = "选择销售退回单",
                                            .dataNo = "SQLSelectSReOrder",
                                            .detailDataNo = "SQLSelectSReOrderDetail"};
const framework::FinderSetup CKXSOrderFinder{.name = "frmSelectCKXSOrder",
                                             .caption = "选择销售出库单",
                                             .dataNo = "SQLSelectCKXS",
                                             .detailDataNo = "SQLSelectCKXSDetail"};

} // namespace

void registerSalesFinders()
{
    framework::registerFinder(SOrderFinder);
    framework::registerFinder(ReSOrderFinder);
    framework::registerFinder(CKXSOrderFinder);
}

QString openSourceCondition(const QString& clientNo, const QString& storeNo, bool withFinished)
{
    QString condition = QStringLiteral(" 1=1 ");
    if (!clientNo.isEmpty())
        condition += QStringLiteral(" And a.ClientNo=") + db::quoted(clientNo);
    if (!storeNo.isEmpty())
        condition += QStringLiteral(" And a.StoreNo=") + db::quoted(storeNo);
    if (!withFinished)
        condition += QStringLiteral(" And IsNull(FinishFlag,0)=0");
    return condition + QStringLiteral(" And ISNull(a.StopFlag,0)=0 And CheckFlag=1 And "
                                      "isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 ");
}

QString selectSourceDocument(db::Connection& connection, const QString& finder, const QString& condition,
                             const QString& detailCondition, QWidget* owner)
{
    std::unique_ptr<framework::TfrmRootSelectOrder> form = framework::createFinder(finder, owner);
    if (!form)
        return {};
    form->DetailCondition = detailCondition;
    form->MainCondition = condition;
    form->ConditionText.clear();
    form->WorkOn(connection);
    form->ShowModal();
    return form->SelectedOrderNo;
}

} // namespace sales
