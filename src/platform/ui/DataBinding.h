#pragma once
// What the data-aware controls share: following a dataset and reading the
// field they show at its cursor.

#include "platform/db/DataSet.h"

#include <QObject>
#include <QString>

namespace ui {

// Calls refresh whenever what the dataset shows at its cursor may have changed.
template <class Control>
void followDataSet(Control* control, db::DataSet* dataSet, void (Control::*refresh)())
{
    auto again = [control, refresh] { (control->*refresh)(); };
    QObject::connect(dataSet, &db::DataSet::reset, control, again);
    QObject::connect(dataSet, &db::DataSet::currentRowChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::stateChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::rowChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::fieldChanged, control, again);
    QObject::connect(dataSet, &db::DataSet::rowRemoved, control, again);
}

// The named field at the dataset's cursor; invalid when the dataset is
// missing, closed or empty.
db::Field boundField(db::DataSet* dataSet, const QString& fieldName);

} // namespace ui
