/*
 * Shows a percentage bar that two sources move: a timer that runs while the window is shown, and
 * the ProgressStep message a job sends. Both go through advance, which keeps the value from 0 to
 * 100 and paints it at once.
 */
#include "forms/ProgressForm.h"

#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace forms {

TfrmProgressForm::TfrmProgressForm(QWidget* owner)
    : TfrmRootDialog(QStringLiteral("frmProgressForm"), owner), ProgressBar1(new QProgressBar(this)),
      Timer1(new QTimer(this))
{
    // Qt::Window keeps the form a top-level window although it has a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(404, 50);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(ProgressBar1);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { advance(1); });
    if (owner)
        ui::setOwner(this, owner);
}

void TfrmProgressForm::ShowCentred()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    // A hidden owner has no useful place on screen, so the primary screen is used then too.
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect placed(QPoint(), size());
    placed.moveCenter(area.center());
    move(placed.topLeft());
    show();
    raise();
    repaint();
}

int TfrmProgressForm::position() const
{
    return ProgressBar1->value();
}

bool TfrmProgressForm::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message != ui::ProgressStep)
        return TfrmRootDialog::handleMessage(message, wParam, lParam);
    // Bounded before the cast, so a large value cannot be cut to a wrong int: 5000000000 counts as
    // 100.
    advance(int(qBound(qint64(-100), wParam, qint64(100))));
    return true;
}

void TfrmProgressForm::FormShow()
{
    Timer1->start();
}

void TfrmProgressForm::FormClose()
{
    Timer1->stop();
}

void TfrmProgressForm::advance(int amount)
{
    // From 97 a step of 10 ends at 100; a negative step moves back, to 0 at the lowest.
    ProgressBar1->setValue(qBound(0, ProgressBar1->value() + amount, 100));
    if (ProgressBar1->value() >= 100)
        Timer1->stop();
    // repaint draws immediately, while update would wait for an event loop that a long job keeps
    // busy.
    if (isVisible())
        ProgressBar1->repaint();
}

} // namespace forms
