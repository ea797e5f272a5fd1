/*
 * Ties a text box and a field together through signals in both directions, with currentText()
 * supplying the value to show.
 */
#include "shell/office/TextBinding.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QPlainTextEdit>

namespace office {

QString currentText(db::DataSet& dataSet, const QString& fieldName)
{
    if (!dataSet.isOpen() || dataSet.isEmpty())
        return {};
    const db::Field field = dataSet.findField(fieldName);
    return field.isValid() ? field.asString() : QString();
}

void bindText(QPlainTextEdit* box, db::DataSet* dataSet, const QString& fieldName)
{
    // Both lambdas share this flag. Without it setPlainText() would raise textChanged and write
    // the value back, and each typed character would come back through fieldChanged and reset the
    // box and its cursor. Binding itself does not fill the box; the first signal from the data set
    // does.
    auto updating = std::make_shared<bool>(false);
    QPointer<db::DataSet> source(dataSet);
    auto refresh = [box, source, fieldName, updating] {
        if (!source || *updating)
            return;
        *updating = true;
        box->setPlainText(currentText(*source, fieldName));
        *updating = false;
    };
    QObject::connect(dataSet, &db::DataSet::reset, box, refresh);
    QObject::connect(dataSet, &db::DataSet::currentRowChanged, box, refresh);
    QObject::connect(dataSet, &db::DataSet::fieldChanged, box, refresh);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, source, fieldName, updating] {
        if (!source || *updating || box->isReadOnly() || !source->isOpen())
            return;
        *updating = true;
        ui::beginEditing(*source);
        source->fieldByName(fieldName).setAsString(box->toPlainText());
        *updating = false;
    });
}

} // namespace office
