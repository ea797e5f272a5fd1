#pragma once
// The formula cells of an .xls workbook with the values last computed, which
// the file keeps beside each formula. libfreexl reads every other cell but
// leaves these empty, so the workbook stream is read here a second time for
// them: the compound file's "Workbook" (or "Book") stream, its global
// records (sheet positions, number formats, cell formats, date system,
// code page) and each sheet's FORMULA and STRING records.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace files {

struct XlsFormulaCell {
    enum class Kind { Number, Text };
    Kind kind = Kind::Number;
    double number = 0;       // Number
    QString text;            // Text: a text result, TRUE/FALSE or an error such as #DIV/0!
    bool date = false;       // a Number whose cell format shows a date or time
};

struct XlsFormulaSheet {
    std::map<std::pair<unsigned, unsigned>, XlsFormulaCell> cells;   // (row, column) from 0
    unsigned rows = 0;       // one past the last row holding a formula
    unsigned columns = 0;    // one past the last column holding a formula
};

struct XlsFormulas {
    bool date1904 = false;
    std::map<QString, XlsFormulaSheet> sheets;   // by sheet name
};

// Whether a number format's code shows a date or a time (its letters outside
// quoted text and [colour] parts), and the built-in formats that do.
bool isDateFormatCode(const QString& code);
const std::set<int>& builtInDateFormats();

// The formula cells of every sheet; nullopt when the file is no compound
// file with a workbook stream of BIFF5 or BIFF8 records.
std::optional<XlsFormulas> readXlsFormulas(const QByteArray& file);

} // namespace files
