#pragma once
// TfrmRetailEdit: the record editor base of the retail back office. Its
// editors refuse an input with a message and the focus on it, tell any
// failed save as "保存失败，已存在相同编号", and add the record a drop-down
// of theirs names through that record's own editor ("新增" beside it).

#include "forms/RootSet.h"

class QPushButton;

namespace masterdata { class RecordChoice; }

namespace shops {

// What "新增" beside a drop-down adds: the record editor's class, its table,
// key and template.
struct LinkedRecord {
    const char* editorClass;
    const char* table;
    const char* keyField;
    const char* dataNo;
};

class TfrmRetailEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    using TfrmRootSet::TfrmRootSet;

protected:
    // Shows text (ShowInfo), focuses input and gives false.
    static bool Refuse(const QString& text, QWidget* input);
    // The same in a message box captioned "提示".
    static bool RefuseInBox(const QString& text, QWidget* input);
    void ShowSaveError(const std::exception& error) override;
    // The drop-down with its "新增" button, as one input.
    QWidget* withAddButton(masterdata::RecordChoice* choice, QPushButton*& button, const char* objectName,
                           const LinkedRecord& record);
    // Unless viewing: the record's editor in add mode; then the drop-down
    // read again and its last row, when it has one, put into the record.
    void AddLinked(masterdata::RecordChoice* choice, const LinkedRecord& record);
};

} // namespace shops
