#include "procs/AccountProcedures.h"

#include "procs/InOutCurrStock.h"

#include <mutex>

namespace procs {

void registerAccountProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerInOutCurrStock();
    });
}

// Also at start-up of any program that links this file.
const bool registeredAtStartUp = (registerAccountProcedures(), true);

} // namespace procs
