#pragma once
// A module's tables and rows in a test account. The account files hold every
// module of the program; a template module (a module folder below a tests/
// folder, which the build skips) is loaded from its folder through the
// builder's own reading of the text (db/tool): its DDL, then its meta rows,
// its XTTables rows numbered after the account's. For a module of the
// program there is nothing to load, so a template's tests run unchanged in a
// copy of it made into a module.
//
//   testing_support::loadModule(account, KORVEX_SOURCE_DIR "/src/framework/documents/tests/fixturemodule");
//
// Faults throw std::runtime_error with the file and line.

#include <QString>

namespace testing_support {

class AccountFixture;

// True for a module folder below a tests/ folder of src/: a template.
bool isTemplateModule(const QString& moduleFolder);

void loadModule(AccountFixture& account, const QString& moduleFolder);

} // namespace testing_support
