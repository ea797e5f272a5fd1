#pragma once
// What the data-aware controls share: following a dataset and reading the
// field they show at its cursor.

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

// Calls refresh whenever what the dataset shows at its cursor may have
// changed; with a field named, a field written changes the control only
// where it is that field (a header of a dozen inputs refreshes one of them,
// not all, for each field set).
template <class Control>
void followDataSet(Control* control, db::DataSet* dataSet, void (Control::*refresh)(), const QString& fieldName = {})
{
    auto again = [control, refresh] { (control->*refresh)(); };
    QObject::connect(dataSet, &db::DataSet::reset, control, again);
    QObject::connect(dataSet, &db::DataSet::currentRowChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::stateChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::rowChanged, control, again);
    if (fieldName.isEmpty())
        QObject::connect(dataSet, &db::DataSet::fieldChanged, control, again);
    else
        QObject::connect(dataSet, &db::DataSet::fieldChanged, control,
                         [control, refresh, dataSet, fieldName](int, int column) {
                             if (dataSet->fieldIndex(fieldName) == column)
                                 (control->*refresh)();
                         });
    QObject::connect(dataSet, &db::DataSet::rowRemoved, control, again);
}

// The named field at the dataset's cursor; invalid when the dataset is
// missing, closed or empty.
db::Field boundField(db::DataSet* dataSet, const QString& fieldName);

void beginEditing(db::DataSet& dataSet);

// Points a control at a field: it stops following the dataset it followed,
// follows the new one and shows the field.
template <class Control>
void bindField(Control* control, QPointer<db::DataSet>& current, QString& currentName, db::DataSet* dataSet,
               const QString& fieldName, void (Control::*refresh)())
{
    if (current)
        QObject::disconnect(current, nullptr, control, nullptr);
    current = dataSet;
    currentName = fieldName;
    if (dataSet)
        followDataSet(control, dataSet, refresh, fieldName);
    (control->*refresh)();
}

// Writes what a control holds into its field at the cursor (editing the
// record first), with `updating` set so that the change coming back is not
// shown again. False when the field refused the value (text that is no
// number): nothing is written then.
template <class Set>
bool writeField(db::DataSet* dataSet, const QString& fieldName, bool& updating, Set&& set)
{
    if (!dataSet || !dataSet->isOpen() || updating)
        return true;
    updating = true;
    bool written = true;
    try {
        beginEditing(*dataSet);
        db::Field field = dataSet->findField(fieldName);
        if (field.isValid())
            set(field);
    } catch (...) {
        written = false;
    }
    updating = false;
    return written;
}

} // namespace ui
