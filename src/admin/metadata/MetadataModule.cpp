/*
 * Registers the SQL form and sets the callback that opens the report manager; the manager lives on
 * the stack, so the owner and rows it points to need only outlast ShowModal.
 */
#include "admin/metadata/MetadataModule.h"

#include "admin/metadata/ReportDesign.h"
#include "admin/metadata/SQLMade.h"
#include "forms/PrintMenu.h"
#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"

namespace metadata {

void registerModule()
{
    forms::registerForm<TfrmSQLMade>();
    forms::SetReportDesignOpener([](forms::TfrmRoot& owner, const db::DataSet* rows) {
        TfrmReportDesign manager(&owner);
        manager.ReportModuleNo = owner.ModuleNo;
        manager.ReportOwner = &owner;
        manager.ReportRows = rows;
        manager.ShowModal();
    });
}

} // namespace metadata
