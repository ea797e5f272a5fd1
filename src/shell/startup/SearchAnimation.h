#pragma once
// The small searching animation of the waiting windows: a ring of dots whose
// bright dot goes round while the animation runs.

#include <QWidget>

class QTimer;

namespace shell {

class SearchAnimation : public QWidget {
    Q_OBJECT
public:
    explicit SearchAnimation(QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const;
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* timer_;
    int frame_ = 0;
};

} // namespace shell
