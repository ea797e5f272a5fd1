// Every window the program opens by its class name, walked through the form
// catalogue on a new account: a window that can change data (anything but a
// report) has the module row its rights hang on, its own or, for a window
// without a menu entry, that of the window that opens it; only the windows
// meant to be free to every operator have none.
#include "forms/registry/FormRegistry.h"
#include "platform/db/Value.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

TEST(WindowRights, EveryWindowThatChangesDataHasTheModuleRowOfItsRights)
{
    testing_support::AccountFixture account;
    shell::registerModules();
    QStringList without;
    for (const forms::FormClass& formClass : forms::formClasses()) {
        if (formClass.kind == forms::FormKind::Report || formClass.free)
            continue;
        const QString moduleNo = forms::rightsModuleOf(forms::formNameOf(formClass.className));
        if (account.scalar(QStringLiteral("Select Count(*) From XTModule Where ModuleNo='%1'").arg(moduleNo)).toInt() == 0)
            without << formClass.className + QStringLiteral(" (") + moduleNo + QLatin1Char(')');
    }
    EXPECT_EQ(without, QStringList());
    EXPECT_EQ(forms::rightsModuleOf(QStringLiteral("frmWWOrderMaterial")), QStringLiteral("frmWWOrder"));
    EXPECT_EQ(forms::rightsModuleOf(QStringLiteral("frmSCOrderProcess")), QStringLiteral("frmSCOrder"));
}
