#pragma once
// The record editors of the base-data family that differ only in data: their
// inputs, the code column and the width it is numbered with when left empty,
// the required inputs in the order they are checked with their messages, the
// values a new record starts with, and whether the save runs in a
// transaction. The table of members is RecordEditorSetups (RecordEditors.cpp);
// each row is registered under its editor's class name ("TfrmStoreEdit"), so
// its list opens it by that name.

#include "forms/BaseSetups.h"

#include <QString>
#include <vector>

namespace basefamily {

// The row of the editor named formName ("frmStoreEdit"); throws when none.
const forms::RecordEditorSetup& RecordEditorSetupOf(const QString& formName);
// Every row, in the order of the table.
const std::vector<forms::RecordEditorSetup>& RecordEditorSetups();

// Registers every row with the form registry under "T" + its form name.
void registerRecordEditors();

} // namespace basefamily
