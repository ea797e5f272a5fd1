#pragma once
// The five inspections: purchase (采购质检单), sales (销售质检单), production
// (生产质检单), stock (仓库质检单) and outsourcing (委外质检单), each its setup
// on the inspection base and a class of its name for the form registry.

#include "warehouse/inspection/ZJCheck.h"

namespace inspection {

InspectionSetup zjJHCheckSetup();
InspectionSetup zjXSCheckSetup();
InspectionSetup zjSCCheckSetup();
InspectionSetup zjStoreCheckSetup();
InspectionSetup zjWWCheckSetup();

class TfrmZJJHCheck : public TfrmZJCheck {
    Q_OBJECT
public:
    TfrmZJJHCheck() : TfrmZJCheck(zjJHCheckSetup()) {}
};

class TfrmZJXSCheck : public TfrmZJCheck {
    Q_OBJECT
public:
    TfrmZJXSCheck() : TfrmZJCheck(zjXSCheckSetup()) {}
};

class TfrmZJSCCheck : public TfrmZJCheck {
    Q_OBJECT
public:
    TfrmZJSCCheck() : TfrmZJCheck(zjSCCheckSetup()) {}
};

class TfrmZJStoreCheck : public TfrmZJCheck {
    Q_OBJECT
public:
    TfrmZJStoreCheck() : TfrmZJCheck(zjStoreCheckSetup()) {}
};

class TfrmZJWWCheck : public TfrmZJCheck {
    Q_OBJECT
public:
    TfrmZJWWCheck() : TfrmZJCheck(zjWWCheckSetup()) {}
};

// The inspections, their finders and the inspection procedures.
void registerModule();

} // namespace inspection
