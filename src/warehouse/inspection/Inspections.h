#pragma once
// The five inspections: purchase (采购质检单, TfrmZJJHCheck), sales (销售质检单,
// TfrmZJXSCheck), production (生产质检单, TfrmZJSCCheck), stock (仓库质检单,
// TfrmZJStoreCheck) and outsourcing (委外质检单, TfrmZJWWCheck), each its
// setup on the inspection base, registered under its class name.

#include "warehouse/inspection/ZJCheck.h"

namespace inspection {

InspectionSetup zjJHCheckSetup();
InspectionSetup zjXSCheckSetup();
InspectionSetup zjSCCheckSetup();
InspectionSetup zjStoreCheckSetup();
InspectionSetup zjWWCheckSetup();

// The inspections, their finders and the inspection procedures.
void registerModule();

} // namespace inspection
