/*
 * Fills a waiting window with a bold text and brings it to the front with its animation running.
 * The animation is driven by a timer, so it turns only while events are being processed.
 */
#include "shell/startup/ShowMessage.h"

#include "shell/startup/SearchAnimation.h"

#include <QEvent>
#include <QLabel>

namespace shell {

TfrmShowMessage::TfrmShowMessage(QWidget* parent) : WaitingWindow(QStringLiteral("frmShowMessage"), QString(), parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);
    setMinimumWidth(360);
}

void TfrmShowMessage::showText(const QString& text)
{
    lblMessage->setText(text);
    Animate1->setActive(true);
    showCentred();
}

void TfrmShowMessage::changeEvent(QEvent* event)
{
    // ActivationChange arrives on losing activation as well, hence the second test. repaint()
    // draws at once, where update() would wait for the event loop, which long work may hold up.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        repaint();
    QWidget::changeEvent(event);
}

} // namespace shell
