/*
 * Puts a counting hook into the maintenance program control, and resets the control on
 * destruction.
 */
#include "support/ProgramEnds.h"

#include "admin/maintenance/ProgramControl.h"

namespace testing_support {

ProgramEnds::ProgramEnds()
{
    maintenance::programControl().endProgram = [this] { ++count_; };
}

ProgramEnds::~ProgramEnds()
{
    maintenance::programControl() = {};
}

} // namespace testing_support
