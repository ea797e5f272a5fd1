#pragma once
// Workbooks the tests make themselves: the rows are written as a UTF-8 CSV
// file and LibreOffice converts it, so the file is what a spreadsheet
// program saves. The format follows the name's suffix (.xls, .xlsx). A cell
// written with a leading apostrophe ("'12") is stored as text; any other
// cell is read as a user typing it would be: numbers as numbers, ISO dates
// (2024-03-01) as dates.

#include <QString>
#include <QStringList>
#include <vector>

namespace testing_support {

// True when a LibreOffice program is installed.
bool workbookMakerAvailable();

struct WorkbookRows {
    QString fileName;                 // where the workbook goes; its suffix gives the format
    std::vector<QStringList> rows;    // the first is the header row
};

// Writes each workbook; one conversion per format, as LibreOffice is slow to
// start. False when a conversion failed.
bool makeWorkbooks(const std::vector<WorkbookRows>& workbooks);
bool makeWorkbook(const QString& fileName, const std::vector<QStringList>& rows);

// A goods sheet of `count` rows (codes, names "不锈钢螺栓<n>号", models,
// units, categories, brands, prices, barcodes): saved as .xls, its shared
// strings run over several records.
std::vector<QStringList> goodsRows(int count);

// Damages an .xls made of goodsRows(300) as one changed byte does: the
// option flags of the shared string "不锈钢螺栓39号" become 0xCF, which the
// .xls library reads past its buffers on (it crashes). False when the
// string is not found.
bool damageXls(const QString& fileName);

// The cells of a worksheet file the program exported (its own writer's
// records: texts, numbers, integers), row by row, each row as wide as the
// widest; numbers as a user reads them ("12", "-10", "3800.55"). Empty when
// the file is missing.
std::vector<QStringList> readExportedCells(const QString& xlsFile);

} // namespace testing_support
