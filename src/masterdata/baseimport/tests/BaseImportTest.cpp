// The base-data import from workbooks LibreOffice made of rows the test
// writes and from another account: columns map by caption, names become
// numbers (a missing category is created once, a brand only looked up),
// blanks become 0 or null, each row reports its outcome, and faults stop
// the import with their reason.
#include "masterdata/baseimport/BaseImport.h"
#include "masterdata/baseimport/ImportBaseInfo.h"

#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Workbooks.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

using baseimport::ImportTarget;

// One folder for the whole suite. A file that a single test adds, such as goods.xls.txt, stays
// until the suite ends, when deleting the object removes the folder with all it holds.
QTemporaryDir* folder = nullptr;

QString path(const char* name)
{
    return folder->filePath(QString::fromUtf8(name));
}

// Gives each test an account with one known brand, and helpers that take a workbook from file to
// mapping without the wizard.
struct BaseImportTest : testing_support::FormFixture {
    QStringList lines;
    // The braces fill clear first, then line. After several imports in one test, lines holds what
    // followed the last clear.
    baseimport::ImportReport report{[this] { lines.clear(); }, [this](const QString& l) { lines << l; }};

    // Cells written with a leading apostrophe are meant as text: '001 is expected back as 001 with
    // its zeros, and '1,234.50 reaches the import as text that has to become 1234.5.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        ASSERT_TRUE(testing_support::makeWorkbooks({
            {path("goods.xls"),
             {{"商品编号", "商品名称", "型号规格", "基本单位", "商品类别", "品牌名称", "参考进价", "条码"},
              {"'001", "圆钢", "", "根", "五金", "老牌", "", "69001"},
              {"'002", "角钢", "L50", "根", "五金", "无此品牌", "12.5", ""},
              {"'003", "螺钉", "M8", "个", "", "", "0.2", ""}}},
            // The captions the wizard names, a price made by a formula, a price with a thousands separator.
            {path("partgoods.xls"), {{"商品代码", "商品名称", "参考进价"}, {"'101", "扁钢", "=2.5*4"}, {"'102", "方钢", "'1,234.50"}}},
            {path("cards.xls"),
             {{"卡号", "姓名", "折扣", "发卡日期"}, {"'8001", "张三", "95", "2024-03-01"}, {"'8002", "李四", "", ""}}},
            {path("damaged.xls"), testing_support::goodsRows(300)},
        }));
        // Works on a finished file, so it has to follow makeWorkbooks.
        ASSERT_TRUE(testing_support::damageXls(path("damaged.xls")));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        FormFixture::SetUp();
        // 老牌 is the brand 圆钢 must find. No row is added for 无此品牌, so 角钢 is expected without a
        // brand.
        account.exec(QStringLiteral("Insert Into JBBrand(BrandNo,BrandCode,BrandName) Values('B1','B1','老牌')"));
    }

    // An unknown caption would mean going through a null pointer, so tests pass captions of
    // existing targets only.
    const ImportTarget& target(const char* caption) { return *baseimport::FindImportTarget(QString::fromUtf8(caption)); }

    // The source's columns mapped by caption, as the wizard does on choosing a table.
    std::vector<std::pair<QString, QString>> autoMapping(const ImportTarget& t, const files::SourceTable& source)
    {
        // One entry per source column, empty where nothing fits, so the same index joins the two
        // lists.
        const QStringList mapped
            = baseimport::AutoMapImportFields(t, source.columns, baseimport::TargetColumns(account.connection(), t));
        std::vector<std::pair<QString, QString>> mapping;
        for (int i = 0; i < source.columns.size(); ++i)
            mapping.emplace_back(source.columns.at(i), mapped.value(i));
        return mapping;
    }

    // Reads the workbook's first table. The rows come back by value, so the source opened here can
    // go when the function returns.
    files::SourceTable sheet(const char* file)
    {
        const auto source = files::TableSource::openWorkbook(path(file));
        return source->read(source->tableNames().first());
    }
};

// The three rows differ on purpose: 圆钢 has a known brand and no price, 角钢 a brand that is not on
// file, 螺钉 neither category nor brand.
TEST_F(BaseImportTest, GoodsFromAWorkbookMapByCaptionAndTurnNamesIntoNumbers)
{
    const files::SourceTable source = sheet("goods.xls");
    const auto mapping = autoMapping(target("商品资料"), source);
    // 条码 is no caption of the goods list: it stays unmapped.
    EXPECT_EQ(mapping.back(), (std::pair<QString, QString>{"条码", ""}));
    // This workbook heads the column 商品编号 and partgoods.xls heads it 商品代码; both must lead to
    // GoodsCode.
    EXPECT_EQ(mapping.front().second, QStringLiteral("GoodsCode"));

    const baseimport::ImportOutcome outcome
        = baseimport::ImportRows(account.connection(), target("商品资料"), source, mapping, report);
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(lines, (QStringList{"--------------系统开始导入数据------------", "【圆钢】导入成功！", "【角钢】导入成功！",
                                  "【螺钉】导入成功！", "--------------系统开始导入数据完毕！------------"}));
    // One new top-level category 五金, its code and path its own number.
    EXPECT_EQ(account.column(QStringLiteral("select GoodsTypeNo+'|'+GoodsTypeCode+'|'+ParentNo+'|'+AutoCode from JBGoodsType "
                                            "where GoodsTypeName='五金'")).size(), 1);
    // The category's number is known only after the import, so it is read back and built into the
    // rows expected below.
    const QString typeNo = account.scalar(QStringLiteral("select GoodsTypeNo from JBGoodsType where GoodsTypeName='五金'")).toString();
    EXPECT_EQ(account.scalar(QStringLiteral("select AutoCode from JBGoodsType where GoodsTypeName='五金'")).toString(), typeNo);
    // Adding a null to a string makes the whole string null, so IsNull puts a dash in its place
    // and the row stays readable.
    EXPECT_EQ(account.column(QStringLiteral("select GoodsCode+'|'+IsNull(GoodsTypeNo,'-')+'|'+IsNull(BrandNo,'-')+'|'+IsNull(Model,'-') "
                                            "from JBGoods where GoodsCode In ('001','002','003') Order By GoodsCode")),
              (QStringList{"001|" + typeNo + "|B1|-", "002|" + typeNo + "|-|L50", "003|-|-|M8"}));
    // A blank price is 0, a typed one kept.
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoods where (GoodsCode='001' And BRefPrice=0 And BRefPrice Is Not Null) "
                                            "Or (GoodsCode='002' And BRefPrice=12.5) Or (GoodsCode='003' And BRefPrice=0.2)")).toInt(),
              3);
}

// The headings are the captions themselves, and both prices need working out: the formula =2.5*4
// must arrive as 10, the text 1,234.50 as 1234.5.
TEST_F(BaseImportTest, ASheetWithTheWizardsCaptionsImportsAsItStands)
{
    const files::SourceTable source = sheet("partgoods.xls");
    const auto mapping = autoMapping(target("商品资料"), source);
    EXPECT_EQ(mapping.front(), (std::pair<QString, QString>{"商品代码", "GoodsCode"}));
    const baseimport::ImportOutcome outcome
        = baseimport::ImportRows(account.connection(), target("商品资料"), source, mapping, report);
    EXPECT_EQ(outcome.imported, 2) << lines.join('\n').toStdString();
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoods where (GoodsCode='101' And GoodsName='扁钢' And BRefPrice=10) "
                                            "Or (GoodsCode='102' And GoodsName='方钢' And BRefPrice=1234.5)")).toInt(),
              2);
}

// Covers two early ends. The row count is taken before both imports and compared after them, so it
// shows that neither wrote any goods.
TEST_F(BaseImportTest, AMissingCodeMappingWritesNothingAndAFailedCategoryStopsTheImport)
{
    const files::SourceTable source = sheet("goods.xls");
    auto mapping = autoMapping(target("商品资料"), source);
    // The first pair is the code column. An empty second part means unmapped, the state the
    // wizard's handler leaves when a caption is cleared.
    mapping.front().second.clear();
    const int before = account.scalar(QStringLiteral("select Count(*) from JBGoods")).toInt();
    const baseimport::ImportOutcome outcome
        = baseimport::ImportRows(account.connection(), target("商品资料"), source, mapping, report);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.error, QStringLiteral("导入初始化失败！原因：在目的字段中没有商品代码字段。"));
    EXPECT_EQ(lines.last(), outcome.error);

    // The category table refuses 五金: the reason is reported and no goods is written.
    account.refuseInsert(QStringLiteral("JBGoodsType"), QStringLiteral("GoodsTypeName"), QStringLiteral("五金"), QStringLiteral("类别已锁定"));
    // The mapping is made afresh with the code column in place, so this run gets past the first
    // check. The very first row, 圆钢, already needs 五金, so no row can get in ahead of the refusal.
    const baseimport::ImportOutcome stopped
        = baseimport::ImportRows(account.connection(), target("商品资料"), source, autoMapping(target("商品资料"), source), report);
    EXPECT_TRUE(stopped.error.startsWith(QStringLiteral("【五金】类别创建失败！"))) << stopped.error.toStdString();
    EXPECT_TRUE(stopped.error.contains(QStringLiteral("类别已锁定")));
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoods")).toInt(), before);
}

// Puts one row that fails among three that succeed. With 41 as the highest download number, A1
// gets 42, A2 fails, and A3 and A4 must get 43 and 44 without a gap.
TEST_F(BaseImportTest, KeysAndDownloadNumbersRunOnFromTheTableAndAFailedRowTakesNone)
{
    // The row below takes this key, so the first one the import gives out is expected to be one
    // higher.
    const QString existing = common::NextCode(account.connection(), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), 6);
    account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,DownLogNo) Values('%1','E1','旧',41)").arg(existing));
    // Stored as Tools while A1 asks for tools: A1 has to land in 11110001 and not in a second
    // category.
    account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                "Values('11110001','T1','Tools','0','11110001')"));
    account.refuseInsert(QStringLiteral("JBGoods"), QStringLiteral("GoodsName"), QStringLiteral("坏"), QStringLiteral("不收"));
    // A source table is a list of column names and rows in the same order, so this test needs no
    // workbook.
    const files::SourceTable source{{"商品编号", "商品名称", "商品类别"},
                                    {{"A1", "甲", "tools"}, {"A2", "坏", "新类"}, {"A3", "乙", "新类"}, {"A4", "丙", "新类"}}};
    const baseimport::ImportOutcome outcome
        = baseimport::ImportRows(account.connection(), target("商品资料"), source, autoMapping(target("商品资料"), source), report);
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("【坏】导入失败！"))) << lines.join('\n').toStdString();
    // A transaction left open by the failed row would swallow whatever is written on this
    // connection next.
    EXPECT_FALSE(account.connection().inTransaction());
    // Each key the next after the table's highest, the failed row's given to
    // the row after it; the download numbers likewise. A category name finds
    // its category whatever its letter case; a new one is made once.
    const qlonglong first = existing.toLongLong() + 1;
    const QString newType = account.scalar(QStringLiteral("select GoodsTypeNo from JBGoodsType where GoodsTypeName='新类'")).toString();
    EXPECT_EQ(account.column(QStringLiteral("select GoodsCode+'|'+GoodsNo+'|'+Convert(varchar(10),DownLogNo)+'|'+GoodsTypeNo "
                                            "from JBGoods where GoodsCode Like 'A%' Order By GoodsCode")),
              (QStringList{QStringLiteral("A1|%1|42|11110001").arg(first, existing.size(), 10, QLatin1Char('0')),
                           QStringLiteral("A3|%1|43|%2").arg(first + 1, existing.size(), 10, QLatin1Char('0')).arg(newType),
                           QStringLiteral("A4|%1|44|%2").arg(first + 2, existing.size(), 10, QLatin1Char('0')).arg(newType)}));
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBGoodsType where GoodsTypeName='新类'")).toInt(), 1);
}

// Card 7000 was there before the import and still has to end up with a card type and a discount of
// 100, so the defaults are not limited to the imported rows. Among those, 8001 keeps its 95 and
// 8002, left blank, gets 100.
TEST_F(BaseImportTest, MemberCardsGetTheDefaultsAsEveryCardLackingThemDoes)
{
    account.exec(QStringLiteral("Insert Into QTCards(CardNo,CardsCode,HolderNAme,Discount) Values('000900','7000','老会员',0)"));
    const files::SourceTable source = sheet("cards.xls");
    baseimport::ImportRows(account.connection(), target("会员资料"), source, autoMapping(target("会员资料"), source), report);
    // Style 120 writes the date as year-month-day followed by the time, and varchar(10) cuts the
    // time off.
    EXPECT_EQ(account.column(QStringLiteral("select CardsCode+'|'+HolderNAme+'|'+CardType+'|'+SalesType+'|'+Convert(varchar(10),Convert(int,Discount))"
                                            "+'|'+IsNull(Convert(varchar(10),SendDate,120),'-') from QTCards Order By CardsCode")),
              (QStringList{"7000|老会员|普通会员卡|固定折扣|100|-", "8001|张三|普通会员卡|固定折扣|95|2024-03-01",
                           "8002|李四|普通会员卡|固定折扣|100|-"}));
}

// Goes through the wizard itself, from the source choice to the result box, with a table in a
// second database as the source.
TEST_F(BaseImportTest, TheWizardImportsClientsFromAnotherAccount)
{
    // This connection only prepares the source. The wizard opens its own to the same database from
    // the names typed on the server page.
    std::unique_ptr<db::Connection> other = account.createAccount(QStringLiteral("OldBooks"));
    // The column names are captions the client target knows, so the automatic mapping does the
    // work and the test picks nothing by hand.
    other->execute(QStringLiteral("Create Table ClientList ([客户编号] varchar(20), [客户名称] varchar(50), [所属类别] varchar(20), [电话] varchar(20))"));
    // K01 and K02 share 华东, which must be created once, and the missing phone of K02 has to arrive
    // as null.
    for (const char* row : {"'K01','东风厂','华东','021-1'", "'K02','西湖店','华东',Null", "'K03','北方行','华北','010-2'"})
        other->execute(QStringLiteral("Insert Into ClientList Values(%1)").arg(QString::fromUtf8(row)));

    baseimport::TfrmImportBaseInfo wizard;
    // Has to come before the fields page is reached, since the target's columns are read through
    // the wizard's connection.
    wizard.WorkOn(account.connection());
    // ShowModal does not return until the dialog closes, so the steps are set up beforehand and
    // run while it is open.
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        wizard.rbServer->setChecked(true);
        // Four pages have a button of this name. Whichever one is found will do, because the
        // handler goes by the page shown and not by the button.
        wizard.findChild<QPushButton*>(QStringLiteral("suibtSourceNext"))->click();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::ServerPage);
        wizard.edtServer->setText(common::ServerName);
        wizard.edtDatabase->setText(QStringLiteral("OldBooks"));
        wizard.suibtSourceNextClick();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::FieldsPage);
        // The target comes before the source table: the changed index runs cmAimbableChange, and
        // the automatic mapping needs the columns that loads.
        wizard.cmAimTable->setCurrentText(QStringLiteral("客户资料"));
        wizard.cmOrignTable->setCurrentText(QStringLiteral("ClientList"));
        // Text set by code sends no textActivated, so the handler is called directly.
        wizard.cmbOrignTableChange();
        // The grid has a row for each source column, not for each record: ClientList has four
        // columns and three records.
        EXPECT_EQ(wizard.dtsFields->recordCount(), 4);
        testing_support::saveScreenshot(&wizard, QStringLiteral("baseimport_mapping"));
        // The click returns when the import is over, so the result box can be read right after it.
        wizard.suibtBeginImport->click();
        EXPECT_TRUE(wizard.memResult->toPlainText().contains(QStringLiteral("【北方行】导入成功！")));
        testing_support::saveScreenshot(&wizard, QStringLiteral("baseimport_result"));
        return 0;
    });
    wizard.ShowModal();
    EXPECT_EQ(account.column(QStringLiteral("select a.ClientCode+'|'+b.TypeName+'|'+IsNull(a.TelePhone,'-') from JBClient a "
                                            "Join JBClientType b On b.TypeNo=a.TypeNo Where a.ClientCode Like 'K0%' Order By a.ClientCode")),
              (QStringList{"K01|华东|021-1", "K02|华东|-", "K03|华北|010-2"}));
    EXPECT_EQ(account.scalar(QStringLiteral("select Count(*) from JBClientType where TypeName='华东'")).toInt(), 1);
}

// Gives the Excel page four bad inputs and the server page one. Each must bring its own message
// and leave the wizard on the page it was on.
TEST_F(BaseImportTest, TheSourcePagesCheckTheirInput)
{
    baseimport::TfrmImportBaseInfo wizard;
    wizard.WorkOn(account.connection());
    // An empty file that does exist: it gets past CheckSourceInput and is refused only when it is
    // opened as a workbook.
    const QString text = path("goods.xls") + QStringLiteral(".txt");
    QFile(text).open(QIODevice::WriteOnly);
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        // The answers stand in the order of the inputs: empty path, missing file, text file,
        // damaged workbook, and last the blank database name.
        script.answer(ui::Answer::Ok, QStringLiteral("请选择Execl文件！"))
            .answer(ui::Answer::Ok, QStringLiteral("并不存在！请检查。"))
            .answer(ui::Answer::Ok, QStringLiteral("不是Excel文件！"))
            // one byte changed, which crashes the library reading it: the reader ends, the program goes on
            .answer(ui::Answer::Ok, QStringLiteral("文件'damaged.xls'不是Excel文件或已损坏！"))
            .answer(ui::Answer::Ok, QStringLiteral("请输入数据库名！"));
        // The Excel kind is chosen from the start, so Next leads to its page without a click on
        // the choice.
        wizard.suibtSourceNextClick();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::ExcelPage);
        // The first two inputs fail in CheckSourceInput, the other two in ConnectSource, which
        // shows the reader's message.
        for (const QString& typed : {QString(), path("none.xls"), text, path("damaged.xls")}) {
            wizard.edtExcelPath->setText(typed);
            wizard.suibtSourceNextClick();
            EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::ExcelPage);
        }
        wizard.suibtBackClick();
        wizard.rbServer->setChecked(true);
        // The first call opens the server page and the second checks it. Server and user are
        // filled in from the start, so the database name is the first thing found missing.
        wizard.suibtSourceNextClick();
        wizard.suibtSourceNextClick();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::ServerPage);
        return 0;
    });
    wizard.ShowModal();
}

// The reader program this process runs now (0 when none).
pid_t readerProcess()
{
    // Linux has a folder here for each process, named by its number. Other folders, and processes
    // that end meanwhile, drop out when their stat cannot be opened.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        // The name in brackets may itself contain spaces or brackets, so the split begins after
        // the last one. From "12 (korvexread) S 7 ..." it leaves "S 7 ...", and entry 1 is the
        // parent, 7.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The parent has to match as well, or a reader started by another running program could be
        // taken for this one.
        if (line.contains("(korvexread)") && after.value(1).toLongLong() == getpid())
            return pid_t(entry.toLongLong());
    }
    return 0;
}

// A sheet the reader takes its time over (5 million empty cells, within
// what a part may hold): while it works the wizard shows the file in a
// progress window, whose 取消 ends the reader; the wizard stays where it was.
TEST_F(BaseImportTest, WhileTheReaderWorksAProgressWindowShowsAndItsCancelEndsTheReader)
{
    const QString slow = path("slow.xlsx");
    ASSERT_TRUE(testing_support::writeXlsx(
        slow, {{QStringLiteral("xl/worksheets/sheet1.xml"),
                testing_support::WorkbookPart(testing_support::worksheetHead() + "<row r=\"1\">", "<c r=\"A1\"/>", 5000000,
                                              "</row>" + testing_support::worksheetTail())}}));
    baseimport::TfrmImportBaseInfo wizard;
    wizard.WorkOn(account.connection());
    QString shown;
    pid_t reader = 0;
    QTimer watch;
    // The read holds up the test's own code until it ends, so a timer looks for the window
    // meanwhile. Setting shown makes only the first sighting count, and cancel is pressed once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QProgressDialog*>(w); window && window->isVisible() && shown.isEmpty()) {
                shown = window->labelText();
                // Looked up before the cancel, after which the process may already be gone.
                reader = readerProcess();
                testing_support::saveScreenshot(window, QStringLiteral("baseimport_reading"));
                window->cancel();
            }
    });
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        script.answer(ui::Answer::Ok, QStringLiteral("已取消读取文件'slow.xlsx'，没有导入任何数据！"));
        wizard.suibtSourceNextClick();
        wizard.edtExcelPath->setText(slow);
        wizard.suibtSourceNextClick();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::FieldsPage);
        EXPECT_EQ(wizard.cmOrignTable->count(), 1);
        wizard.cmOrignTable->setCurrentIndex(0);
        // Started only now, after the workbook was opened and its sheet listed, so the window that
        // gets cancelled is the one for reading the rows.
        watch.start(20);
        wizard.cmbOrignTableChange();
        watch.stop();
        EXPECT_EQ(wizard.pgcImport->currentIndex(), baseimport::TfrmImportBaseInfo::FieldsPage);
        return 0;
    });
    wizard.ShowModal();
    EXPECT_EQ(shown, QStringLiteral("正在读取文件'slow.xlsx'……"));
    // Must hold before kill is called, because a process number of 0 would address the test's own
    // process group.
    ASSERT_GT(reader, 0) << "no reader while the window showed";
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it does not; a
    // reader that had ended but was never waited for would still be found, so this asks for that
    // too.
    EXPECT_TRUE(kill(reader, 0) == -1 && errno == ESRCH) << "the reader went on";
    // Shows that the message about the cancelled read really appeared.
    EXPECT_TRUE(script.allUsed());
}

} // namespace
