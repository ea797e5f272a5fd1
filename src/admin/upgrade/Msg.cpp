/*
 * Shows a small frameless window with a line of text and an endless bar, for work that keeps the
 * GUI thread busy. The constructor lays it out and centres it without showing it; ShowText shows
 * it and may be called again to change the text.
 */
#include "admin/upgrade/Msg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace upgrade {

TfrmMsg::TfrmMsg(QWidget* parent) : TfrmRootSui(QStringLiteral("frmMsg"), parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(432, 56);
    lblMsg = new QLabel(QStringLiteral("系统正在处理中。。。。"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setRange(0, 0);   // runs for as long as it is shown
    Animate1->setTextVisible(false);
    Animate1->setFixedHeight(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(lblMsg);
    layout->addWidget(Animate1);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMsg::ShowText(const QString& text)
{
    lblMsg->setText(text);
    show();
    raise();
    repaint();
    // Lets the pending painting happen while clicks and keys stay queued, so no input handler runs
    // in the middle of the caller's work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace upgrade
