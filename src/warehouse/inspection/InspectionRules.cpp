/*
 * Works out how an inspection line changes after one of its fields was edited, using the line's
 * values alone. applyFieldRule sends a verdict or handling edit straight to verdictChange; other
 * edits go to the rule set of the family, where applySamplingFields gets the first look and the
 * remaining cases balance the quantities. A verdict reached on the way sets verdictAssigned, which
 * makes applyFieldRule run verdictChange as well. The line is copied in and returned, so the
 * caller's own line stays unchanged and can be compared with the result.
 */
#include "warehouse/inspection/InspectionRules.h"

namespace inspection {

namespace {

double n(const std::optional<double>& v)
{
    return v.value_or(0);
}

// Decides which rule set applyFieldRule uses: families with a badQty judge the sample by it, the
// others by the unqualified quantity.
bool withDefectives(RuleFamily family)
{
    return family == RuleFamily::Purchase || family == RuleFamily::Production;
}

// What the rules of every family share: the line being changed, the texts
// shown, whether a verdict was given, and the rules of the kind and of
// sampling fields typed on a 全检 line.
struct SamplingRules {
    InspectionLine l;
    QStringList messages;
    bool verdictAssigned = false;

    bool full() const { return l.kind == FullInspection; }
    bool sampled() const { return l.kind == SampleInspection; }

    void clearSampling(bool alsoBad)
    {
        // Reset to Null rather than 0, so the fields are empty again and not a typed zero.
        l.sample.reset();
        l.acceptRate.reset();
        l.rejectRate.reset();
        if (alsoBad)
            l.bad.reset();
    }

    // The sample's verdict over the count, when it gives one.
    void judgeSample(double count)
    {
        // Between the two rates there is no verdict: passed keeps its former value and
        // verdictAssigned stays false, so the handling is left alone as well.
        if (const std::optional<bool> v = sampleVerdict(count, n(l.sample), n(l.acceptRate), n(l.rejectRate))) {
            l.passed = *v;
            verdictAssigned = true;
        }
    }

    // The kind changed (全检 drops the sampling fields, 抽检 gives the sample
    // a number), or a sample or a rate typed on a 全检 line (the sampling
    // fields dropped, with a text); badQty is dropped with them when
    // clearsBad. True when the change was one of these.
    bool applySamplingFields(LineField changed, bool clearsBad)
    {
        switch (changed) {
        case LineField::Kind:
            if (full())
                clearSampling(clearsBad);
            else if (sampled())
                l.sample = n(l.sample);
            // True ends the caller's apply, so a change of kind leaves the sent, qualified and
            // unqualified quantities as they are.
            return true;
        case LineField::Sample:
            // A sample typed on a line that is not 全检 is handed back to the family's own rule,
            // which bounds it and judges it.
            if (!full())
                return false;
            messages << QStringLiteral("全检时不需要输入抽检数量！");
            clearSampling(clearsBad);
            return true;
        case LineField::AcceptRate:
        case LineField::RejectRate:
            if (full()) {
                messages << (changed == LineField::AcceptRate ? QStringLiteral("全检时不需要输入抽检允收数！")
                                                              : QStringLiteral("全检时不需要输入抽检拒收数！"));
                clearSampling(clearsBad);
            }
            // True for a sampled line too: typing a rate there judges nothing by itself. The new
            // rate counts at the next change that leads to judgeSample, such as a new sample.
            return true;
        default:
            return false;
        }
    }
};

// The rules of the purchase and production families.
struct DefectiveRules : SamplingRules {
    RuleFamily family;

    // A 全检 kind or sample field clears badQty in the purchase family only.
    bool kindClearsBad() const { return family == RuleFamily::Purchase; }

    void verdict() { judgeSample(n(l.bad)); }

    void apply(LineField changed)
    {
        // Must come first, because the cases below rely on the sampling fields of a 全检 line having
        // been dealt with already.
        if (applySamplingFields(changed, kindClearsBad()))
            return;
        const bool full = this->full();
        const bool sampled = this->sampled();
        switch (changed) {
        case LineField::Quantity:
            if (sampled) {
                // oldQty is the ceiling: 120 typed where 100 may be sent gives a text and 100. The
                // cut has to precede the sample check below, which compares with the final
                // quantity.
                if (l.quantity > l.oldQty) {
                    messages << (family == RuleFamily::Purchase ? QStringLiteral("本次送检数量不能大于订单数量-已送检数量！")
                                                               : QStringLiteral("合计送检数量不能大于订单数量"));
                    l.quantity = l.oldQty;
                }
                // A sample cannot exceed what is sent. With 80 sent, a sample of 100 and 95
                // qualified, the sample and the qualified quantity both become 80 and the
                // unqualified 0. Sample and quantity are equal at this point, so the subtraction
                // from the quantity also balances the sample.
                if (n(l.sample) > l.quantity) {
                    l.sample = l.quantity;
                    if (l.qualified > *l.sample)
                        l.qualified = *l.sample;
                    l.unqualified = l.quantity - l.qualified;
                }
                if (n(l.bad) > n(l.sample))
                    l.bad = n(l.sample);
            } else if (full) {
                if (l.quantity > l.oldQty) {
                    messages << QStringLiteral("合计送检数量不能大于订单数量");
                    l.quantity = l.oldQty;
                }
                // The qualified quantity is kept as far as it fits and the unqualified takes the
                // rest: 50 sent with 40 qualified gives 10, while 60 qualified is cut to 50 and
                // gives 0.
                if (l.qualified > l.quantity)
                    l.qualified = l.quantity;
                l.unqualified = l.quantity - l.qualified;
            }
            break;
        case LineField::Sample:
            if (sampled) {
                if (n(l.sample) > l.quantity) {
                    messages << QStringLiteral("抽检时不能大于送检数量！");
                    l.sample = l.quantity;
                }
                // The defectives are bounded by the sample, as everywhere.
                if (n(l.bad) > n(l.sample))
                    l.bad = n(l.sample);
                if (n(l.sample) <= l.quantity) {
                    // On a sampled line the two parts add up to the sample, not to the quantity
                    // sent: a sample of 20 with 18 qualified leaves 2 unqualified. The verdict
                    // looks at badQty and not at this figure.
                    l.unqualified = n(l.sample) - l.qualified;
                    verdict();
                }
            }
            break;
        case LineField::Bad:
            if (full) {
                // A 全检 line has no defectives of a sample, so the typed number is dropped together
                // with the sampling fields, without a text.
                clearSampling(true);
            } else {
                // Bounded before the verdict, so that the count judged is never larger than the
                // sample.
                if (n(l.bad) > n(l.sample))
                    l.bad = n(l.sample);
                verdict();
            }
            break;
        case LineField::Qualified:
            if (full) {
                if (l.qualified > l.quantity)
                    l.qualified = l.quantity;
                l.unqualified = l.quantity - l.qualified;
            } else if (sampled && !l.passed) {
                // Once a sample has failed, the whole of it counts as unqualified, and a qualified
                // quantity typed by hand is set back to 0. The verdict has to change before the
                // parts can be divided again.
                l.unqualified = n(l.sample);
                l.qualified = 0;
            } else if (sampled) {
                if (l.qualified > n(l.sample))
                    l.qualified = n(l.sample);
                l.unqualified = n(l.sample) - l.qualified;
            }
            break;
        case LineField::Unqualified:
            if (full) {
                // Mirror of the Qualified case: the field just typed is bounded and kept, the
                // other one is derived. With 100 sent, 130 unqualified becomes 100 and leaves 0
                // qualified.
                if (l.unqualified > l.quantity)
                    l.unqualified = l.quantity;
                l.qualified = l.quantity - l.unqualified;
            } else if (sampled && !l.passed) {
                l.unqualified = n(l.sample);
                l.qualified = 0;
            } else if (sampled) {
                if (l.unqualified > l.quantity)
                    l.unqualified = l.quantity;
                l.qualified = l.quantity - l.unqualified;
            }
            break;
        default:
            break;
        }
    }
};

// The rules of the sales and stock families: nothing is clamped.
struct UnqualifiedRules : SamplingRules {
    void verdict() { judgeSample(l.unqualified); }
    void passesWithoutUnqualified()
    {
        // A full inspection tolerates nothing: 100 sent and 100 qualified passes, 99 qualified
        // fails. The result replaces any verdict the line had before.
        l.passed = l.unqualified == 0;
        verdictAssigned = true;
    }

    void apply(LineField changed)
    {
        // badQty has no part in these families, so it is left untouched when the sampling fields
        // are dropped.
        if (applySamplingFields(changed, false))
            return;
        const bool full = this->full();
        const bool sampled = this->sampled();
        switch (changed) {
        case LineField::Sample:
            if (sampled) {
                if (n(l.sample) > l.quantity) {
                    messages << QStringLiteral("抽检时不能大于送检数量！");
                    l.sample = l.quantity;
                    l.acceptRate.reset();
                    l.rejectRate.reset();
                }
                if (n(l.sample) <= l.quantity) {
                    l.unqualified = n(l.sample) - l.qualified;
                    verdict();
                }
            }
            break;
        case LineField::Qualified:
            if (full) {
                l.unqualified = l.quantity - l.qualified;
                passesWithoutUnqualified();
            } else if (sampled) {
                // The sample is the base here, while the 全检 branch above divides the quantity
                // sent.
                l.unqualified = n(l.sample) - l.qualified;
                verdict();
            }
            break;
        case LineField::Unqualified:
            if (full) {
                l.qualified = l.quantity - l.unqualified;
                passesWithoutUnqualified();
            } else if (sampled) {
                l.qualified = n(l.sample) - l.unqualified;
                verdict();
            }
            break;
        case LineField::Quantity:
            if (full) {
                // Here the unqualified quantity is held and the qualified one derived, the reverse
                // of the purchase and production rules: raising 100 to 120 with 5 unqualified
                // gives 115 qualified. A sampled line stays as it is.
                l.qualified = l.quantity - l.unqualified;
                passesWithoutUnqualified();
            }
            break;
        default:
            break;
        }
    }
};

} // namespace

std::optional<bool> sampleVerdict(double count, double sample, double acceptRate, double rejectRate)
{
    std::optional<bool> verdict;
    if (count <= sample * acceptRate / 100)
        verdict = true;
    // Both limits are percentages of the sample. For a sample of 50 with rates 4 and 10 the limits
    // are 2 and 5: a count of 2 passes, 3 gives no verdict, 5 fails. If both rates are 4, a count
    // of 2 meets both tests and fails, so the order of the two tests matters.
    if (count >= sample * rejectRate / 100)
        verdict = false;
    return verdict;
}

double passedQuantity(int handling, double qualified, double unqualified)
{
    // With 90 qualified and 10 unqualified, handling 2 gives 90; every other value, 0 included,
    // gives 100.
    return handling == 2 ? qualified : qualified + unqualified;
}

InspectionLine verdictChange(RuleFamily family, LineField changed, const InspectionLine& line)
{
    InspectionLine l = line;
    switch (family) {
    case RuleFamily::Purchase:
    case RuleFamily::Production:
        // In these two families a 全检 line carries no passed verdict; its result lies in the
        // quantities, so a verdict set by hand is taken back.
        if (l.kind == FullInspection)
            l.passed = false;
        if (l.passed && changed == LineField::Verdict) {
            l.handling = 1;
        } else if (changed == LineField::Verdict) {
            if (!l.passed && l.kind == SampleInspection) {
                // A failed sample is unqualified as a whole, so a sample of 20 gives 20
                // unqualified and 0 qualified. The handling restarts at 1, and the inspector may
                // set 2 afterwards.
                l.unqualified = n(l.sample);
                l.qualified = 0;
                l.handling = 1;
            }
        } else if (changed == LineField::Handling && l.handling == 0) {
            // 0 would stand for neither 让步接收 nor 拒收, so these families lift it to 1.
            l.handling = 1;
        }
        break;
    case RuleFamily::Stock:
        // This test does not ask which field changed: a handling typed on a passed line goes back
        // to 0 as well, while one typed on a failed line is kept.
        if (l.passed)
            l.handling = 0;
        else if (changed == LineField::Verdict)
            l.handling = 1;
        break;
    case RuleFamily::Sales:
        if (l.passed)
            l.handling = 0;
        break;
    }
    return l;
}

RuleResult applyFieldRule(RuleFamily family, LineField changed, const InspectionLine& line)
{
    if (changed == LineField::Verdict || changed == LineField::Handling)
        return {verdictChange(family, changed, line), {}};
    // Both rule sets are assigned to their common base, which keeps the line, the texts and the
    // verdict mark. The family held by DefectiveRules is cut off, and is not needed any more.
    SamplingRules result;
    if (withDefectives(family)) {
        // The inner braces fill the SamplingRules base, whose first member is the line; that
        // member has to stay first for this to compile.
        DefectiveRules rules{{line}, family};
        rules.apply(changed);
        result = rules;
    } else {
        UnqualifiedRules rules{{line}};
        rules.apply(changed);
        result = rules;
    }
    // A verdict given takes its consequences for the handling; a passed
    // sales line clears IsLose whatever changed.
    if (result.verdictAssigned || family == RuleFamily::Sales)
        result.l = verdictChange(family, LineField::Verdict, result.l);
    return {result.l, result.messages};
}

} // namespace inspection
