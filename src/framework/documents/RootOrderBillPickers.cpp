// The header pickers of the line-editing base: one row per Tag (what each
// looks up, which master columns it fills or clears, the name it watches),
// the Tags given to the setup's header inputs, and the pickers run from a
// button, from Enter in a tagged edit or from a changed name.

#include "framework/documents/RootOrderBill.h"

#include "framework/documents/RootOrderBillParts.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QPushButton>
#include <cstring>

namespace framework {

using namespace billparts;

namespace {

// ---- The header pickers, one row per Tag ----------------------------------------------------------------------

using LookupFunction = bool (*)(db::Connection&, const QString&, const QString&, const QString&, db::DataSet&);

enum class Cleared { Null, Empty };

struct HeaderPicker {
    int tag;
    const char* pickerName;   // the setup's picker name of a header input
    LookupFunction lookup;    // null: the department tree
    const char* keyColumn;
    const char* idColumn;     // the id the name handler watches
    const char* nameColumn;   // the watched name
    const char* handlerName;  // the name-change handler
    std::vector<std::pair<const char*, const char*>> hits;   // master column := result column
    std::vector<std::pair<const char*, Cleared>> misses;
};

const std::vector<HeaderPicker>& headerPickers()
{
    using masterdata::LookupClient;
    using masterdata::LookupEmployee;
    using masterdata::LookupProcess;
    using masterdata::LookupSalesman;
    using masterdata::LookupSettleAccount;
    using masterdata::LookupStore;
    using masterdata::LookupSupplier;
    static const std::vector<HeaderPicker> rows = {
        {1, "Supplier", LookupSupplier, "SupplierCode", "SupplierNo", "SupplierName", "SupplierNameChange",
         {{"SupplierNo", "SupplierNo"}, {"SupplierName", "SupplierName"}},
         {{"SupplierNo", Cleared::Null}, {"SupplierName", Cleared::Null}}},
        {2, "Client", LookupClient, "ClientCode", "ClientNo", "ClientName", "ClientNameChange",
         {{"ClientNo", "ClientNo"}, {"ClientName", "ClientName"}, {"Address", "Address"}, {"SendAddress", "SendAddress"},
          {"TelePhone", "TelePhone"}, {"LinkMan", "LinkMan"}, {"NeedRecive", "NeedRecive"}},
         {{"ClientNo", Cleared::Null}, {"ClientName", Cleared::Null}}},
        {3, "Store", LookupStore, "StoreCode", "StoreNo", "StoreName", "StoreNameChange",
         {{"StoreNo", "StoreNo"}, {"StoreCode", "StoreCode"}, {"StoreName", "StoreName"}},
         {{"StoreNo", Cleared::Null}, {"StoreCode", Cleared::Empty}, {"StoreName", Cleared::Empty}}},
        {4, "RePayAccount", LookupSettleAccount, "AccSubjectCode", "RePayType", "RePayName", "RePayNameChange",
         {{"RePayType", "AccSubjectNo"}, {"RePayName", "AccSubjectName"}},
         {{"RePayType", Cleared::Null}, {"RePayName", Cleared::Empty}}},
        {5, "Department", nullptr, "", "DepartmentNo", "DepartmentName", "DepartmentNameChange",
         {{"DepartmentNo", "DepartmentNo"}, {"DepartmentName", "DepartmentName"}},
         {{"DepartmentNo", Cleared::Null}, {"DepartmentName", Cleared::Empty}}},
        {6, "Salesman", LookupSalesman, "EmployeeCode", "EmployeeNo", "EmployeeName", "SalesmanNameChange",
         {{"EmployeeNo", "EmployeeNo"}, {"EmployeeName", "EmployeeName"}},
         {{"EmployeeNo", Cleared::Null}, {"EmployeeName", Cleared::Null}}},
        {7, "OutStore", LookupStore, "StoreCode", "OutStoreNo", "OutStoreName", "OutStoreNameChange",
         {{"OutStoreNo", "StoreNo"}, {"OutStoreCode", "StoreCode"}, {"OutStoreName", "StoreName"}},
         {{"OutStoreNo", Cleared::Null}, {"OutStoreCode", Cleared::Empty}, {"OutStoreName", Cleared::Empty}}},
        {8, "InStore", LookupStore, "StoreCode", "InStoreNo", "InStoreName", "InStoreNameChange",
         {{"InStoreNo", "StoreNo"}, {"InStoreCode", "StoreCode"}, {"InStoreName", "StoreName"}},
         {{"InStoreNo", Cleared::Null}, {"InStoreCode", Cleared::Empty}, {"InStoreName", Cleared::Empty}}},
        // Who takes pieces in and who hands them over: any active worker,
        // not only the salesmen.
        {16, "InEmployee", LookupEmployee, "EmployeeCode", "InOpoperatorNo", "InEmployeeName", "InEmployeeNameChange",
         {{"InOpoperatorNo", "EmployeeNo"}, {"InEmployeeName", "EmployeeName"}},
         {{"InOpoperatorNo", Cleared::Null}, {"InEmployeeName", Cleared::Null}}},
        {26, "OutEmployee", LookupEmployee, "EmployeeCode", "OutOpoperatorNo", "OutEmployeeName", "OutEmployeeNameChange",
         {{"OutOpoperatorNo", "EmployeeNo"}, {"OutEmployeeName", "EmployeeName"}},
         {{"OutOpoperatorNo", Cleared::Null}, {"OutEmployeeName", Cleared::Null}}},
        {60, "Employee", LookupEmployee, "EmployeeCode", "EmployeeNo", "EmployeeName", "EmployeeNameChange",
         {{"EmployeeNo", "EmployeeNo"}, {"EmployeeName", "EmployeeName"}},
         {{"EmployeeNo", Cleared::Null}, {"EmployeeName", Cleared::Null}}},
        {61, "Process", LookupProcess, "ProcessCode", "ProcessNo", "ProcessName", "ProcessNameChange",
         {{"ProcessNo", "ProcessNo"}, {"ProcessName", "ProcessName"}},
         {{"ProcessNo", Cleared::Null}, {"ProcessName", Cleared::Null}}},
    };
    return rows;
}

const HeaderPicker* pickerOfTag(int tag)
{
    for (const HeaderPicker& p : headerPickers())
        if (p.tag == tag)
            return &p;
    return nullptr;
}

// The names watched after every opening of the master, by the picker whose
// name handler watches them (EmployeeName by the all-employee picker).
const int MasterWatchedTags[] = {1, 2, 4, 3, 7, 8, 5, 60, 61};

// The header pickers a form of goods and process lines has not: receiving
// and issuing employee, process.
bool lineOnlyPicker(int tag)
{
    return tag == 16 || tag == 26 || tag == 61;
}

} // namespace

void TfrmRootOrderBill::tagHeaderInputs()
{
    // The setup's header inputs with a picker get its Tag; they write what
    // was typed once the user has finished, so the lookup runs on the whole text.
    for (QWidget* panel : {static_cast<QWidget*>(pnlMain), static_cast<QWidget*>(pnlMain2)}) {
        if (!panel)
            continue;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            const QString picker = w->property("picker").toString();
            if (picker.isEmpty())
                continue;
            for (const HeaderPicker& p : headerPickers())
                if (picker == QLatin1String(p.pickerName)
                    && !(billSetup_.goodsAndProcessLinesOnly && lineOnlyPicker(p.tag)))
                    w->setProperty("Tag", p.tag);
        }
    }
}

void TfrmRootOrderBill::wireTags()
{
    if (tagsWired_)
        return;
    tagsWired_ = true;
    for (QWidget* w : findChildren<QWidget*>()) {
        const int tag = tagOf(w);
        if (!pickerOfTag(tag) || (billSetup_.goodsAndProcessLinesOnly && lineOnlyPicker(tag)))
            continue;
        if (auto* button = qobject_cast<QPushButton*>(w))
            connect(button, &QPushButton::clicked, this, [this, tag] {
                if (tag == 2)
                    PickClient();
                else if (tag == 3)
                    PickStore();
                else
                    RunHeaderPicker(tag);
            });
        else if (auto* edit = qobject_cast<ui::DBEdit*>(w))
            edit->setWritesWhenFinished(true);
    }
}

void TfrmRootOrderBill::bindMasterHandlers()
{
    for (int tag : MasterWatchedTags) {
        if (billSetup_.goodsAndProcessLinesOnly && lineOnlyPicker(tag))
            continue;
        watchHeaderName(tag);
    }
}

void TfrmRootOrderBill::PickClient()
{
    RunHeaderPicker(2);
}

void TfrmRootOrderBill::PickStore()
{
    RunHeaderPicker(3);
}

void TfrmRootOrderBill::RunHeaderPicker(int tag)
{
    const HeaderPicker* row = pickerOfTag(tag);
    if (!row || !dtsMain->isOpen())
        return;
    // The search text is the text of the edit carrying the Tag.
    QString text;
    for (ui::DBEdit* edit : findChildren<ui::DBEdit*>()) {
        if (tagOf(edit) != tag)
            continue;
        if (edit->isReadOnly())
            return;
        text = edit->text();
        break;
    }
    const QString watched = QString::fromLatin1(row->nameColumn);
    {
        FieldHandlers::Detached quiet(*masterHandlers, {watched});
        db::DataSet result(&connection());
        if (row->lookup)
            row->lookup(connection(), QString::fromLatin1(row->keyColumn), text, QString(), result);
        else
            masterdata::LookupDepartment(connection(), result);
        ui::beginEditing(*dtsMain);
        if (result.isOpen() && !result.isEmpty()) {
            for (const auto& [target, source] : row->hits)
                if (hasField(*dtsMain, QString::fromLatin1(target))
                    && !(billSetup_.goodsAndProcessLinesOnly && tag == 2 && std::strcmp(target, "ClientNo") != 0
                         && std::strcmp(target, "ClientName") != 0))
                    dtsMain->setIfPresent(QString::fromLatin1(target), result.findField(QString::fromLatin1(source)).value());
        } else {
            for (const auto& [target, cleared] : row->misses) {
                if (cleared == Cleared::Null)
                    dtsMain->setIfPresent(QString::fromLatin1(target), db::Value());
                else
                    dtsMain->setIfPresent(QString::fromLatin1(target), QString());
            }
        }
    }
    // The picker's own name handler watches the name from now on.
    watchHeaderName(tag);
}

void TfrmRootOrderBill::watchHeaderName(int tag)
{
    const HeaderPicker* row = pickerOfTag(tag);
    masterHandlers->bind(QString::fromLatin1(row->nameColumn), QString::fromLatin1(row->handlerName), [this, tag](db::Field) {
        const HeaderPicker* p = pickerOfTag(tag);
        const db::Field id = dtsMain->findField(QString::fromLatin1(p->idColumn));
        const db::Field name = dtsMain->findField(QString::fromLatin1(p->nameColumn));
        if ((id.isValid() && !id.isNull()) || (name.isValid() && !name.asString().isEmpty()))
            tag == 2 ? PickClient() : tag == 3 ? PickStore() : RunHeaderPicker(tag);
    });
}

void TfrmRootOrderBill::HeaderEditEnter(int tag)
{
    const HeaderPicker* row = pickerOfTag(tag);
    if (!row || !dtsMain->isOpen())
        return;
    const db::Field id = dtsMain->findField(QString::fromLatin1(row->idColumn));
    const db::Field name = dtsMain->findField(QString::fromLatin1(row->nameColumn));
    if ((!id.isValid() || id.isNull()) && (!name.isValid() || name.asString().isEmpty()))
        tag == 2 ? PickClient() : tag == 3 ? PickStore() : RunHeaderPicker(tag);
}

} // namespace framework
