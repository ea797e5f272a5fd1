#pragma once
// Clerks of several programs pressing the document buttons at random at
// once, through the windows' own frames (see SecondProgram.h for how the
// other programs are started). The programs keep rounds of the clock alike:
// in each round every program opens the same document in its window, as a
// clerk opens it, and at the round's end presses one of the buttons the
// window offers (审核, 反审核, 冲红, now and then 删除, or 修改 with the first
// line's quantity typed anew and 保存), of its own choosing, so that presses
// on one document meet. Every question is answered yes and every message read.
//
//   testing_support::pressAtRandom(c, seed, {"L1", "L2", "SC1"}, windowOf, {"SC1"});
//
// KORVEX_SEVERAL_SECONDS presses longer (and pressingPrograms starts more
// programs by KORVEX_SEVERAL_PROGRAMS), to look for what a short run misses.

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/ui/Dialogs.h"

#include "platform/db/DataSet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace testing_support {

struct YesToEverything : ui::DialogProvider {
    ui::DialogProvider* previous = ui::setDialogProvider(this);
    ~YesToEverything() override { ui::setDialogProvider(previous); }
    ui::Answer message(const ui::MessageRequest&) override { return ui::Answer::Yes; }
    int runModal(QDialog&) override { return 0; }
    QString chooseFile(const ui::FileRequest&) override { return {}; }
    bool openExternal(const QString&) override { return false; }
};

// How many programs press besides this one: `usual`, or as many as
// KORVEX_SEVERAL_PROGRAMS says.
inline int pressingPrograms(int usual)
{
    const int asked = qEnvironmentVariableIntValue("KORVEX_SEVERAL_PROGRAMS");
    return asked > 0 ? asked : usual;
}

// The quantity a clerk types anew into the first line of a document
// being edited, given its number; none: the programs edit nothing.
using Retyped = std::function<double(const QString& number, std::mt19937& random)>;

// Presses for `milliseconds` (or KORVEX_SEVERAL_SECONDS) on the documents
// `numbers`, each in the window `windowOf` names for it; `kept` are never
// deleted. With `retyped`, an unaudited document is now and then edited,
// its first line's quantity typed anew, and saved; and in half the rounds
// a program presses a document of its own choosing, so that presses on
// documents of one order meet too.
inline void pressAtRandom(db::Connection& c, unsigned seed, const QStringList& numbers,
                          const std::function<QString(const QString&)>& windowOf, const QStringList& kept = {},
                          int milliseconds = 4000, const Retyped& retyped = {})
{
    if (const int seconds = qEnvironmentVariableIntValue("KORVEX_SEVERAL_SECONDS"); seconds > 0)
        milliseconds = seconds * 1000;
    YesToEverything clerk;
    std::mt19937 random(seed);
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 kRound = 400;   // time enough to open the window
    while (clock.elapsed() < milliseconds) {
        const qint64 round = QDateTime::currentMSecsSinceEpoch() / kRound + 2;
        const bool ownChoice = retyped && random() % 2 == 0;
        const QString number = numbers[int(ownChoice ? random() % numbers.size() : (round * 7919) % numbers.size())];
        std::unique_ptr<QWidget> widget(forms::createForm(windowOf(number), {.orderNo = number, .connection = &c}));
        auto* form = dynamic_cast<framework::TfrmRootOrderBill*>(widget.get());
        if (!form)
            continue;
        form->Open();
        QThread::msleep(std::max<qint64>(0, round * kRound - QDateTime::currentMSecsSinceEpoch()));
        std::vector<QAction*> offered;
        for (QAction* action : {form->bCheck, form->bUnCheck, form->bRed, form->bDeleteOrder, form->bEdit})
            if (action->isEnabled() && action->isVisible()
                && (action != form->bDeleteOrder || (!kept.contains(number) && random() % 4 == 0))
                && (action != form->bEdit || retyped))
                offered.push_back(action);
        if (offered.empty())
            continue;
        QAction* pressed = offered[random() % offered.size()];
        pressed->trigger();
        db::DataSet& lines = *form->dtsDetail;
        if (pressed == form->bEdit && form->bSave->isEnabled() && lines.isOpen() && lines.recordCount() > 0) {
            lines.first();
            lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(retyped(number, random));
            form->bSave->trigger();
        }
    }
}

} // namespace testing_support
