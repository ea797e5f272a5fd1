#pragma once
// What the parts of the line-editing base (RootOrderBill*.cpp) share:
// whether an open data set has a field, a read-only query opened, and the
// Tag of a widget. Not for other files.

#include "platform/db/DataSet.h"
#include "common/Text.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace framework::billparts {

using common::qs;

inline bool hasField(db::DataSet& set, const QString& name)
{
    return set.isOpen() && set.fieldIndex(name) >= 0;
}

// Opens a read-only query with one bound text.
inline void openQuery(db::DataSet& query, const QString& sql, const QString& name = {}, const QString& value = {})
{
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    if (!name.isEmpty())
        query.parameters().set(name, value);
    query.open();
}

// The goods' inspection columns of a line and the words their codes 0 to 2 show.
inline const QStringList InspectionColumns = {qs("CGQtyCheck"), qs("XSQtyCheck"), qs("SCQtyCheck"), qs("WWQtyCheck"),
                                              qs("KCQtyCheck")};
inline const QStringList InspectionWords = {QStringLiteral("免检"), QStringLiteral("全检"), QStringLiteral("抽检")};

// The widget's "Tag" property (0: none).
inline int tagOf(const QObject* widget)
{
    const QVariant tag = widget->property("Tag");
    return tag.isValid() ? tag.toInt() : 0;
}

} // namespace framework::billparts
