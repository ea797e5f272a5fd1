#pragma once
// Workbooks the tests make themselves: the rows are written as a UTF-8 CSV
// file and LibreOffice converts it, so the file is what a spreadsheet
// program saves. The format follows the name's suffix (.xls, .xlsx). A cell
// written with a leading apostrophe ("'12") is stored as text; any other
// cell is read as a user typing it would be: numbers as numbers, ISO dates
// (2024-03-01) as dates.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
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

// A part of a workbook as a test gives it, for files no spreadsheet program
// would write: a head, a unit repeated, a tail; written to the zip as it is
// compressed, so that a part of hundreds of megabytes costs the test no
// memory.
struct WorkbookPart {
    QByteArray head;
    QByteArray unit;
    qint64 count = 0;
    QByteArray tail;

    WorkbookPart(const QByteArray& whole = {}) : head(whole) {}
    WorkbookPart(const QByteArray& h, const QByteArray& u, qint64 n, const QByteArray& t) : head(h), unit(u), count(n), tail(t) {}
    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }
    bool empty() const { return size() == 0; }
};

// An .xlsx of the parts given by their names in the zip ("xl/worksheets/
// sheet1.xml", "xl/sharedStrings.xml", ...), deflated at the lowest level.
// Without "xl/workbook.xml" and "xl/_rels/workbook.xml.rels" the workbook
// has one sheet "S", whose part is "xl/worksheets/sheet1.xml". False when
// the file could not be written.
bool writeXlsx(const QString& fileName, const std::vector<std::pair<QString, WorkbookPart>>& parts);

// The head and tail of a worksheet's XML around its rows.
QByteArray worksheetHead();
QByteArray worksheetTail();

} // namespace testing_support
