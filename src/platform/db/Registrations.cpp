/*
 * Warns of duplicate registrations while a process-wide atomic switch is on. It only reports:
 * keeping the first entry is left to the registry that calls it.
 */
#include "platform/db/Registrations.h"

#include <QtGlobal>
#include <atomic>

namespace registry {

namespace {
#ifdef NDEBUG
std::atomic<bool> reporting{false};
#else
std::atomic<bool> reporting{true};
#endif
} // namespace

void duplicateRegistration(const char* registry, const QString& key)
{
    if (reporting)
        qWarning("%s: a second registration of '%s' is ignored; the first stands", registry, qUtf8Printable(key));
}

bool reportsDuplicates()
{
    return reporting;
}

void setReportsDuplicates(bool on)
{
    reporting = on;
}

} // namespace registry
