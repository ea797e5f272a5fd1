#pragma once
// A multi-line text box bound to a text field of a data set: it shows the
// current row's value and, unless read-only, writes every change back.

#include <QPointer>
#include <QString>

class QPlainTextEdit;

namespace db { class DataSet; }

namespace office {

void bindText(QPlainTextEdit* box, db::DataSet* dataSet, const QString& fieldName);

// The current row's value of the field as text ("" without a row).
QString currentText(db::DataSet& dataSet, const QString& fieldName);

} // namespace office
