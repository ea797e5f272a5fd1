#pragma once
// The main of a benchmark program that opens windows: Qt's offscreen
// platform unless another is asked for, the program's application object and
// skin, a dialog script that fails on any unexpected dialog, and the shared
// fixture released before the application goes.
//
// A window's first run in a fresh process is measured in a program that has
// started as the real one has by the time a clerk opens any window: its skin
// applied and its main window painted once, with Chinese text, so the fonts
// are loaded. The window's own caches (templates, statements, rows) are cold.

#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>

namespace bench {

// The one fixture of a benchmark program, made at first use and released
// before the application goes: `struct Account : bench::Held<Account>`.
template <class Fixture>
struct Held {
    static std::unique_ptr<Fixture>& held()
    {
        static std::unique_ptr<Fixture> one;
        return one;
    }
    static Fixture& instance()
    {
        if (!held())
            held() = std::make_unique<Fixture>();
        return *held();
    }
    static void release() { held().reset(); }
};

// Registers `run` as <name>_FirstInProcess (one iteration, the first in the
// process when run alone) and as <name>_Warm.
inline bool firstInProcessAndWarm(const char* name, void (*run)(benchmark::State&))
{
    benchmark::RegisterBenchmark((std::string(name) + "_FirstInProcess").c_str(), run)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "_Warm").c_str(), run)->Unit(benchmark::kMillisecond);
    return true;
}

inline int runGuiBenchmarks(int argc, char** argv, const std::function<void()>& releaseFixture)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    ui::applySkin(app);
    {
        QLabel started(QStringLiteral("资料管理 进销存管理 生产管理 0123456789.00"));
        started.show();
        started.grab();
    }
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
