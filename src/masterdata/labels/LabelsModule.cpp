/*
 * Enters TfrmPrintBarcode in the form registry with one call.
 */
#include "masterdata/labels/LabelsModule.h"

#include "forms/registry/FormRegistry.h"
#include "masterdata/labels/PrintBarcode.h"

namespace labels {

void registerModule()
{
    forms::registerForm<TfrmPrintBarcode>();
}

} // namespace labels
