#pragma once
// What the base-data bases are made from: a list window (TfrmRootBaseInfo), a
// record editor (TfrmRootSet), a category dialog with its node editor
// (TfrmTypeBase, TfrmTypeEdit) and a picker (TfrmSelect) each take one of
// these values as their constructor argument. A module keeps the table of
// its windows' values and fills each row by field name:
//
//     {.formName = "frmStoreInfo", .caption = "仓库资料", .dataNo = "SQLStore",
//      .mainTable = "JBStore", .editorClass = "TfrmStoreEdit"}
//
// Texts are UTF-8; a field left out keeps the base's default. Editors and
// category dialogs named here are opened through the form registry by their
// class name, so a table never includes the module that builds them.

#include <QStringList>
#include <utility>
#include <vector>

namespace db {
class Connection;
class DataSet;
}

namespace forms {

// ---- Lists ---------------------------------------------------------------------------------

// Where a list narrows its rows to the operator's clients
// (common::UserClientFilter).
enum class ClientFilter {
    None,
    OnOpen,        // every opening of the list
    OnEachQuery,   // each 查询, not the first opening
};

struct BaseListSetup {
    const char* formName = "";       // "frmStoreInfo"
    const char* caption = "";
    const char* dataNo = "";         // the list's SQL template and grid columns
    const char* mainTable = "";      // the table the editor writes and the list deletes from
    const char* listCondition = "1=1";
    const char* editorClass = "";    // registered class of the record editor; "": none
    // The category tree beside the grid; no typeTable: none.
    const char* typeTable = "";
    const char* typeIdField = "";
    const char* typeCodeField = "";
    const char* typeNameField = "";
    const char* typeTreeCaption = "";
    ClientFilter clientFilter = ClientFilter::None;
    QStringList reportItems;         // main-menu items copied into "报表", "-" a separator
};

// ---- Record editors ------------------------------------------------------------------------

// How a linked record is chosen: a lookup of base data (the editor's
// connection, key column, value, extra condition, the data set it opens on
// the chosen row).
using LinkedLookup = bool (*)(db::Connection& connection, const QString& keyField, const QString& value, const QString& extraWhere,
                              db::DataSet& dataSet);

struct EditorInput {
    enum Kind {
        Edit,       // a DBEdit on the column
        Check,      // a DBCheckBox on the column, 1 and 0
        Linked,     // a read-only name and a "......." button running a lookup
        Category,   // a read-only name and a "......." button opening a category dialog
        Choice,     // a drop-down of fixed items; the column holds the chosen item's index
    };
    Kind kind = Edit;
    const char* caption = "";
    const char* field = "";          // the record's column (Linked, Category: the key column)
    const char* objectName = "";
    // Linked and Category: the record's joined name column shown read-only.
    const char* nameColumn = "";
    // Linked: the lookup the button runs by the name column with an empty
    // value (so its picker opens) and this extra condition.
    LinkedLookup lookup = nullptr;
    const char* extraWhere = "";
    // Category: the registered class of the category dialog; a node picked by
    // double click becomes the record's category. A new record shows the
    // category its opener preset.
    const char* dialogClass = "";
    // Choice: the items, the first standing for 0.
    QStringList items;
    // Linked and Category: Enter in the name edit clicks the button.
    bool enterPicks = false;
};

// Inputs by kind: edit("仓库编号", "StoreCode", "edtCode").
EditorInput edit(const char* caption, const char* field, const char* objectName);
EditorInput check(const char* caption, const char* field, const char* objectName);

// A required input: its message when it is empty.
struct EditorCheck {
    const char* input = "";          // object name of the input whose text must not be empty
    const char* field = "";          // or the record's column that must not be empty
    const char* message = "";
    bool movesFocus = false;         // the focus goes to the input
};

struct RecordEditorSetup {
    const char* formName = "";       // "frmStoreEdit"
    const char* caption = "";
    std::vector<EditorInput> inputs;
    std::vector<EditorCheck> checks; // in the order they are checked
    // The code column, numbered with this width when left empty (0: typed,
    // never numbered).
    const char* codeField = "";
    int codeWidth = 0;
    std::vector<std::pair<const char*, const char*>> newRecordValues;   // column, value of a new record
    bool stopFlagDefault = false;    // an empty StopFlag is saved as 0
    bool emptyCodeOnContinue = false;   // continued entry starts with an empty code
    bool transactional = false;      // the write runs in a transaction of its own
    bool staysOpen = false;          // after a save the editor stays open on the saved record
    bool closesAfterSave = false;    // after a save the editor closes, "保留当前数据继续录入" or not
    const char* savedMessage = "保存成功";   // what a successful save says
    bool twoColumns = false;         // inputs laid out in two columns, left to right
    int width = 380;                 // the editor's width; its height follows the inputs
};

// ---- Category dialogs ----------------------------------------------------------------------

struct CategorySetup {
    const char* dialogName = "";     // "frmSupplierType"
    const char* dialogCaption = "";
    const char* rootCaption = "";    // the tree's top node
    const char* editorName = "";     // the node editor: "frmSupplierTypeEdit"
    const char* editorCaption = "";
    const char* table = "";
    const char* idField = "";
    const char* codeField = "";
    const char* nameField = "";
    bool editsMemo = false;          // the node editor also edits Memo
};

// ---- Pickers -------------------------------------------------------------------------------

struct PickerSetup {
    const char* formName = "";       // "frmSelectStore"
    const char* caption = "";
    const char* dataNo = "";         // "SQLSelectStore"
    const char* keyField = "";
    const char* codeField = "";
    const char* nameField = "";
    // The category tree; no typeTable: none.
    const char* typeTable = "";
    const char* typeIdField = "";
    const char* typeCodeField = "";
    const char* typeNameField = "";
    const char* treeCaption = "";
    const char* editModuleNo = "";   // the list whose rights govern 新 增 and 修 改
    const char* editDataNo = "";     // the editor's record template; "": the picker's own
    const char* editorClass = "";    // registered class of the record editor; "": none
    bool showsAdd = true;            // 新 增
    bool showsEdit = true;           // 修 改
};

} // namespace forms
