/*
 * Builds a small window with one centred line saying that the report is not implemented; the item
 * name becomes part of the object name, which tells the placeholders of different reports apart.
 */
#include "masterdata/goods/ReportPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace goods {

TfrmReportPlaceholder::TfrmReportPlaceholder(const QString& itemName, const QString& caption, QWidget* parent)
    : TfrmRootMDI(QStringLiteral("frmReportPlaceholder"), parent)
{
    setObjectName(QStringLiteral("frmReportPlaceholder_") + itemName);
    setWindowTitle(caption);
    auto* text = new QLabel(QStringLiteral("“%1”尚未实现。").arg(caption), this);
    text->setObjectName(QStringLiteral("lblPlaceholder"));
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    resize(480, 240);
}

} // namespace goods
