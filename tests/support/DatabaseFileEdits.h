#pragma once
// Changes to a database file (a backup) made as a tool outside the program
// would make them: the file is what an attacker hands a clerk to restore.

#include <QString>

namespace testing_support {

// Runs `sql` (SQLite's own statements, several at once) on the file;
// empty, or SQLite's error.
QString editDatabaseFile(const QString& file, const QString& sql);

} // namespace testing_support
