#include "warehouse/inspection/InspectionRules.h"

namespace inspection {

namespace {

double n(const std::optional<double>& v)
{
    return v.value_or(0);
}

bool withDefectives(RuleFamily family)
{
    return family == RuleFamily::Purchase || family == RuleFamily::Production;
}

// The rules of the purchase and production families.
struct DefectiveRules {
    RuleFamily family;
    InspectionLine l;
    QStringList messages;
    bool verdictAssigned = false;

    void clearSampling(bool alsoBad)
    {
        l.sample.reset();
        l.acceptRate.reset();
        l.rejectRate.reset();
        if (alsoBad)
            l.bad.reset();
    }
    // A 全检 kind or sample field clears badQty in the purchase family only.
    bool kindClearsBad() const { return family == RuleFamily::Purchase; }

    void verdict()
    {
        if (const std::optional<bool> v = sampleVerdict(n(l.bad), n(l.sample), n(l.acceptRate), n(l.rejectRate))) {
            l.passed = *v;
            verdictAssigned = true;
        }
    }

    void apply(LineField changed)
    {
        const bool full = l.kind == FullInspection;
        const bool sampled = l.kind == SampleInspection;
        switch (changed) {
        case LineField::Kind:
            if (full)
                clearSampling(kindClearsBad());
            else if (sampled)
                l.sample = n(l.sample);
            break;
        case LineField::Quantity:
            if (sampled) {
                if (l.quantity > l.oldQty) {
                    messages << (family == RuleFamily::Purchase ? QStringLiteral("本次送检数量不能大于订单数量-已送检数量！")
                                                               : QStringLiteral("合计送检数量不能大于订单数量"));
                    l.quantity = l.oldQty;
                }
                if (n(l.sample) > l.quantity) {
                    l.sample = l.quantity;
                    if (l.unqualified > *l.sample)
                        l.unqualified = *l.sample;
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
                if (l.qualified > l.quantity)
                    l.qualified = l.quantity;
                if (l.unqualified > l.quantity)
                    l.unqualified = l.quantity;
                l.unqualified = l.quantity - l.qualified;
            }
            break;
        case LineField::Sample:
            if (full) {
                messages << QStringLiteral("全检时不需要输入抽检数量！");
                clearSampling(kindClearsBad());
            } else if (sampled) {
                if (n(l.sample) > l.quantity) {
                    messages << QStringLiteral("抽检时不能大于送检数量！");
                    l.sample = l.quantity;
                }
                // The defectives are bounded by the sample, as everywhere.
                if (n(l.bad) > n(l.sample))
                    l.bad = n(l.sample);
                if (n(l.sample) <= l.quantity) {
                    l.unqualified = n(l.sample) - l.qualified;
                    verdict();
                }
            }
            break;
        case LineField::AcceptRate:
        case LineField::RejectRate:
            if (full) {
                messages << (changed == LineField::AcceptRate ? QStringLiteral("全检时不需要输入抽检允收数！")
                                                              : QStringLiteral("全检时不需要输入抽检拒收数！"));
                clearSampling(kindClearsBad());
            }
            break;
        case LineField::Bad:
            if (full) {
                clearSampling(true);
            } else {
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
        case LineField::Verdict:
        case LineField::Handling:
            break;
        }
    }
};

// The rules of the sales and stock families: nothing is clamped.
struct UnqualifiedRules {
    InspectionLine l;
    QStringList messages;
    bool verdictAssigned = false;

    void clearSampling()
    {
        l.sample.reset();
        l.acceptRate.reset();
        l.rejectRate.reset();
    }
    void verdict()
    {
        if (const std::optional<bool> v = sampleVerdict(l.unqualified, n(l.sample), n(l.acceptRate), n(l.rejectRate))) {
            l.passed = *v;
            verdictAssigned = true;
        }
    }
    void passesWithoutUnqualified()
    {
        l.passed = l.unqualified == 0;
        verdictAssigned = true;
    }

    void apply(LineField changed)
    {
        const bool full = l.kind == FullInspection;
        const bool sampled = l.kind == SampleInspection;
        switch (changed) {
        case LineField::Kind:
            if (full)
                clearSampling();
            else if (sampled)
                l.sample = n(l.sample);
            break;
        case LineField::Sample:
            if (full) {
                messages << QStringLiteral("全检时不需要输入抽检数量！");
                clearSampling();
            } else if (sampled) {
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
        case LineField::AcceptRate:
        case LineField::RejectRate:
            if (full) {
                messages << (changed == LineField::AcceptRate ? QStringLiteral("全检时不需要输入抽检允收数！")
                                                              : QStringLiteral("全检时不需要输入抽检拒收数！"));
                clearSampling();
            }
            break;
        case LineField::Qualified:
            if (full) {
                l.unqualified = l.quantity - l.qualified;
                passesWithoutUnqualified();
            } else if (sampled) {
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
                l.qualified = l.quantity - l.unqualified;
                passesWithoutUnqualified();
            }
            break;
        case LineField::Bad:
        case LineField::Verdict:
        case LineField::Handling:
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
    if (count >= sample * rejectRate / 100)
        verdict = false;
    return verdict;
}

double passedQuantity(int handling, double qualified, double unqualified)
{
    return handling == 2 ? qualified : qualified + unqualified;
}

InspectionLine verdictChange(RuleFamily family, LineField changed, const InspectionLine& line)
{
    InspectionLine l = line;
    switch (family) {
    case RuleFamily::Purchase:
    case RuleFamily::Production:
        if (l.kind == FullInspection)
            l.passed = false;
        if (l.passed && changed == LineField::Verdict) {
            l.handling = 1;
        } else if (changed == LineField::Verdict) {
            if (!l.passed && l.kind == SampleInspection) {
                l.unqualified = n(l.sample);
                l.qualified = 0;
                l.handling = 1;
            }
        } else if (changed == LineField::Handling && l.handling == 0) {
            l.handling = 1;
        }
        break;
    case RuleFamily::Stock:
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
    if (withDefectives(family)) {
        DefectiveRules rules{family, line, {}};
        rules.apply(changed);
        if (rules.verdictAssigned)
            rules.l = verdictChange(family, LineField::Verdict, rules.l);
        return {rules.l, rules.messages};
    }
    UnqualifiedRules rules{line, {}};
    rules.apply(changed);
    if (family == RuleFamily::Stock) {
        if (rules.verdictAssigned)
            rules.l = verdictChange(family, LineField::Verdict, rules.l);
    } else if (rules.l.passed) {
        rules.l.handling = 0;
    }
    return {rules.l, rules.messages};
}

} // namespace inspection
