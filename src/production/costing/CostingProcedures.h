#pragma once
// The costing procedures the wizard and the cost document call. A period
// holds the audited documents dated from its BeginDate to its EndDate, both
// compared as date-times (begin <= date <= end), so a document of the day
// one period ends and the next begins falls in the period whose times
// enclose it.
//
//   P_CHeckNoCheckOrder  @BeginDate, @EndDate, out @OrderName
//   P_GetCBAllotRate     @SCBeginDate, @SCEndDate, @HBBeginDate, @HBEndDate, @OnProductCost, @OnAllotRate
//   P_AutoAllotZJCL      @BeginDate, @EndDate                       rows of direct material
//   P_AotoAllotCBJJCL    @BeginDate, @EndDate, @JJCLAllot, @NoSCTakeAllot
//   P_AutoAllotZJRG      @BeginDate, @EndDate, @RGAllot             rows of direct labour
//   P_AutoAllotJJRG      @BeginDate, @EndDate, @RGAllot             rows of indirect labour
//   P_AutoAllotZZ        @BeginDate, @EndDate, @ZZAllot             rows of overhead
//   P_CostSelfMadeParts  @BeginDate, @EndDate, @JJCLAllot, @NoSCTakeAllot, @RGAllot, @ZZAllot
//                        the period's issues of self-made goods priced at their unit cost of the
//                        period (the parts before the products made from them), or their last cost
//   P_CreateCBDetail     @OrderNo                                   CBDetail of a stored calculation
//   P_UpdateCBCurrCost   @OrderNo, @Checkflag (0 apply, 1 take back): the goods' cost prices, the
//                        period's audited production stock-in lines of the goods valued at them
//                        (their values before kept in CBInStoreValue), the goods' lot rows

#include <QString>

namespace costing {

// The allocation methods of the options (JJCLAllot, RGAllot, ZZAllot).
enum AllotMethod { Evenly = 0, ByWorkTime = 1, ByStandardTime = 2, ByOutput = 3 };

// The work-in-progress methods (OnProductCost).
enum ProgressMethod { NoProgressCost = 0, ProgressMaterialOnly = 1, ProgressAsFinished = 2, EquivalentUnits = 3 };

// The name of the pool of material issued outside production orders.
inline QString UnlinkedIssuesName() { return QStringLiteral("非生产订单领料"); }

void registerCostingProcedures();

} // namespace costing
