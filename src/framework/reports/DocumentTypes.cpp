/*
 * Turns the type name shown on a document row into the class name of the form that displays it.
 * The pairs sit in a fixed table that is copied into a hash on the first call, and later calls do
 * one lookup in that hash. Matching is exact apart from blanks at either end, so a changed type
 * text needs its own row here.
 */
#include "framework/reports/DocumentTypes.h"

#include <QHash>

namespace framework {

QString DocumentFormOf(const QString& typeName)
{
    // The lambda runs once, on the first call; the hash is constant afterwards, so callers share
    // it without copying.
    static const QHash<QString, QString> forms = [] {
        // Two names may share one form, as 采购收货入库单 and 采购退货出库单 both give TfrmCKJHOrder, so the
        // table can't be read backwards from form to type.
        static const char* const table[][2] = {
            {"进货订单", "TfrmBuyOrder"},
            {"进货退回单", "TfrmBuyReturnOrder"},
            {"销售订单", "TfrmSaleOrder"},
            {"销售退回单", "TfrmSaleReturnOrder"},
            {"采购收货入库单", "TfrmCKJHOrder"},
            {"采购退货出库单", "TfrmCKJHOrder"},
            {"销售发货出库单", "TfrmCKXSOrder"},
            {"销售退货入库单", "TfrmCKXSOrder"},
            {"采购费用单", "TfrmJHExpense"},
            {"采购付款单", "TfrmJHPay"},
            {"销售费用单", "TfrmXSExpense"},
            {"销售收款单", "TfrmXSPay"},
            {"期初库存录入单", "TfrmInitStoreGoods"},
            {"调拨单", "TfrmCKMove"},
            {"其他收发货单", "TfrmCKOtherInOut"},
            {"组装单", "TfrmCKCombine"},
            {"拆卸单", "TfrmCKDepart"},
            {"报损单", "TfrmCKLose"},
            {"盘点单(方法一)", "TfrmCKCheck"},
            {"盘点单(方法二)", "TfrmCKAllCheck"},
            {"盘点数录入单(方法二)", "TfrmCKInputCheck"},
            {"成本调价单", "TfrmCKAdjPrice"},
            {"其他费用单", "TfrmCWExpense"},
            {"其他收入单", "TfrmCWIncome"},
            {"银行存取款单", "TfrmCWBank"},
            {"主生产计划单", "TfrmSCMPlan"},
            {"领料单", "TfrmSCTakeMaterial"},
            {"退料单", "TfrmReturnMaterial"},
            {"生产验收入库单", "TfrmSCInStoreOrder"},
            {"生产订单", "TfrmSCOrder"},
            {"派工单", "TfrmSCProcess"},
            {"工序交接单", "TfrmSCMove"},
            {"工序汇报单", "TfrmSCHB"},
            {"MRP生产计划单", "TfrmMrpSC"},
            {"MRP采购计划单", "TfrmMrpCG"},
            {"MRP委外计划单", "TfrmMrpWW"},
            {"委外订单", "TfrmWWOrder"},
            {"委外领料", "TfrmWWTakeMaterial"},
            {"委外退料", "TfrmWWRetureMaterial"},
            {"委外入库单", "TfrmWWInStore"},
            {"采购质检单", "TfrmZJJHCheck"},
            {"销售质检单", "TfrmZJXSCheck"},
            {"生产质检单", "TfrmZJSCCheck"},
            {"库存产品质检单", "TfrmZJStoreCheck"},
            {"委外质检单", "TfrmZJWWCheck"},
            {"请假与打卡调整申请单", "TfrmHRAdjust"},
            {"计时计件工资单", "TfrmGZJSJJOrder"},
            {"考勤工资单", "TfrmKQWage"},
            {"工资录入与支付单", "TfrmGZInert"},
        };
        QHash<QString, QString> byName;
        // The Chinese names need UTF-8 decoding, while the class names are plain ASCII. A name
        // entered twice would keep its later row.
        for (const auto& row : table)
            byName.insert(QString::fromUtf8(row[0]), QString::fromLatin1(row[1]));
        return byName;
    }();
    return forms.value(typeName.trimmed());
}

} // namespace framework
