// Test programs run with the program's application object on the offscreen
// platform, so an exception escaping an event handler reaches the
// application-wide handler as it does in the program, and with the program's
// skin, so windows lay out and look (screenshots) as they do for a user. A
// dialog that no test scripted fails the running test with its caption and
// text. Imported files are read by the reader program the build put beside
// the program.
#include "platform/files/TableSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    ui::applySkin(app);
    files::setTableReaderProgram(testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/korvexread"));
    testing_support::ScriptedDialogs unscripted;
    return RUN_ALL_TESTS();
}
