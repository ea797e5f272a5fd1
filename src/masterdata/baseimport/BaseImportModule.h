#pragma once
// Registers the base-data import wizard TfrmImportBaseInfo.

namespace baseimport {

void registerModule();

} // namespace baseimport
