#pragma once
// The keyboard behaviour every form shares, as an event filter that sees the
// keys before the form's controls do:
// - Enter moves to the next control, except in data grids, memos and trees;
//   on a button it presses the button, and when the next control is the
//   window's default button (QPushButton::isDefault) it presses that;
// - Esc drops what is being typed (discardTyping) and closes the form;
// - Up and Down move to the previous and next control, except where the
//   control uses the key itself (memos, trees, dropped or Alt-held combo
//   boxes, data grids unless Up on the first record, other grids unless Up on
//   the first or Down on the last row, list boxes unless Up on the first or
//   Down on the last item).
// A control that always keeps the arrow keys (a data-aware combo box) says so
// with the Boolean property named by KeepsArrowKeysProperty.

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

inline constexpr const char* KeepsArrowKeysProperty = "korvexKeepsArrowKeys";

// What is being typed in the form, kept or dropped as a click on another
// control would settle it: every open cell editor of its grids written into
// its cell, every box that writes when finished written (finishTyping), or
// the editors closed and the boxes showing their fields again
// (discardTyping). An action that keeps or uses what is typed runs after the
// first, a cancel after the second, whether a button, a menu or a key ran it.
void finishTyping(QWidget* form);
void discardTyping(QWidget* form);

class FormKeys : public QObject {
    Q_OBJECT
public:
    // Watches the keys typed into the form; owned by the form.
    explicit FormKeys(QWidget* form);
    ~FormKeys() override;

    // What Esc does; closing the form through its host by default.
    void setEscapeHandler(std::function<void()> handler) { escape_ = std::move(handler); }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Moves the focus from the form's focused control to the next (or
    // previous) control in tab order.
    static void moveFocus(QWidget* form, bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QWidget* focus, QKeyEvent* key);

    QWidget* form_;
    std::function<void()> escape_;
    bool enabled_ = true;
};

} // namespace ui
