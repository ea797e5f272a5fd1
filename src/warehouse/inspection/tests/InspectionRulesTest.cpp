// The rules of an inspection line, as tables of cases: the sample verdict,
// the bounds of the quantities by family, what a verdict does to the
// handling of the unqualified part.
#include "support/Text.h"
#include "warehouse/inspection/InspectionRules.h"

#include <gtest/gtest.h>

using namespace inspection;

namespace {

using testing_support::u;

// A sampled purchase line as the fill leaves it: 50 sent, all of it sampled.
InspectionLine sampled(double ys = 10, double js = 20)
{
    // The defective count is left unset, so a test that needs one sets it itself.
    InspectionLine l;
    l.kind = SampleInspection;
    // oldQty is the limit that the quantity sent is held to. Tests go over it by raising quantity
    // alone.
    l.quantity = l.oldQty = 50;
    l.sample = 50;
    l.acceptRate = ys;
    l.rejectRate = js;
    // Until a verdict or a typed figure says otherwise, the whole quantity counts as unqualified.
    l.unqualified = 50;
    return l;
}

InspectionLine full(double quantity = 10)
{
    // Sample, rates and defectives stay unset, because a line inspected in full uses none of them.
    InspectionLine l;
    l.kind = FullInspection;
    l.quantity = l.oldQty = l.unqualified = quantity;
    return l;
}

} // namespace

// The defectives are taken as a percentage of the sample. At or below the acceptance rate the line
// passes, at or above the rejection rate it fails, and in between the verdict it had is kept.
TEST(InspectionRules, TheSampleVerdictOfDefectives)
{
    struct Case {
        const char* why;
        double ys, js, bad;
        bool before;
        bool passed;
        double qualified, unqualified;
        int handling;
    };
    // With a sample of 50, 5 defectives are 10 %, 7 are 14 % and 10 are 20 %, so the first and
    // fourth cases sit exactly on the bounds. With both rates at 0, a share of 0 % meets both
    // tests, and rejection has the last word.
    const Case cases[] = {
        {"5 of 50 within 10 %: passes", 10, 20, 5, false, true, 0, 50, 1},
        {"7: between the rates, a failed line stays failed", 10, 20, 7, false, false, 0, 50, 2},
        {"7: between the rates, a passed line stays passed", 10, 20, 7, true, true, 0, 50, 2},
        {"10 reaches 20 %: fails, the sample counts unqualified", 10, 20, 10, true, false, 0, 50, 1},
        {"no rates and no defectives: both tests hold, failing wins", 0, 0, 0, true, false, 0, 50, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        InspectionLine line = sampled(c.ys, c.js);
        // Where a verdict is given, the line starts with the opposite one, so the change is
        // visible. In the two cases between the rates it starts with the one it must keep.
        line.passed = c.before;
        line.handling = 2;
        line.bad = c.bad;
        const RuleResult r = applyFieldRule(RuleFamily::Purchase, LineField::Bad, line);
        EXPECT_EQ(r.line.passed, c.passed);
        EXPECT_EQ(r.line.qualified, c.qualified);
        EXPECT_EQ(r.line.unqualified, c.unqualified);
        // A verdict given sets the handling to 1; one kept leaves it at 2.
        EXPECT_EQ(r.line.handling, c.handling);
        EXPECT_TRUE(r.messages.isEmpty());
    }
    // The arguments are defectives, sample, acceptance rate and rejection rate. An empty result
    // means no verdict, which differs from a failed one, hence the comparison with a filled
    // optional.
    EXPECT_EQ(sampleVerdict(5, 50, 10, 20), std::optional<bool>(true));
    EXPECT_EQ(sampleVerdict(7, 50, 10, 20), std::nullopt);
    EXPECT_EQ(sampleVerdict(10, 50, 10, 20), std::optional<bool>(false));
}

TEST(InspectionRules, PurchaseFieldRulesBoundAndClearWithTheirTexts)
{
    // Each line is handed to the rule with the typed value already in it, and changed says which
    // field that was. expect edits a copy of that line, so a compared field it does not touch must
    // come back unchanged.
    struct Case {
        const char* why;
        InspectionLine line;
        LineField changed;
        std::function<void(InspectionLine&)> expect;   // the expected line from the given one
        QStringList messages;
    };
    // 12 against a limit of 10 is cut to 10, and the unqualified part follows the corrected
    // quantity.
    InspectionLine overSent = full();
    overSent.quantity = 12;
    InspectionLine overSentSampled = sampled();
    overSentSampled.quantity = 60;
    // With 30 sent, the sample of 50 and the 40 defectives both come down to 30.
    InspectionLine fewerSent = sampled();
    fewerSent.quantity = 30;
    fewerSent.bad = 40;
    // The sample is cut from 70 to 50 and the verdict is then worked out. With no defectives
    // entered the share is 0 %, so the line passes.
    InspectionLine bigSample = sampled();
    bigSample.sample = 70;
    // The 40 defectives are first cut to the sample of 20. That makes 20 of 20, or 100 %, so the
    // line fails with 20 unqualified.
    InspectionLine c6 = sampled();
    c6.bad = 40;
    c6.sample = 20;
    InspectionLine toFull = sampled();
    toFull.kind = FullInspection;
    toFull.bad = 3;
    InspectionLine fullQualified = full();
    fullQualified.qualified = 12;
    InspectionLine fullSample = full();
    fullSample.sample = 5;
    InspectionLine failedQualified = sampled();
    failedQualified.qualified = 20;
    // Both a passed verdict and a figure above the sample are needed here: 80 comes down to 50,
    // while the same entry on a failed line becomes 0.
    InspectionLine passedQualified = sampled();
    passedQualified.passed = true;
    passedQualified.qualified = 80;
    // Typing the unqualified part works out the other one from the quantity: 50-8=42.
    InspectionLine passedUnqualified = sampled();
    passedUnqualified.passed = true;
    passedUnqualified.unqualified = 8;
    // With no defectives, a verdict at a rate of 50 would pass this line. It has to stay failed,
    // which shows that changing the rate does not judge it.
    InspectionLine rateOnSample = sampled();
    rateOnSample.acceptRate = 50;

    // Going over the limit for the quantity or the sample gives a message, and so does a sample on
    // a line inspected in full. Qualified and defective counts are corrected silently.
    const std::vector<Case> cases = {
        {"a full line sent above its limit", overSent, LineField::Quantity,
         [](InspectionLine& l) { l.quantity = 10; l.unqualified = 10; }, {u("合计送检数量不能大于订单数量")}},
        {"a sampled line sent above its limit", overSentSampled, LineField::Quantity,
         [](InspectionLine& l) { l.quantity = 50; }, {u("本次送检数量不能大于订单数量-已送检数量！")}},
        {"fewer sent: the sample and the defectives follow", fewerSent, LineField::Quantity,
         [](InspectionLine& l) { l.sample = 30; l.bad = 30; l.unqualified = 30; }, {}},
        {"a sample above the quantity sent", bigSample, LineField::Sample,
         [](InspectionLine& l) { l.sample = 50; l.passed = true; }, {u("抽检时不能大于送检数量！")}},
        {"a smaller sample bounds the defectives by the sample, then the verdict", c6, LineField::Sample,
         [](InspectionLine& l) { l.bad = 20; l.unqualified = 20; l.qualified = 0; }, {}},
        {"to 全检: sample, rates and defectives cleared", toFull, LineField::Kind,
         [](InspectionLine& l) { l.sample.reset(); l.acceptRate.reset(); l.rejectRate.reset(); l.bad.reset(); }, {}},
        {"a sample typed on a 全检 line", fullSample, LineField::Sample,
         [](InspectionLine& l) { l.sample.reset(); }, {u("全检时不需要输入抽检数量！")}},
        {"全检: qualified bounded by the quantity sent", fullQualified, LineField::Qualified,
         [](InspectionLine& l) { l.qualified = 10; l.unqualified = 0; }, {}},
        {"a failed sample counts no qualified goods", failedQualified, LineField::Qualified,
         [](InspectionLine& l) { l.qualified = 0; l.unqualified = 50; }, {}},
        {"a passed sample: qualified bounded by the sample", passedQualified, LineField::Qualified,
         [](InspectionLine& l) { l.qualified = 50; l.unqualified = 0; }, {}},
        {"a passed sample: unqualified leaves the rest of the quantity qualified", passedUnqualified,
         LineField::Unqualified, [](InspectionLine& l) { l.qualified = 42; }, {}},
        {"a rate changed on a sampled line gives no verdict", rateOnSample, LineField::AcceptRate,
         [](InspectionLine&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        InspectionLine expected = c.line;
        c.expect(expected);
        const RuleResult r = applyFieldRule(RuleFamily::Purchase, c.changed, c.line);
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_EQ(r.line.quantity, expected.quantity);
        // These fields are optional, so a cleared one must come back empty; a 0 would not match.
        EXPECT_EQ(r.line.sample, expected.sample);
        EXPECT_EQ(r.line.bad, expected.bad);
        EXPECT_EQ(r.line.acceptRate, expected.acceptRate);
        EXPECT_EQ(r.line.qualified, expected.qualified);
        EXPECT_EQ(r.line.unqualified, expected.unqualified);
        EXPECT_EQ(r.line.passed, expected.passed);
        EXPECT_EQ(r.line.handling, expected.handling);
    }
}

TEST(InspectionRules, TheProductionFamilyKeepsDefectivesOnAKindChangeAndNamesTheWholeOrder)
{
    // The same line with 3 defectives loses them on this change of kind in the purchase family.
    InspectionLine line = sampled();
    line.kind = FullInspection;
    line.bad = 3;
    RuleResult r = applyFieldRule(RuleFamily::Production, LineField::Kind, line);
    EXPECT_EQ(r.line.bad, std::optional<double>(3));
    EXPECT_EQ(r.line.sample, std::nullopt);
    // The result of the first rule is fed into the second, so the 3 defectives that survived the
    // change of kind are what gets cleared here.
    r = applyFieldRule(RuleFamily::Production, LineField::Bad, r.line);
    EXPECT_EQ(r.line.bad, std::nullopt) << "a defective count on a 全检 line still clears all four";

    // For a sampled line over its limit the purchase family has a text of its own. Production uses
    // the one that purchase gives for full inspection, with the same cut from 60 to 50.
    line = sampled();
    line.quantity = 60;
    r = applyFieldRule(RuleFamily::Production, LineField::Quantity, line);
    EXPECT_EQ(r.messages, QStringList{u("合计送检数量不能大于订单数量")});
    EXPECT_EQ(r.line.quantity, 50);
}

TEST(InspectionRules, VerdictChangesOfThePurchaseFamily)
{
    InspectionLine line = full();
    line.passed = true;
    EXPECT_FALSE(verdictChange(RuleFamily::Purchase, LineField::Verdict, line).passed) << "a 全检 line never passes by tick";
    line.handling = 0;
    EXPECT_EQ(verdictChange(RuleFamily::Purchase, LineField::Handling, line).handling, 1) << "0 is never kept";
    // The field named as changed decides the outcome for this one line: ticking the verdict puts
    // the handling back to 1, while choosing the handling itself keeps the 2.
    line = sampled();
    line.handling = 2;
    line.passed = true;
    EXPECT_EQ(verdictChange(RuleFamily::Purchase, LineField::Verdict, line).handling, 1);
    EXPECT_EQ(verdictChange(RuleFamily::Purchase, LineField::Handling, line).handling, 2) << "a passed line may be rejected";
    // The arguments are handling, qualified and unqualified. Handling 2 leaves the unqualified
    // goods out and gives 6, handling 1 counts them in: 6+4=10.
    EXPECT_EQ(passedQuantity(2, 6, 4), 6);
    EXPECT_EQ(passedQuantity(1, 6, 4), 10);
}

// In these families the verdict comes from the unqualified quantity, not from a defective count.
// Passing sets the handling to 0 and failing leaves it at 1.
TEST(InspectionRules, SalesAndStockJudgeByUnqualifiedGoodsAndClampNothing)
{
    struct Case {
        const char* why;
        RuleFamily family;
        InspectionLine line;
        LineField changed;
        bool passed;
        int handling;
        double qualified, unqualified;
        std::optional<double> sample, rate;
        QStringList messages;
    };
    // The handling starts at 1, so a passing case has to clear it actively.
    InspectionLine fullLine;
    fullLine.kind = FullInspection;
    fullLine.quantity = 10;
    fullLine.handling = 1;
    InspectionLine allGood = fullLine;
    allGood.qualified = 10;
    InspectionLine twoBad = fullLine;
    twoBad.unqualified = 2;
    // 15 qualified of 10 gives 10-15=-5 unqualified. The figures are kept as they are, and the
    // line fails although nothing positive is left over.
    InspectionLine tooMany = fullLine;
    tooMany.qualified = 15;
    // The sample is the one figure that is cut here, from 12 to 10. The line then fails with all
    // 10 unqualified, whatever its rates were.
    InspectionLine bigSample;
    bigSample.kind = SampleInspection;
    bigSample.quantity = 10;
    bigSample.sample = 12;
    bigSample.acceptRate = 50;
    bigSample.rejectRate = 60;
    bigSample.handling = 1;
    // 1 unqualified in a sample of 10 is 10 %, well within the rate of 50, so the line passes and
    // 10-1=9 are qualified.
    InspectionLine goodSample = bigSample;
    goodSample.sample = 10;
    goodSample.unqualified = 1;
    const std::vector<Case> cases = {
        {"全检 with everything qualified passes and clears IsLose", RuleFamily::Sales, allGood, LineField::Qualified, true, 0, 10, 0,
         std::nullopt, std::nullopt, {}},
        {"any unqualified goods fail it", RuleFamily::Sales, twoBad, LineField::Unqualified, false, 1, 8, 2, std::nullopt,
         std::nullopt, {}},
        {"nothing is clamped", RuleFamily::Sales, tooMany, LineField::Qualified, false, 1, 15, -5, std::nullopt,
         std::nullopt, {}},
        {"a clamped sample clears both rates and fails", RuleFamily::Sales, bigSample, LineField::Sample, false, 1, 0, 10, 10,
         std::nullopt, {u("抽检时不能大于送检数量！")}},
        {"a sample within the acceptance rate passes", RuleFamily::Sales, goodSample, LineField::Unqualified, true, 0, 9, 1, 10,
         50, {}},
        {"stock: a failed line is marked 报损", RuleFamily::Stock, twoBad, LineField::Unqualified, false, 1, 8, 2, std::nullopt,
         std::nullopt, {}},
        {"stock: a passed line is not", RuleFamily::Stock, allGood, LineField::Qualified, true, 0, 10, 0, std::nullopt,
         std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RuleResult r = applyFieldRule(c.family, c.changed, c.line);
        EXPECT_EQ(r.line.passed, c.passed);
        EXPECT_EQ(r.line.handling, c.handling);
        EXPECT_EQ(r.line.qualified, c.qualified);
        EXPECT_EQ(r.line.unqualified, c.unqualified);
        EXPECT_EQ(r.line.sample, c.sample);
        EXPECT_EQ(r.line.acceptRate, c.rate);
        EXPECT_EQ(r.messages, c.messages);
    }
    // Stock: 报损 set on a passed line goes back; on a failed line it stays.
    InspectionLine passed = allGood;
    // The verdict is set by hand because verdictChange is called directly, without applyFieldRule
    // having judged the line first.
    passed.passed = true;
    passed.handling = 1;
    EXPECT_EQ(verdictChange(RuleFamily::Stock, LineField::Handling, passed).handling, 0);
    // The reverse is not forced: a failed line whose handling is set to 0 keeps the 0 and is not
    // put back to 1.
    InspectionLine failed = twoBad;
    failed.handling = 0;
    EXPECT_EQ(verdictChange(RuleFamily::Stock, LineField::Handling, failed).handling, 0);
}
