#pragma once
// Clerks of several programs pressing the document buttons at random at
// once, through the windows' own frames (see SecondProgram.h for how the
// other programs are started). The programs keep rounds of the clock alike:
// in each round every program opens the same document in its window, as a
// clerk opens it, and at the round's end presses one of the buttons the
// window offers (审核, 反审核, 冲红, now and then 删除), of its own
// choosing, so that presses on one document meet. Every question is answered
// yes and every message read.
//
//   testing_support::pressAtRandom(c, seed, {"L1", "L2", "SC1"}, windowOf, {"SC1"});

#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/ui/Dialogs.h"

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

// Presses for `milliseconds` on the documents `numbers`, each in the window
// `windowOf` names for it; `kept` are never deleted.
inline void pressAtRandom(db::Connection& c, unsigned seed, const QStringList& numbers,
                          const std::function<QString(const QString&)>& windowOf, const QStringList& kept = {},
                          int milliseconds = 4000)
{
    YesToEverything clerk;
    std::mt19937 random(seed);
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 kRound = 400;   // time enough to open the window
    while (clock.elapsed() < milliseconds) {
        const qint64 round = QDateTime::currentMSecsSinceEpoch() / kRound + 2;
        const QString number = numbers[int((round * 7919) % numbers.size())];
        std::unique_ptr<QWidget> widget(forms::createForm(windowOf(number), {.orderNo = number, .connection = &c}));
        auto* form = dynamic_cast<framework::TfrmRootOrderBill*>(widget.get());
        if (!form)
            continue;
        form->Open();
        QThread::msleep(std::max<qint64>(0, round * kRound - QDateTime::currentMSecsSinceEpoch()));
        std::vector<QAction*> offered;
        for (QAction* action : {form->bCheck, form->bUnCheck, form->bRed, form->bDeleteOrder})
            if (action->isEnabled() && action->isVisible()
                && (action != form->bDeleteOrder || (!kept.contains(number) && random() % 4 == 0)))
                offered.push_back(action);
        if (!offered.empty())
            offered[random() % offered.size()]->trigger();
    }
}

} // namespace testing_support
