#pragma once
// A costed month on an account: one department's production of two
// products from its audited orders, issues, work reports, expenses and
// stock-in, calculated through the cost document's wizard and approved.
//
//   木工车间 CBD1; 折叠桌 CP-CB1 (order SC-CB1: 10, received 10, routing 2)
//                  折叠椅 CP-CB2 (order SC-CB2: 10, received 5, routing 1)
//   material   木板 YL-CB1 issued 10 (80.00) to SC-CB1, 5 (40.00) to SC-CB2
//   labour     SC-CB1 10 pieces at 3 + 4 h at 5 = 50; SC-CB2 10 at 2 + 2 h at 5 = 30
//   expenses   辅料 60 (indirect material), 管理工资 100 (indirect labour),
//              水电费 300 (overhead)
//
// Documents are dated 2024-03-02 to 2024-03-04, inside the first period
// (1 January to the server's date). Under the account's default options
// (shared evenly, no work in progress) 折叠桌 costs 80+30+50+50+150 = 360
// for 10 (36 a piece), 折叠椅 40+30+30+50+150 = 300 for 5 (60 a piece).

#include <QString>

namespace testing_support {

class AccountFixture;
class ScriptedDialogs;

// Adds the month and its approved cost document; returns the document's number.
QString addApprovedCostCalculation(AccountFixture& account, ScriptedDialogs& script);

// Runs 重算材料成本 through its window: asked whether to recalculate, yes;
// then its end message. Every answer must have been asked for.
void recalculateMaterialCosts(ScriptedDialogs& script);

} // namespace testing_support
