/*
 * Registers the family's windows and their editors with the form registry, so that a list can have
 * its editor opened without including its header.
 */
#include "masterdata/basefamily/BaseFamilyModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/basefamily/BaseLists.h"
#include "masterdata/basefamily/CategoryDialogs.h"
#include "masterdata/basefamily/InOutTypeEdit.h"
#include "masterdata/basefamily/Organ.h"
#include "masterdata/basefamily/RePayEdit.h"
#include "masterdata/basefamily/RecordEditors.h"

namespace basefamily {

void registerModule()
{
    forms::registerForm<TfrmClientLevelInfo>();
    forms::registerForm<TfrmStoreInfo>();
    forms::registerForm<TfrmBrandInfo>();
    forms::registerForm<TfrmWCenter>();
    forms::registerForm<TfrmProcess>();
    forms::registerForm<TfrmInOutTypeInFo>();
    forms::registerForm<TfrmBalanceType>();
    forms::registerForm<TfrmRePayTypeInfo>();
    forms::registerForm<TfrmExpenseInfo>();
    forms::registerForm<TfrmSupplierType>();
    forms::registerForm<TfrmClientTpye>();
    forms::registerForm<TfrmDepartMent>();
    forms::registerForm<TfrmAccountObj>();
    forms::registerForm<TfrmExpenseType>();
    forms::registerForm<TfrmOrgan>();
    // The lists' editors, opened by their lists through the registry.
    registerRecordEditors();
    // The rows frmRePayTypeInfo and frmInOutTypeInFo in BaseLists.cpp name these two classes in
    // editorClass as plain strings, which the compiler doesn't check; renaming a class here means
    // changing its row there as well.
    forms::registerForm<TfrmRePayEdit>();
    forms::registerForm<TfrmInOutTypeEdit>();
}

} // namespace basefamily
