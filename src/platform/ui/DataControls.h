#pragma once
// Data-aware controls: an edit, a check box, a memo and a date edit showing
// one field of a dataset's current record and writing what the user changes
// into it. A change made on an empty dataset appends a record first, so an
// editor opened on no record starts one when the user types.

#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QValidator>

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

    // Off (the default): every keystroke is written. On: the text is written
    // once the user has finished (Enter, or the focus leaves) and differs
    // from the field, and the edit then shows what the field holds, so a
    // handler of the field's change that looks the text up shows its answer.
    void setWritesWhenFinished(bool on) { writesWhenFinished_ = on; }
    bool writesWhenFinished() const { return writesWhenFinished_; }

    // The box holds text its field refused (a number the column cannot
    // hold): the field keeps its value, and a save should stop here.
    bool holdsRefusedText() const { return refused_; }

    // What is being typed is finished as when the focus leaves the box: a
    // box that writes when finished writes it now (a save by a key, which
    // leaves the focus where it is).
    void finishTyping();
    // What is being typed is dropped: the box shows its field again.
    void discardTyping();

    // The caption the box's field is known by, for the message that refuses
    // typed text a number field cannot take (else the field's label).
    void setCaption(const QString& caption) { caption_ = caption; }
    // That caption, else the text of the label the window shows for the box
    // (its buddy), else the field's name.
    QString caption() const;

private:
    void refresh();
    enum class NumberKind { None, Integer, Decimal };
    NumberKind numberKind() const;
    // A number field takes a number only: other text is refused with a
    // message naming the caption, and the field and the box are as they
    // were before the typing began.
    bool refusesAsNoNumber(const QString& text);
    void write(const QString& text);
    void finished();

    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    bool updating_ = false;
    bool writesWhenFinished_ = false;
    bool refused_ = false;
    QString caption_;
    bool typing_ = false;           // typed into since the user last finished
    db::Value valueBeforeTyping_;
};

// A memo: several lines of text, written as the user types.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName);
    db::DataSet* dataSet() const { return dataSet_; }
    QString dataField() const { return fieldName_; }

private:
    void refresh();
    void write();

    QPointer<db::DataSet> dataSet_;
    QString fieldName_;
    bool updating_ = false;
};

// A date edit "yyyy-MM-dd" with its drop-down calendar (DateEdit): a null
// field shows no date, and emptying the text writes null. A date is written
// as the day at midnight.
class DBDateEdit : public DateEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    void setDataField(db::DataSet* dataSet, const QString& fieldName);
    db::DataSet* dataSet() const { return dataSet_; }
    QString dataField() const { return fieldName_; }

private:
    void refresh();
    void write();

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
