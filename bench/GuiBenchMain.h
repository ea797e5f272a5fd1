#pragma once
// The main of a benchmark program that opens windows: Qt's offscreen
// platform unless another is asked for, the program's application object and
// skin, a dialog script that fails on any unexpected dialog, and the shared
// fixture released before the application goes.
//
// A window's first run in a fresh process is measured in a program that has
// started as the real one has by the time a clerk opens any window: its skin
// applied and a window painted once that stands for the main window and the
// document a picker is opened from: the menu captions, a button, a line edit,
// a combo box, a grid with its header and a tree, with Chinese text, so the
// fonts and the style's drawings are loaded. The measured window's own caches
// (templates, statements, rows, its texts' glyphs) are cold.

#include "PlainPostgres.h"
#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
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

inline void paintStartedProgram()
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("资料管理 进销存管理 生产管理 0123456789.00")));
    layout->addWidget(new QPushButton(QStringLiteral("保存")));
    layout->addWidget(new QLineEdit(QStringLiteral("CG0001")));
    auto* kind = new QComboBox;
    kind->addItem(QStringLiteral("现结"));
    layout->addWidget(kind);
    auto* grid = new QTableWidget(3, 3);
    grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("数量"), QStringLiteral("金额")});
    layout->addWidget(grid);
    auto* tree = new QTreeWidget;
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("全部")}));
    layout->addWidget(tree);
    window.resize(680, 460);
    window.show();
    window.grab();
}

inline int runGuiBenchmarks(int argc, char** argv, const std::function<void()>& releaseFixture)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    chooseBackend();
    ui::Application app(argc, argv);
    ui::applySkin(app);
    paintStartedProgram();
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
