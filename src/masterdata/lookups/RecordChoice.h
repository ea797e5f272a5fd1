#pragma once
// A drop-down list of the rows of a small table (a shop's store, a cashier's
// shop) that keeps the record's column on the chosen row's key.

#include "platform/db/Connection.h"

#include <QComboBox>
#include <QString>

namespace db {
class Connection;
class DataSet;
}

namespace masterdata {

class RecordChoice : public QComboBox {
    Q_OBJECT
public:
    // sql returns the key in its first column and the shown name in its second.
    RecordChoice(const QString& sql, QWidget* parent = nullptr);

    // Binds the list to the record's column.
    void setDataField(db::DataSet* record, const QString& fieldName);
    // Reads the rows again and shows the record's value.
    void reload();
    // Another query for the rows (values bound), read at once.
    void reload(const QString& sql, const db::Parameters& params);

private:
    void write(int index);
    db::Connection* rowsConnection() const;

    QString sql_;
    db::Parameters params_;
    db::DataSet* record_ = nullptr;
    QString fieldName_;
    bool loading_ = false;
};

} // namespace masterdata
