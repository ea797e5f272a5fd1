/*
 * Makes named buttons and lays them out behind a stretch that takes the spare width; the caller
 * must put the returned row into a window's layout, which then owns it.
 */
#include "platform/ui/ButtonRow.h"

#include <QPushButton>
#include <QWidget>

namespace ui {

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

} // namespace ui
