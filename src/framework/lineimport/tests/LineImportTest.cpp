// Document lines read from workbooks that LibreOffice made from rows the
// test writes: the lines are replaced and padded, codes no goods has are
// offered for creation, numbers typed as text count, totals rows are
// skipped; the stocktake maps its counted quantity; the quick find goes by
// code, then by name.
#include "framework/lineimport/LineImport.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/files/TableSource.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Workbooks.h"

#include <QFile>
#include <QInputDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds the workbooks shared by the whole suite; set in SetUpTestSuite and deleted after the last
// test, so path() may only be called between the two.
QTemporaryDir* folder = nullptr;

QString path(const char* name)
{
    return folder->filePath(QString::fromUtf8(name));
}

// One row for each case of the ordinary import: a known goods, an unknown one to accept whose
// quantity is text, an unknown one to refuse, a blank code, a known goods with blank price and
// discount, and a totals row. A leading apostrophe makes the cell text and is not part of the
// value, as the message for '2,5 in badprice.xlsx shows.
const std::vector<QStringList> goodsRows = {
    {"商品编号", "商品名称", "基本单位", "规格", "数量", "单价", "折扣", "备注"},
    {"C1", "圆钢", "根", "", "3", "2.5", "90", "第一行"},
    {"N1", "新螺栓", "个", "M8", "'12", "0.5", "", ""},
    {"N2", "不要的", "个", "", "1", "1", "", ""},
    {"", "空编号", "", "", "9", "9", "", ""},
    {"C2", "角钢", "", "", "4", "", "", ""},
    {"合计", "", "", "", "20", "", "", ""},
};

// Gives each test its own account, dialog script and line data set. The data set is declared after
// the account because it uses the account's connection: members are destroyed in reverse order, so
// it goes first.
struct LineImportTest : ::testing::Test {
    testing_support::AccountFixture account;
    testing_support::ScriptedDialogs script;
    db::DataSet lines;

    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        // The files are written once and only read by the tests. An ASSERT leaves just this
        // function, so it stands last, with nothing after it that relies on the workbooks.
        ASSERT_TRUE(testing_support::makeWorkbooks({
            {path("lines.xls"), goodsRows},
            {path("lines.xlsx"), goodsRows},
            {path("check.xlsx"), {{"商品编号", "盘点数量", "备注"}, {"C1", "'8", "少两根"}, {"C2", "0", ""}}},
            {path("nocheck.xlsx"), {{"商品编号", "数量"}, {"C1", "8"}, {"C2", "1"}}},
            {path("nocode.xlsx"), {{"编号", "数量"}, {"C1", "8"}}},
            // Values computed by formulas, and numbers with thousands separators.
            {path("formulas.xls"), {{"商品编号", "数量", "单价"}, {"C1", "=3*4", "=2.5*4"}, {"C2", "1", "'1,234.50"}}},
            {path("countformula.xls"), {{"商品编号", "盘点数量"}, {"C1", "=100+52"}}},
            // The third row's price is no number: the import stops there.
            {path("badprice.xlsx"), {{"商品编号", "数量", "单价"}, {"C1", "3", "2"}, {"C2", "4", "'2,5"}, {"C1", "5", "1"}}},
        }));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        account.exec(QStringLiteral("Create Table TstLines (OrderNo varchar(20) Null, SerialNo int Null, GoodsNo varchar(20) Null, "
                                    "GoodsCode varchar(30) Null, GoodsName varchar(100) Null, Quantity numeric(18,4) Null, "
                                    "RealQuantity numeric(18,4) Null, Price numeric(18,4) Null, Discount numeric(18,4) Null, "
                                    "TaxRate numeric(18,4) Null, Amount numeric(18,2) Null, Memo varchar(100) Null)"));
        // Only C1 and C2 exist as goods at the start, which is what makes N1 and N2 unknown codes
        // in goodsRows.
        for (const auto& [no, code, name] : {std::tuple{"000901", "C1", "圆钢"}, std::tuple{"000902", "C2", "角钢"}})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('%1','%2','%3')")
                             .arg(QLatin1String(no), QLatin1String(code), QString::fromUtf8(name)));
        lines.setConnection(&account.connection());
        lines.setLockType(db::LockType::BatchOptimistic);
        // The condition matches no row, so a test starts without lines but with the table's
        // columns as fields.
        lines.setCommandText(QStringLiteral("select * from TstLines where 1=2"));
        lines.open();
        // The line's amount follows quantity and price, as a document's arithmetic would.
        lines.setOnFieldChange([this](db::Field field) {
            // Writing Amount does not meet this condition, so the handler cannot set itself off
            // again. It runs for quantity and again for price, and the last run sees both: 12 and
            // then 0.5 give 6.
            if (field.name() == QLatin1String("Quantity") || field.name() == QLatin1String("Price"))
                lines.fieldByName(QStringLiteral("Amount"))
                    .setAsFloat(lines.fieldByName(QStringLiteral("Quantity")).asFloat()
                                * lines.fieldByName(QStringLiteral("Price")).asFloat());
        });
    }

    // Sets just the required hook; the other two stay empty, so the imports here run
    // MapImportColumns and AddImportedGoods themselves.
    framework::LineImportHooks hooks()
    {
        framework::LineImportHooks h;
        h.fillGoodsLine = [this](const QString& goodsNo) {
            db::DataSet goods(&account.connection());
            goods.setCommandText(QStringLiteral("select GoodsCode,GoodsName from JBGoods where GoodsNo=:GoodsNo"));
            goods.parameters().set(QStringLiteral("GoodsNo"), goodsNo);
            goods.open();
            // Writes into the current line, so the caller must have appended one before calling
            // the hook.
            lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(goodsNo);
            lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(goods.fieldByName(QStringLiteral("GoodsCode")).asString());
            lines.fieldByName(QStringLiteral("GoodsName")).setAsString(goods.fieldByName(QStringLiteral("GoodsName")).asString());
        };
        return h;
    }

    // The filled lines as "code name quantity price discount amount memo".
    QStringList filled()
    {
        QStringList out;
        // Walks the cursor to the end of the lines, so a check of the cursor left by an import has
        // to come before this call.
        for (lines.first(); !lines.eof(); lines.next()) {
            // Padding lines have no goods key and are left out, which is why 30 records can give
            // three entries.
            if (lines.fieldByName(QStringLiteral("GoodsNo")).isNull())
                continue;
            QStringList cells;
            // An empty field still takes its place, so it shows as two spaces in a row, or as a
            // trailing space when the memo is empty.
            for (const char* f : {"GoodsCode", "GoodsName", "Quantity", "Price", "Discount", "Amount", "Memo"})
                cells << lines.fieldByName(QString::fromLatin1(f)).asString();
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
};

TEST_F(LineImportTest, BothWorkbookFormatsReplaceTheLinesAndOfferUnknownGoods)
{
    for (const char* file : {"lines.xls", "lines.xlsx"}) {
        SCOPED_TRACE(file);
        // N1 is created the first time and known the second; N2 is refused both times.
        if (QString::fromUtf8(file) == QLatin1String("lines.xls"))
            script.answer(ui::Answer::Yes, QStringLiteral("N1不存在，是否需要自动添加？"));
        script.answer(ui::Answer::No, QStringLiteral("N2不存在，是否需要自动添加？"));
        const framework::LineImportResult result
            = framework::ImportLines(account.connection(), lines, framework::ImportKind::Lines, path(file), hooks());
        // C1, N1 and C2 become lines and N2 is the one skipped; the row without a code and the
        // totals row appear in neither count.
        EXPECT_EQ(result.imported, 3);
        EXPECT_EQ(result.skipped, 1);
        EXPECT_EQ(lines.recordCount(), 30);
        EXPECT_EQ(lines.recNo(), 1);
        // The blank price of C2 is read as 0, so its amount is 4 times 0. The discount cells left
        // blank for N1 and C2 are likewise written as 0, not left empty.
        EXPECT_EQ(filled(), (QStringList{"C1 圆钢 3 2.5 90 7.5 第一行", "N1 新螺栓 12 0.5 0 6 ", "C2 角钢 4 0 0 0 "}));
    }
    // Two imports with the same code leave a single goods, since the second looked it up instead
    // of adding it.
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoods where GoodsCode='N1'")).toInt(), 1);
    EXPECT_EQ(account.column(QStringLiteral("select GoodsName+'/'+BaseUnit+'/'+Model+'/'+Convert(varchar(2),StopFlag) "
                                            "from JBGoods where GoodsCode='N1'")),
              (QStringList{"新螺栓/个/M8/0"}));
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoods where GoodsCode='N2'")).toInt(), 0);
}

TEST_F(LineImportTest, TheStocktakeTakesTheCountedQuantityAndNeedsIt)
{
    framework::ImportLines(account.connection(), lines, framework::ImportKind::Stocktake, path("check.xlsx"), hooks());
    lines.first();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("RealQuantity")).asFloat(), 8.0);
    EXPECT_EQ(lines.fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("少两根"));
    // The stocktake mapping returns before it reaches the ordinary number columns, so the booked
    // quantity is untouched.
    EXPECT_TRUE(lines.fieldByName(QStringLiteral("Quantity")).isNull());
    // Without 盘点数量 the sheet is refused before any line changes.
    const QStringList before = filled();
    EXPECT_THROW(framework::ImportLines(account.connection(), lines, framework::ImportKind::Stocktake, path("nocheck.xlsx"), hooks()),
                 framework::LineImportError);
    EXPECT_EQ(filled(), before);
    // The 30 records are those of the first import, padding included.
    EXPECT_EQ(lines.recordCount(), 30);
    // A count computed by a formula is its computed value.
    framework::ImportLines(account.connection(), lines, framework::ImportKind::Stocktake, path("countformula.xls"), hooks());
    lines.first();
    EXPECT_EQ(lines.fieldByName(QStringLiteral("RealQuantity")).asFloat(), 152.0);
}

TEST_F(LineImportTest, FormulaCellsAndThousandsSeparatorsReadAsTheirValues)
{
    framework::ImportLines(account.connection(), lines, framework::ImportKind::Lines, path("formulas.xls"), hooks());
    // The sheet has no discount column, so that field stays empty instead of becoming 0, hence the
    // two spaces before the amount. The text 1,234.50 is read as 1234.5, and times a quantity of 1
    // that is the amount.
    EXPECT_EQ(filled(), (QStringList{"C1 圆钢 12 10  120 ", "C2 角钢 1 1234.5  1234.5 "}));
}

TEST_F(LineImportTest, AnImportThatStopsLeavesTheLinesAsTheyWere)
{
    // The goods stand in the opposite order to the sheet's, so rows left behind by the import
    // could not pass for the old ones.
    for (const QString goods : {QStringLiteral("000902"), QStringLiteral("000901")}) {
        lines.append();
        hooks().fillGoodsLine(goods);
        lines.fieldByName(QStringLiteral("Quantity")).setAsFloat(7);
        lines.post();
    }
    lines.setRecNo(2);
    const QStringList before = filled();
    // The message is examined as well as the type, so the exception is caught by hand, and
    // reaching the line after the call counts as a failure.
    try {
        framework::ImportLines(account.connection(), lines, framework::ImportKind::Lines, path("badprice.xlsx"), hooks());
        ADD_FAILURE() << "imported";
    } catch (const framework::LineImportError& e) {
        // The header is row 1 and C1 is row 2, so the bad price of C2 is on row 3. By then the
        // line of C1 has been posted and that of C2 is appended with its quantity set, so the
        // restore has to undo both.
        EXPECT_EQ(e.message(), QStringLiteral("第3行的'单价'不是数字：2,5"));
    }
    EXPECT_EQ(filled(), before);
    EXPECT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(lines.recNo(), 2);
    // The line of C2 was still being edited when the import stopped; this shows it was cancelled.
    EXPECT_EQ(lines.state(), db::DataSetState::Browse);
}

TEST_F(LineImportTest, FaultsAreShownAndLeaveTheLinesAlone)
{
    lines.append();
    hooks().fillGoodsLine(QStringLiteral("000901"));
    lines.post();
    script.answer(ui::Answer::Ok, QStringLiteral("非编辑状态，不能导入！"));
    framework::ImportLinesFromSpreadsheet(account.connection(), lines, framework::ImportKind::Lines, false, hooks());
    // The script supplies the chosen file first and then the answer to the message, of which only
    // the end is given because the beginning names the sheet.
    script.file(path("nocode.xlsx")).answer(ui::Answer::Ok, QStringLiteral("中没有'商品编号'列，不能导入！"));
    framework::ImportLinesFromSpreadsheet(account.connection(), lines, framework::ImportKind::Lines, true, hooks());
    // No answer is queued for this call: a file that does not exist ends the import without a
    // message.
    script.file(path("lines.xls") + QStringLiteral(".missing"));
    framework::ImportLinesFromSpreadsheet(account.connection(), lines, framework::ImportKind::Lines, true, hooks());
    // A file that is no workbook is refused as such.
    QFile text(path("text.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("商品编号,数量\nC1,1\n");
    // Closing writes the buffered text to disk before the import opens the file.
    text.close();
    script.file(text.fileName()).answer(ui::Answer::Ok, QStringLiteral("文件'text.xls'不是Excel文件！"));
    framework::ImportLinesFromSpreadsheet(account.connection(), lines, framework::ImportKind::Lines, true, hooks());
    EXPECT_FALSE(script.messageTexts().last().contains(QStringLiteral("Access")));
    EXPECT_EQ(script.messageTexts().value(0), QStringLiteral("非编辑状态，不能导入！"));
    // The line was given no quantity or price, so the change handler never ran and the amount is
    // empty too: five empty fields follow the name.
    EXPECT_EQ(filled(), (QStringList{"C1 圆钢     "}));
}

TEST_F(LineImportTest, TheQuickFindGoesByCodeThenByName)
{
    for (const QString goods : {QStringLiteral("000901"), QStringLiteral("000902")}) {
        lines.append();
        hooks().fillGoodsLine(goods);
        lines.post();
    }
    // A goods whose name is another goods' code.
    lines.append();
    // This line is filled by hand because no such goods is in the table for the hook to read.
    lines.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("000903"));
    lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("C9"));
    lines.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("C2"));
    lines.post();
    const struct {
        const char* typed;
        bool found;
        int line;
    } cases[] = {{"C2", true, 2}, {"角钢", true, 2}, {"C9", true, 3}, {"圆钢", true, 1}, {"钢", false, 1}, {"", false, 1}};
    for (const auto& c : cases) {
        lines.first();
        EXPECT_EQ(framework::FindGoodsLine(lines, QString::fromUtf8(c.typed)), c.found) << c.typed;
        EXPECT_EQ(lines.recNo(), c.line) << c.typed;
    }
    // Registered before the box is opened: the handler types into it and its return value stands
    // for the user's choice. The cast holds because FindGoodsLineAsked opens a QInputDialog.
    script.modal([](QDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("查询商品"));
        static_cast<QInputDialog&>(box).setTextValue(QStringLiteral("角钢"));
        return int(QDialog::Accepted);
    });
    lines.first();
    framework::FindGoodsLineAsked(lines);
    EXPECT_EQ(lines.recNo(), 2);
}

} // namespace
