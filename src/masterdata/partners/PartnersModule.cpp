#include "masterdata/partners/PartnersModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/ClientInfo.h"
#include "masterdata/partners/SupplierEdit.h"
#include "masterdata/partners/SupplierInfo.h"
#include "platform/db/SearchIndex.h"

namespace partners {

void registerModule()
{
    // Their pickers and lists find them by a part of the code or name.
    db::SearchIndex::declare(QStringLiteral("JBClient"), {QStringLiteral("ClientCode"), QStringLiteral("ClientName")});
    db::SearchIndex::declare(QStringLiteral("JBSupplier"), {QStringLiteral("SupplierCode"), QStringLiteral("SupplierName")});
    forms::registerForm<TfrmSupplierInfo>();
    forms::registerForm<TfrmClientInfo>();
    // The editors, opened by the lists and the pickers of base data by name.
    forms::registerForm<TfrmSupplierEdit>();
    forms::registerForm<TfrmClientEdit>();
}

} // namespace partners
