#pragma once
// Data-aware choices: a group of radio buttons and a drop-down list, each
// showing one field of a dataset's current record and writing the value of
// what the user chooses into it (as DBEdit and DBCheckBox do, starting a
// record on an empty dataset).

#include <QComboBox>
#include <QGroupBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QRadioButton;

namespace db { class DataSet; }

namespace ui {

// One radio button per item; button i stands for values[i]. A field holding
// none of the values shows no button checked.
class DBRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    DBRadioGroup(const QString& caption, const QStringList& items, const QStringList& values, QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName);
    QString dataField() const { return fieldName_; }
    // The index of the checked button, -1 when none is.
    int itemIndex() const;
    QRadioButton* button(int index) const { return buttons_.at(index); }

signals:
    // The user clicked a button (after its value was written).
    void clicked(int index);

private:
    void refresh();
    void write(int index);

    std::vector<QRadioButton*> buttons_;
    QStringList values_;
    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    bool updating_ = false;
};

// A list of (key, text) rows: the field holds the key, the box shows the text.
// A key not in the list shows an empty box.
class DBLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName);
    QString dataField() const { return fieldName_; }
    // Replaces the rows offered; the first row of the box is always the empty choice.
    void setRows(const std::vector<std::pair<QString, QString>>& rows);

    // A read-only box shows the field's row and offers no other.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refresh();
    void write(int index);

    bool readOnly_ = false;

    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    bool updating_ = false;
};

} // namespace ui
