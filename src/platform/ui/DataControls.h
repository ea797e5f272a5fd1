#pragma once
// Data-aware controls: an edit and a check box showing one field of a
// dataset's current record and writing what the user changes into it. A
// change made on an empty dataset appends a record first, so an editor opened
// on no record starts one when the user types.

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace db { class DataSet; }

namespace ui {

// Puts the dataset into edit (or insert, when it holds no record) unless it
// is editing or inserting already.
void beginEditing(db::DataSet& dataSet);

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName);
    db::DataSet* dataSet() const { return dataSet_; }
    QString dataField() const { return fieldName_; }

private:
    void refresh();
    void write(const QString& text);

    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    bool updating_ = false;
};

// Ticked when the field holds checkedValue; ticking writes checkedValue,
// unticking uncheckedValue.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& caption, QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName, const QString& checkedValue = QStringLiteral("1"),
                      const QString& uncheckedValue = QStringLiteral("0"));
    db::DataSet* dataSet() const { return dataSet_; }
    QString dataField() const { return fieldName_; }

private:
    void refresh();
    void write(bool checked);

    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    QString checkedValue_;
    QString uncheckedValue_;
    bool updating_ = false;
};

} // namespace ui
