#pragma once
// The rows a report prints: named fields over numbered rows. DataSetSource
// shows a db::DataSet (the window's data set) without moving its cursor.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db { class DataSet; }

namespace print {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // Null is an invalid QVariant; numbers are int64 or double; dates QDateTime.
    virtual QVariant value(int row, int field) const = 0;
    // The number pattern a field prints in when its text object sets none.
    virtual QString displayFormat(int field) const { (void)field; return {}; }

    // -1 when missing; names compare without regard to letter case.
    int fieldIndex(const QString& name) const;
};

// Fields whose display format is a mask ("******") give the mask.
class DataSetSource : public ReportDataSource {
public:
    explicit DataSetSource(const db::DataSet& dataSet) : dataSet_(dataSet) {}
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    QString displayFormat(int field) const override;   // the column's, masks left out

private:
    const db::DataSet& dataSet_;
};

} // namespace print
