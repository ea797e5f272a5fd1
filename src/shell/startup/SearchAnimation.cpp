/*
 * Paints a ring of dots that fade with the time since the bright dot passed them. While the timer
 * runs, each tick moves frame_ on by one and asks for a repaint. paintEvent only reads frame_, so
 * stopping the timer freezes the ring, and a restart goes on from the same dot.
 */
#include "shell/startup/SearchAnimation.h"

#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace shell {

namespace {
constexpr int Dots = 12;
}

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("Animate1"));
    setFixedSize(sizeHint());
    timer_->setInterval(80);
    connect(timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % Dots;
        update();
    });
}

void SearchAnimation::setActive(bool active)
{
    if (active)
        timer_->start();
    else
        timer_->stop();
}

bool SearchAnimation::isActive() const
{
    return timer_->isActive();
}

void SearchAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The margin of 5 leaves room for the dots' own radius of 3.2: a 40 pixel square gives a ring
    // radius of 15.
    const qreal radius = qMin(width(), height()) / 2.0 - 5;
    for (int i = 0; i < Dots; ++i) {
        // The quarter turn taken off puts dot 0 at the top; y grows downwards, so the dots run
        // clockwise.
        const qreal angle = 2 * M_PI * i / Dots - M_PI / 2;
        // Steps since the bright dot stood at i. Adding Dots keeps the remainder from going
        // negative: frame_ 1 and i 11 give (1 - 11 + 12) % 12 = 2.
        const int age = (frame_ - i + Dots) % Dots;
        QColor colour(30, 90, 200);
        // Dividing by Dots + 2 keeps the oldest dot faintly visible: age 11 gives 1 - 11/14, about
        // 0.21.
        colour.setAlphaF(1.0 - age / qreal(Dots + 2));
        painter.setBrush(colour);
        painter.drawEllipse(centre + QPointF(radius * qCos(angle), radius * qSin(angle)), 3.2, 3.2);
    }
}

} // namespace shell
