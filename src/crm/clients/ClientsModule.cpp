/*
 * Enters the client windows, the move and share step and the report table into their registries;
 * clientsReportTable is declared outside namespace clients, so the call binds to a function at
 * global scope.
 */
#include "crm/clients/ClientsModule.h"

#include "crm/clients/ClientManage.h"
#include "crm/clients/ClientSharing.h"
#include "crm/clients/KHBaseData.h"
#include "crm/clients/ShareClient.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"

QString clientsReportTable();

namespace clients {

void registerModule()
{
    forms::registerForm<TfrmClientManage>();
    forms::registerForm<TfrmShareClient>();
    forms::registerForm<TfrmMoveClient>();
    forms::registerForm<TfrmKHBaseData>();
    registerMoveShareClient();
    framework::registerReportTable(clientsReportTable());
}

} // namespace clients
