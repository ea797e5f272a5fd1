/*
 * Gives reports their values by row and field number, read from a data set without moving its
 * cursor. A closed data set appears as one without fields or rows.
 */
#include "platform/print/ReportDataSource.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"

namespace print {

// Searches the list from fieldNames(), so the first of two names differing only in case wins.
int ReportDataSource::fieldIndex(const QString& name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList DataSetSource::fieldNames() const
{
    return dataSet_.isOpen() ? dataSet_.fieldNames() : QStringList();
}

int DataSetSource::rowCount() const
{
    return dataSet_.isOpen() ? dataSet_.recordCount() : 0;
}

QVariant DataSetSource::value(int row, int field) const
{
    // A display format without digit placeholders hides the value from this
    // operator ("******" on cost prices): print the mask, never the value.
    const QString format = const_cast<db::DataSet&>(dataSet_).field(field).displayFormat();
    // "0.00" passes on to the typed value below, while "******" returns here as display text.
    if (!format.isEmpty() && !format.contains(QLatin1Char('0')) && !format.contains(QLatin1Char('#')))
        return dataSet_.displayText(row, field);
    const db::Value v = dataSet_.value(row, field);
    if (v.isNull())
        return {};
    // Integers are widened to qint64 to keep the number types the interface promises.
    switch (dataSet_.columnInfo(field).type) {
    case db::FieldType::DateTime:
        return v.toDateTime();
    case db::FieldType::Integer:
        return QVariant::fromValue<qint64>(v.toInt());
    case db::FieldType::Float:
        return v.toDouble();
    case db::FieldType::Boolean:
        return v.toBool();
    default:
        return v.toVariant();
    }
}

QString DataSetSource::displayFormat(int field) const
{
    const QString format = const_cast<db::DataSet&>(dataSet_).field(field).displayFormat();
    // A mask is no number pattern; value() has already returned it as the text.
    return db::isMaskFormat(format) ? QString() : format;
}

} // namespace print
