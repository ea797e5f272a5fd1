#pragma once
// Reads a worksheet file back through LibreOffice (converted to UTF-8 CSV),
// as a user's spreadsheet program would see it.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace testing_files {

// True when a LibreOffice program is installed.
bool spreadsheetProgramAvailable();

// The cells of the file's first sheet, row by row; nullopt when the
// conversion failed.
std::optional<std::vector<QStringList>> readCellsWithLibreOffice(const QString& xlsFile);

} // namespace testing_files
