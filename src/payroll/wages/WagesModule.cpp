#include "payroll/wages/WagesModule.h"

namespace wages {

void registerModule()
{
}

} // namespace wages
