#include "masterdata/lookups/RecordChoice.h"

#include "common/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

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

void RecordChoice::reload()
{
    loading_ = true;
    clear();
    // The rows come from where the record does; a list bound to no record
    // reads the account's shared connection.
    db::DataSet rows(record_ && record_->connection() ? record_->connection() : &common::SharedConnection());
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(sql_);
    rows.parameters() = params_;
    rows.open();
    for (rows.first(); !rows.eof(); rows.next())
        addItem(rows.field(1).asString(), rows.field(0).asString());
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
    if (loading_ || !record_ || !record_->isOpen() || index < 0)
        return;
    ui::beginEditing(*record_);
    record_->fieldByName(fieldName_).setAsString(itemData(index).toString());
}

} // namespace masterdata
