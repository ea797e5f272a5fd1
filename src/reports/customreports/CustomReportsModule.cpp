/*
 * Makes the windows of the user-defined reports known to the form registry; TfrmText and TfrmText1
 * need factories because one class, TfrmTextRunner, serves both names and its constructor takes
 * the dated flag.
 */
#include "reports/customreports/CustomReportsModule.h"

#include "forms/registry/FormRegistry.h"
#include "reports/customreports/CreateMode.h"
#include "reports/customreports/JDQuery.h"
#include "reports/customreports/TextRunner.h"

namespace customreports {

void registerModule()
{
    forms::registerForm<TfrmCreateMode>();
    forms::registerForm<TfrmJDQueryInfo>();
    forms::registerFormFactory(QStringLiteral("TfrmText"), [] { return new TfrmTextRunner(true); });
    forms::registerFormFactory(QStringLiteral("TfrmText1"), [] { return new TfrmTextRunner(false); });
}

} // namespace customreports
