/*
 * Fills a combo box from a two-column query, the name as item text and the key as item data, and
 * keeps one column of a bound record on the chosen key. setDataField only stores the binding, so
 * reload must follow it to read the rows and select the record's key. From then on an index change
 * runs write, which carries the key back to the record.
 */
#include "masterdata/lookups/RecordChoice.h"

#include "forms/RootForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <stdexcept>

namespace masterdata {

RecordChoice::RecordChoice(const QString& sql, QWidget* parent) : QComboBox(parent), sql_(sql)
{
    connect(this, &QComboBox::currentIndexChanged, this, &RecordChoice::write);
}

void RecordChoice::setDataField(db::DataSet* record, const QString& fieldName)
{
    record_ = record;
    fieldName_ = fieldName;
}

db::Connection* RecordChoice::rowsConnection() const
{
    // The rows come from where the record does; a list bound to no record
    // reads on the connection of the window it sits in.
    if (record_ && record_->connection())
        return record_->connection();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<forms::TfrmRoot*>(w))
            return &form->connection();
    throw std::logic_error("a record choice reads its rows on its record's or its window's connection");
}

void RecordChoice::reload()
{
    loading_ = true;
    clear();
    db::DataSet rows(rowsConnection());
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(sql_);
    rows.parameters() = params_;
    rows.open();
    for (rows.first(); !rows.eof(); rows.next())
        addItem(rows.field(1).asString(), rows.field(0).asString());
    // -1 selects nothing. It stays for a closed or empty record and for a null column, and
    // findData also returns it when no row has the record's key.
    int current = -1;
    if (record_ && record_->isOpen() && !record_->isEmpty()) {
        const db::Field f = record_->findField(fieldName_);
        if (f.isValid() && !f.isNull())
            current = findData(f.asString());
    }
    setCurrentIndex(current);
    loading_ = false;
}

void RecordChoice::reload(const QString& sql, const db::Parameters& params)
{
    sql_ = sql;
    params_ = params;
    reload();
}

void RecordChoice::write(int index)
{
    // Filling the list moves the index too, and loading_ keeps those moves out of the record. A
    // negative index means no item, so there is no key to write.
    if (loading_ || !record_ || !record_->isOpen() || index < 0)
        return;
    ui::beginEditing(*record_);
    record_->fieldByName(fieldName_).setAsString(itemData(index).toString());
}

} // namespace masterdata
