#pragma once
// The record editors of the base-data family that differ only in data: their
// inputs, the code column and the width it is numbered with when left empty,
// the required inputs in the order they are checked with their messages, the
// values a new record starts with, and whether the save runs in a
// transaction. The table of members is RecordEditorSetups (RecordEditors.cpp);
// each editor class only names its row.

#include "forms/RootSet.h"

#include <QString>
#include <vector>

class QLineEdit;

namespace db { class DataSet; }

namespace basefamily {

// How a linked record is chosen: a lookup of the lookups module.
using LinkedLookup = bool (*)(const QString& keyField, const QString& value, const QString& extraWhere,
                              db::DataSet& dataSet);

struct EditorInput {
    enum Kind { Edit, Check, Linked };
    Kind kind;
    const char* caption;
    const char* field;       // the record's column (Linked: the key column)
    const char* objectName;
    // Linked only: the record's joined name column shown read-only, the
    // lookup its "......." button runs (by that name column, with an empty
    // value, so the picker opens) with its extra condition.
    const char* nameColumn = "";
    LinkedLookup lookup = nullptr;
    const char* extraWhere = "";
};

struct EditorCheck {
    const char* objectName;  // the input whose text must not be empty
    const char* message;
    bool movesFocus;
};

struct RecordEditorSetup {
    const char* formName;
    const char* caption;
    const char* codeField;
    int codeWidth;           // 0: the code is typed, never numbered
    std::vector<EditorInput> inputs;
    std::vector<EditorCheck> checks;
    std::vector<std::pair<const char*, const char*>> newRecordValues;   // column, value
    bool stopFlagDefault;    // an empty StopFlag is saved as 0
    bool emptyCodeOnContinue;   // continued entry starts with an empty code
    bool transactional;      // the write runs in a transaction of its own
};

// The row of the editor named formName ("frmStoreEdit"); throws when none.
const RecordEditorSetup& RecordEditorSetupOf(const QString& formName);
// Every row, in the order of the table.
const std::vector<RecordEditorSetup>& RecordEditorSetups();

class TfrmBaseRecordEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    TfrmBaseRecordEdit(const RecordEditorSetup& setup, QWidget* owner);

    const RecordEditorSetup& Setup;

    // The input of that object name (an edit, or the name edit of a linked record).
    QLineEdit* input(const QString& objectName) const;
    // What a picker of a linked record gives back: the key into the record,
    // the name into the read-only edit.
    void SetLinked(const QString& keyField, const QString& key, const QString& name);
    // The "......." button of a linked record: inert in view mode; otherwise
    // its lookup, and a chosen row becomes the linked record.
    void PickLinked(const EditorInput& linked);

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
    void SaveRecord() override;
};

class TfrmClientLevelEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmClientLevelEdit(QWidget* owner = nullptr);
};

class TfrmStoreEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmStoreEdit(QWidget* owner = nullptr);
};

class TfrmBrandEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmBrandEdit(QWidget* owner = nullptr);
};

class TfrmWCenterEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmWCenterEdit(QWidget* owner = nullptr);
};

// Saves in a transaction: a refused write leaves nothing behind.
class TfrmProcessEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmProcessEdit(QWidget* owner = nullptr);
};

// Settlement methods: the base's save and continued entry, no inputs.
class TfrmBalanceTypeEdit : public TfrmBaseRecordEdit {
    Q_OBJECT
public:
    explicit TfrmBalanceTypeEdit(QWidget* owner = nullptr);
};

} // namespace basefamily
