/*
 * Keeps the upgrade steps that modules register in one list and hands out copies of those whose
 * version text matches exactly.
 */
#include "common/UpgradeSteps.h"

#include <utility>

namespace common {

namespace {

// Built on first use, so a registration made during static initialisation already finds it.
std::vector<std::pair<QString, UpgradeStep>>& steps()
{
    static std::vector<std::pair<QString, UpgradeStep>> registered;
    return registered;
}

} // namespace

void RegisterUpgradeStep(const QString& version, UpgradeStep step)
{
    steps().emplace_back(version, std::move(step));
}

std::vector<UpgradeStep> UpgradeStepsOf(const QString& version)
{
    std::vector<UpgradeStep> found;
    for (const auto& [stepVersion, step] : steps())
        if (stepVersion == version)
            found.push_back(step);
    return found;
}

} // namespace common
