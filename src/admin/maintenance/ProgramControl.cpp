/*
 * Keeps one process-wide set of hooks, empty until the program fills it, and falls back to Qt's
 * exit.
 */
#include "admin/maintenance/ProgramControl.h"

#include <QCoreApplication>

namespace maintenance {

ProgramControl& programControl()
{
    static ProgramControl control;
    return control;
}

void EndProgram()
{
    if (programControl().endProgram)
        programControl().endProgram();
    else
        QCoreApplication::exit(0);
}

} // namespace maintenance
