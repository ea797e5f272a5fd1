#include "support/FormFixture.h"

#include "forms/CategoryTree.h"
#include "platform/ui/FormHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace testing_support {

void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->setText(text);
    emit box->textEdited(text);
}

QTreeWidgetItem* findNode(QTreeWidgetItem* node, const QString& id)
{
    if (forms::hasNodeData(node) && forms::nodeData(node).id == id)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findNode(node->child(i), id))
            return found;
    return nullptr;
}

void FormFixture::SetUp()
{
    area.resize(1000, 700);
    area.show();
    ui::setMdiArea(&area);
}

void FormFixture::TearDown()
{
    area.closeAllSubWindows();
    settle();
    ui::setMdiArea(nullptr);
}

} // namespace testing_support
