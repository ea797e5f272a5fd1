#pragma once
// Changes to a database file (a backup) made as a tool outside the program
// would make them: the file is what an attacker hands a clerk to restore.
// They go to the file with SQLite's own library on purpose, not through the
// database layer: a trigger, a foreign view or a crafted default is what the
// layer never writes, and the restore must meet it as such a tool leaves it.
// Nothing here reads rows; the tests read what a restore gave through the
// layer.

#include <QString>

namespace testing_support {

// Runs `sql` (SQLite's own statements, several at once) on the file;
// empty, or SQLite's error.
QString editDatabaseFile(const QString& file, const QString& sql);

} // namespace testing_support
