#pragma once
// Filling a document's lines from the first sheet of a workbook, and finding
// a goods line by code or name. The functions work on the document's line
// data set and its connection; the document supplies its own way of filling
// a line from a goods (and may replace how sheet columns are mapped and how
// an unknown goods is created) through LineImportHooks:
//
//   framework::LineImportHooks hooks;
//   hooks.fillGoodsLine = [this](const QString& goodsNo) { FillGoodsLine(goodsNo, QString()); };
//   hooks.mapImportColumns = [](const files::SourceTable& s, std::size_t r, db::DataSet& l) { … };
//   hooks.addImportedGoods = [this](const files::SourceTable& s, std::size_t r) { return AddImportedGoods(s, r); };
//   framework::ImportLinesFromSpreadsheet(connection(), *dtsDetail, kind, bSave->isEnabled(), hooks);
//
// The sheet's first row holds its Chinese headers: 商品编号 (required),
// 商品名称, 基本单位, 规格 (for goods created on the way), 数量, 单价, 折扣,
// 税率, 备注, and 盘点数量 on a stocktake. Rows whose code is
// empty or reads 合计 are skipped. Codes are bound values.

#include <QString>
#include <cstddef>
#include <functional>
#include <stdexcept>

namespace db {
class Connection;
class DataSet;
}
namespace files { struct SourceTable; }

namespace framework {

// A fault of the sheet the user must mend; the message says which.
class LineImportError : public std::runtime_error {
public:
    explicit LineImportError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// What the sheet's rows fill: ordinary lines (数量, 单价, 折扣, 税率, 备注) or
// a stocktake's counted quantities (盘点数量).
enum class ImportKind { Lines, Stocktake };

struct LineImportHooks {
    // Fills the current (just appended) line from the goods. Required.
    std::function<void(const QString& goodsNo)> fillGoodsLine;
    // Copies the value columns of the sheet row into the current line; empty:
    // MapImportColumns below.
    std::function<void(const files::SourceTable& sheet, std::size_t row, db::DataSet& lines)> mapImportColumns;
    // Creates a goods from the sheet row and returns its key; empty:
    // AddImportedGoods below.
    std::function<QString(const files::SourceTable& sheet, std::size_t row)> addImportedGoods;
};

struct LineImportResult {
    int imported = 0;     // lines written
    int skipped = 0;      // unknown codes answered No
    int created = 0;      // goods created on the way
};

// The 导入 button: outside editing "非编辑状态，不能导入！"; otherwise the file
// chooser (".xls", ".xlsx"), then ImportLines. A fault of the file or the
// sheet is shown as a message.
void ImportLinesFromSpreadsheet(db::Connection& connection, db::DataSet& lines, ImportKind kind, bool editing,
                                const LineImportHooks& hooks);

// Replaces the lines by one line per sheet row of the first sheet of the
// file, asks the code + "不存在，是否需要自动添加？" for a code no goods has
// (No skips the row), and pads the lines to 30. Throws files::SourceError
// for a file it cannot read and LineImportError for a sheet it cannot use
// (no 商品编号 column, or a stocktake's without 盘点数量: before any line
// changes). An import that stops on the way (a number that is none, a goods
// without a name) puts the lines back as they were before it; goods it
// created stay.
LineImportResult ImportLines(db::Connection& connection, db::DataSet& lines, ImportKind kind,
                             const QString& fileName, const LineImportHooks& hooks);

// The base mapping: 数量, 单价, 折扣, 税率 (as numbers; a number typed as text
// counts, an empty cell is 0) and 备注 into Quantity, Price, Discount,
// TaxRate and Memo where both the sheet and the lines have the column; on the
// stocktake 盘点数量 into RealQuantity and 备注 into Memo. Each assignment
// runs the line's field events.
void MapImportColumns(ImportKind kind, const files::SourceTable& sheet, std::size_t row, db::DataSet& lines);

// A new goods from the sheet row (key NextCode of JBGoods.GoodsNo, width 6;
// code, name, unit, model; its flags 0), written at once, outside any
// document transaction. A row without a name throws LineImportError.
QString AddImportedGoods(db::Connection& connection, const files::SourceTable& sheet, std::size_t row);

// Moves to the first line whose GoodsCode equals the text, else to the first
// whose GoodsName does; true when one was found (else the cursor stays). The
// lines need both columns.
bool FindGoodsLine(db::DataSet& lines, const QString& text);
// The 查找商品 menu item: asks "请输入要查询的商品编号或名称" ("查询商品") and
// finds the line; nothing for lines without GoodsCode and GoodsName.
void FindGoodsLineAsked(db::DataSet& lines);

} // namespace framework
