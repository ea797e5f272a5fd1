#pragma once
// TfrmRootClientSet: the editor of one follow-up record of a client (a
// contact, a person, an opportunity, a service, a visit, a contract, the end
// of the cooperation) and of the CRM code tables. Its opener gives it the
// client (ClientNo) besides the record; a new record gets its key from
// NextCode (width 6) and the client, and the save neither touches DownLogNo
// nor says more on a failure than the editor's failure text.
//
// An editor is a ClientSetSetup: its inputs (edits, memos, dates, check
// boxes, drop-downs of a code table, of the active operators or of the
// client's persons), its required inputs with their messages in the order
// they are checked, the input a failed save puts the focus on, the failure
// text, and what a save is followed by (continued entry or closing, closing,
// staying on the saved record). The opportunity and the end of cooperation
// derive and add their writes to the save's transaction (SaveFurther).

#include "forms/RootSet.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace ui { class DBLookupCombo; }

namespace clients {

struct ClientSetInput {
    enum Kind {
        Edit,
        Memo,
        Date,
        Check,       // 1 and 0
        CodeList,    // a drop-down of the rows of listSql: keyColumn kept, nameColumn shown
        Operators,   // the active operators (UserNo, UserName)
        Persons,     // the persons of the record's client (LinkManNo, LinkManName)
        Items,       // a drop-down of fixed texts, kept as they read
    };
    Kind kind = Edit;
    const char* caption = "";
    const char* field = "";
    const char* objectName = "";
    const char* listSql = "";
    const char* keyColumn = "";
    const char* nameColumn = "";
    QStringList items;
};

struct ClientSetCheck {
    const char* field = "";      // the record's column that must not be empty
    const char* message = "";
    const char* input = "";      // the input that takes the focus
};

struct ClientSetSetup {
    enum class AfterSave { ContinueOrClose, Close, StayOpen };
    const char* formName = "";
    const char* caption = "";
    std::vector<ClientSetInput> inputs;
    std::vector<ClientSetCheck> checks;
    const char* mainInput = "";     // focused after a failed save
    const char* failureText = "保存失败，已存在相同编号";
    AfterSave afterSave = AfterSave::ContinueOrClose;
    const char* todayField = "";    // a new record starts on the server's date here
    bool twoColumns = false;
    int width = 400;
};

class TfrmRootClientSet : public forms::TfrmRootSet {
    Q_OBJECT
public:
    TfrmRootClientSet(const ClientSetSetup& setup, QWidget* owner);

    const ClientSetSetup& ClientSetup;
    QString ClientNo;   // the client of the record; a new record takes it

    // The input of that object name (any kind).
    QWidget* inputWidget(const QString& objectName) const;

    void SaveRecord() override;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
    void ShowSaveError(const std::exception& error) override;
    // Writes of a descendant made in the save's transaction, after the record.
    virtual void SaveFurther() {}
    // Whether the save runs in a transaction with SaveFurther.
    virtual bool SavesFurther() const { return false; }

private:
    void writeRecord();
    void fillLists();

    std::vector<std::pair<const ClientSetInput*, ui::DBLookupCombo*>> lists_;
    QWidget* firstInput_ = nullptr;   // focused on continued entry
    QWidget* mainInput_ = nullptr;    // focused after a failed save
};

// A new editor of the setup; the opportunity and the end of cooperation come
// with their own classes.
TfrmRootClientSet* CreateClientSet(const ClientSetSetup& setup, QWidget* owner);

} // namespace clients
