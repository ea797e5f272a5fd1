#include "admin/metadata/MetadataModule.h"

#include "admin/metadata/ReportDesign.h"
#include "forms/PrintMenu.h"
#include "forms/RootForm.h"

namespace metadata {

void registerModule()
{
    forms::SetReportDesignOpener([](forms::TfrmRoot& owner, const db::DataSet* rows) {
        TfrmReportDesign manager(&owner);
        manager.ReportModuleNo = owner.ModuleNo;
        manager.ReportOwner = &owner;
        manager.ReportRows = rows;
        manager.ShowModal();
    });
}

} // namespace metadata
