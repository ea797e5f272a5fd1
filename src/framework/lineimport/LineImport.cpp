/*
 * Turns the first sheet of a workbook into the lines of an open data set, and moves to a line by
 * goods code or name. ImportLines checks the sheet's headers, copies the present lines and lets
 * importRows rebuild them: each kept row's code is looked up as a goods key, a line is appended,
 * filled from the goods, overwritten with the sheet's values and posted. An exception on that path
 * puts the copied lines back and travels on to ImportLinesFromSpreadsheet, which shows faults of
 * file or sheet as messages. Goods must be filled before columns are mapped, or the sheet's values
 * would be lost.
 */
#include "framework/lineimport/LineImport.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/RecordKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/files/TableSource.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QInputDialog>

namespace framework {

namespace {

const QString CodeColumn = QStringLiteral("商品编号");
const QString NameColumn = QStringLiteral("商品名称");
const QString CountColumn = QStringLiteral("盘点数量");
const int PaddedLines = 30;

// A sheet value read as a number: blanks are 0, a number typed as text
// counts, thousands separators are allowed; anything else is refused.
double numberOf(const files::SourceTable& sheet, std::size_t row, const QString& column)
{
    const QString text = sheet.value(row, column);
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> value = files::numberFromText(text);
    // The row index starts at 0 below the header row, so 2 is added to give the row the user sees
    // in the sheet: index 1 is reported as row 3.
    if (!value)
        throw LineImportError(QStringLiteral("第%1行的'%2'不是数字：%3").arg(row + 2).arg(column, text));
    return *value;
}

std::optional<QString> goodsOfCode(db::Connection& connection, const QString& code)
{
    db::Parameters params;
    params.set(QStringLiteral("GoodsCode"), code);
    std::optional<QString> goodsNo;
    db::forEachRow(connection, QStringLiteral("select GoodsNo from JBGoods where GoodsCode=:GoodsCode"),
                   [&goodsNo](const db::Row& row) {
                       // Codes may repeat in the table: the first row delivered wins and later
                       // ones are ignored. No value at all means an unknown code, which importRows
                       // tells apart from a goods whose key is empty.
                       if (!goodsNo)
                           goodsNo = row.toString(0);
                   },
                   &params);
    return goodsNo;
}

// The lines' values, to put back when an import stops half way.
class KeptLines {
public:
    explicit KeptLines(db::DataSet& lines) : lines_(lines), recNo_(lines.recNo())
    {
        // A line still being edited is posted first so that its values are part of the copy; it
        // stays posted even if the import fails later.
        if (lines.state() != db::DataSetState::Browse)
            lines.post();
        for (int r = 0; r < lines.rowCount(); ++r) {
            std::vector<db::Value> row;
            for (int c = 0; c < lines.fieldCount(); ++c)
                row.push_back(lines.value(r, c));
            rows_.push_back(std::move(row));
        }
    }

    void restore()
    {
        // The import may have stopped between append and post; that half-filled line is dropped
        // before the rows are cleared.
        if (lines_.state() != db::DataSetState::Browse)
            lines_.cancel();
        // Without this, putting back a quantity or price would run the field events again, and
        // their results could replace the copied values.
        db::FieldEventsBlocker quiet(lines_);
        lines_.disableControls();
        common::DeleteAllRows(lines_);
        for (const std::vector<db::Value>& row : rows_) {
            lines_.append();
            for (int c = 0; c < int(row.size()); ++c)
                lines_.field(c).setValue(row[std::size_t(c)]);
            lines_.post();
        }
        // Rows were appended in their old order, so the old record number points at the same line
        // again; a number outside the rows leaves the cursor where it is.
        if (recNo_ > 0 && recNo_ <= lines_.recordCount())
            lines_.setRecNo(recNo_);
        lines_.enableControls();
    }

private:
    db::DataSet& lines_;
    int recNo_;
    std::vector<std::vector<db::Value>> rows_;
};

bool isImportedRow(const QString& code)
{
    const QString trimmed = code.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral("合计");
}

} // namespace

void MapImportColumns(ImportKind kind, const files::SourceTable& sheet, std::size_t row, db::DataSet& lines)
{
    if (kind == ImportKind::Stocktake) {
        // The count column is read without a check here because ImportLines has already refused a
        // stocktake sheet that lacks it.
        lines.fieldByName(QStringLiteral("RealQuantity")).setAsFloat(numberOf(sheet, row, CountColumn));
        if (lines.findField(QStringLiteral("Memo")).isValid())
            lines.fieldByName(QStringLiteral("Memo")).setAsString(sheet.value(row, QStringLiteral("备注")));
        return;
    }
    static const std::pair<const char*, const char*> numbers[] = {
        {"数量", "Quantity"}, {"单价", "Price"}, {"折扣", "Discount"}, {"税率", "TaxRate"}};
    for (const auto& [header, field] : numbers) {
        const QString column = QString::fromUtf8(header);
        db::Field target = lines.findField(QString::fromLatin1(field));
        // A column the sheet lacks leaves what the goods filled in, while a blank cell under a
        // present header writes 0 over it.
        if (sheet.columnIndex(column) >= 0 && target.isValid())
            target.setAsFloat(numberOf(sheet, row, column));
    }
    db::Field memo = lines.findField(QStringLiteral("Memo"));
    if (sheet.columnIndex(QStringLiteral("备注")) >= 0 && memo.isValid())
        memo.setAsString(sheet.value(row, QStringLiteral("备注")));
}

QString AddImportedGoods(db::Connection& connection, const files::SourceTable& sheet, std::size_t row)
{
    const QString name = sheet.value(row, NameColumn).trimmed();
    if (sheet.columnIndex(NameColumn) < 0 || name.isEmpty())
        throw LineImportError(QStringLiteral("商品'%1'没有商品名称，不能自动添加！").arg(sheet.value(row, CodeColumn)));
    const QString goodsNo = common::NextCode(connection, QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 6);
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    // Trimmed the same way as the code importRows looks up, so a later row with the same code
    // finds this goods and asks nothing.
    params.set(QStringLiteral("GoodsCode"), sheet.value(row, CodeColumn).trimmed());
    params.set(QStringLiteral("GoodsName"), name);
    params.set(QStringLiteral("BaseUnit"), sheet.value(row, QStringLiteral("基本单位")));
    params.set(QStringLiteral("Model"), sheet.value(row, QStringLiteral("规格")));
    connection.executeWrite(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,Model,StopFlag,DiscountFlag,CombineFlag,StoreFlag)"
                                           "Values (:GoodsNo,:GoodsCode,:GoodsName,:BaseUnit,:Model,0,0,0,0)"),
                            &params);
    return goodsNo;
}

namespace {

LineImportResult importRows(db::Connection& connection, db::DataSet& lines, ImportKind kind, const files::SourceTable& sheet,
                            const LineImportHooks& hooks)
{
    LineImportResult result;
    common::DeleteAllRows(lines);
    for (std::size_t row = 0; row < sheet.rows.size(); ++row) {
        const QString code = sheet.value(row, CodeColumn).trimmed();
        // Blank and totals rows are passed over without being counted as skipped.
        if (!isImportedRow(code))
            continue;
        std::optional<QString> goodsNo = goodsOfCode(connection, code);
        if (!goodsNo) {
            // The answer is not remembered: a code refused here is asked about again if another
            // row carries it.
            if (ui::ask(QStringLiteral("提示"), code + QStringLiteral("不存在，是否需要自动添加？")) != ui::Answer::Yes) {
                ++result.skipped;
                continue;
            }
            goodsNo = hooks.addImportedGoods ? hooks.addImportedGoods(sheet, row)
                                             : AddImportedGoods(connection, sheet, row);
            ++result.created;
        }
        // An empty key, for instance from a hook that created nothing, gives no line.
        if (goodsNo->isEmpty())
            continue;
        lines.append();
        hooks.fillGoodsLine(*goodsNo);
        if (hooks.mapImportColumns)
            hooks.mapImportColumns(sheet, row, lines);
        else
            MapImportColumns(kind, sheet, row, lines);
        // A hook may already have posted the line, so post runs only while an edit is pending.
        if (lines.state() != db::DataSetState::Browse)
            lines.post();
        ++result.imported;
    }
    // Padding comes after the loop so that the blank lines follow the imported ones.
    common::PadRows(lines, PaddedLines);
    return result;
}

} // namespace

LineImportResult ImportLines(db::Connection& connection, db::DataSet& lines, ImportKind kind,
                             const QString& fileName, const LineImportHooks& hooks)
{
    const std::unique_ptr<files::TableSource> source = files::TableSource::openWorkbook(fileName);
    const QStringList sheets = source->tableNames();
    if (sheets.isEmpty())
        throw LineImportError(QStringLiteral("文件'%1'中没有工作表！").arg(fileName));
    const files::SourceTable sheet = source->read(sheets.first());
    if (sheet.columnIndex(CodeColumn) < 0)
        throw LineImportError(QStringLiteral("工作表'%1'中没有'商品编号'列，不能导入！").arg(sheets.first()));
    if (kind == ImportKind::Stocktake && sheet.columnIndex(CountColumn) < 0)
        throw LineImportError(QStringLiteral("工作表中没有'盘点数量'列，不能导入盘点单！"));

    // Taken after the header checks, since copying may post a pending edit, and before importRows
    // deletes the rows.
    KeptLines kept(lines);
    try {
        return importRows(connection, lines, kind, sheet, hooks);
    } catch (...) {
        // Catches whatever was thrown, also by the hooks or the database; the bare rethrow keeps
        // the exception's type for the caller's handlers.
        kept.restore();
        throw;
    }
}


void ImportLinesFromSpreadsheet(db::Connection& connection, db::DataSet& lines, ImportKind kind, bool editing,
                                const LineImportHooks& hooks)
{
    if (!editing) {
        common::ShowInfo(QStringLiteral("非编辑状态，不能导入！"));
        return;
    }
    const QString fileName = ui::chooseOpenFile(
        QStringLiteral("导入"), QStringLiteral("EXCEL文件(*.xls);;EXCEL文件(*.xlsx);;所有文件(*.*)"));
    // A cancelled chooser and a file that does not exist both end here without a message.
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return;
    try {
        ImportLines(connection, lines, kind, fileName, hooks);
    } catch (const files::SourceError& e) {
        common::ShowError(e.message());
    } catch (const LineImportError& e) {
        common::ShowError(e.message());
    }
}

bool FindGoodsLine(db::DataSet& lines, const QString& text)
{
    if (text.isEmpty() || !lines.findField(QStringLiteral("GoodsCode")).isValid()
        || !lines.findField(QStringLiteral("GoodsName")).isValid())
        return false;
    return lines.locate(QStringLiteral("GoodsCode"), db::Value(text))
           || lines.locate(QStringLiteral("GoodsName"), db::Value(text));
}

void FindGoodsLineAsked(db::DataSet& lines)
{
    // Checked before the box opens, so the user is not asked for a text that could not be
    // searched.
    if (!lines.findField(QStringLiteral("GoodsCode")).isValid() || !lines.findField(QStringLiteral("GoodsName")).isValid())
        return;
    QInputDialog box;
    box.setObjectName(QStringLiteral("dlgFindGoods"));
    box.setWindowTitle(QStringLiteral("查询商品"));
    box.setLabelText(QStringLiteral("请输入要查询的商品编号或名称"));
    box.setTextValue(QString());
    if (ui::runModal(box) != QDialog::Accepted)
        return;
    // The text goes in as typed, and a search without a match shows nothing.
    FindGoodsLine(lines, box.textValue());
}

} // namespace framework
