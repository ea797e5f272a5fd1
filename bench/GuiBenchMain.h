#pragma once
// The main of a benchmark program that opens windows: Qt's offscreen
// platform unless another is asked for, a dialog script that fails on any
// unexpected dialog, and the shared fixture released before the application
// goes.

#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

namespace bench {

inline int runGuiBenchmarks(int argc, char** argv, const std::function<void()>& releaseFixture)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing_support::ScriptedDialogs noDialogs;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releaseFixture();
    return 0;
}

} // namespace bench
