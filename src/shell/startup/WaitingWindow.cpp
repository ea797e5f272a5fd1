/*
 * Lays out a frameless window with an animation left of a stretching text, then sizes, centres and
 * paints it on demand before the calling thread goes on.
 */
#include "shell/startup/WaitingWindow.h"

#include "shell/startup/SearchAnimation.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace shell {

WaitingWindow::WaitingWindow(const QString& objectName, const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), lblMessage(new QLabel(text)),
      Animate1(new SearchAnimation)
{
    setObjectName(objectName);
    // A QWidget subclass draws the background and border of its style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: #f4f8ff; border: 2px solid #1e4fa0; }").arg(objectName));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(22, 18, 28, 18);
    layout->setSpacing(16);
    layout->addWidget(Animate1);
    layout->addWidget(lblMessage, 1);
}

void WaitingWindow::showCentred()
{
    // Sized first, because the centring below works from the window's final size.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    show();
    raise();
    repaint();
}

} // namespace shell
