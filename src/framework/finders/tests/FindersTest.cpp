// The finders over the test document FdOrder: the one-document finder opens
// on the unaudited documents of the last 16 days by the server's date, a
// caller's audited condition locks its status box, the number filter takes
// the typed text literally and the lines follow the document; the line picker narrows the lines by its
// panel and hands its caller the ticked lines of the current document.
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "framework/finders/RootSelectOrder.h"

#include "forms/FilterPickers.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/DateEdit.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/TemplateModule.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using framework::TfrmRootSelectMutilOrder;
using framework::TfrmRootSelectOrder;

const QString FixtureFolder = QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/finders/tests/fixture");

const framework::FinderSetup finderSetup{
    .name = "frmSelectFdOrder",
    .caption = "选择查找样板单",
    .dataNo = "SQLSelectFdOrder",
    .detailDataNo = "SQLSelectFdOrderDetail",
};

// The tests address the panel's controls by position in this list, from 0 for the goods name to 4
// for the end date, so reordering the entries breaks them. The last two share a column and
// together form one range.
const framework::FinderSetup pickerSetup{
    .name = "frmSelectFdOrderLines",
    .caption = "选择查找样板单物料",
    .dataNo = "SQLSelectFdOrder",
    .detailDataNo = "SQLSelectFdOrderLines",
    .filterPanel = {{.field = "g.GoodsName", .caption = "商品名称", .tag = 23},
                    {.field = "t.AutoCode", .caption = "商品类别", .tag = 4, .helpContext = 10},
                    {.field = "a.Quantity", .caption = "数量大于", .tag = 13},
                    {.field = "a.NeedDate", .caption = "需求从", .tag = 31},
                    {.field = "a.NeedDate", .caption = "至", .tag = 32}},
    .tickField = "SelectFlag",
};

// The server's date the fixture pins, well apart from the desk's.
const QDate Today = testing_support::AccountOptions{}.clock.date();

// Counts back from the pinned Today, so the test data keeps its distance from the finder's date
// range on whatever day the tests run.
QString day(int daysBack)
{
    return Today.addDays(-daysBack).toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads by row index and so follows the set's current sort, which is why tests expecting several
// documents sort first. A closed set gives the same empty list as one without rows.
QStringList column(db::DataSet& rows, const QString& field)
{
    QStringList values;
    if (!rows.isOpen())
        return values;
    for (int row = 0; row < rows.recordCount(); ++row)
        values << rows.value(row, rows.fieldIndex(field)).toString();
    return values;
}

// Each test starts with both finders registered and three goods in two categories: G1 and G2
// belong to T1 and have 钢 in their names, G3 belongs to T2 and does not. The expected line numbers
// in the tests rest on this split.
struct FindersTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        testing_support::loadModule(account, FixtureFolder);
        framework::registerFinder(finderSetup);
        framework::registerLinePicker(pickerSetup);
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('T1','T1','钢材','0','0001')"));
        account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                    "Values('T2','T2','螺钉','0','0002')"));
        for (const auto& [no, name, type] : {std::tuple{"G1", "圆钢", "T1"}, std::tuple{"G2", "角钢", "T1"},
                                             std::tuple{"G3", "螺钉", "T2"}})
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo) Values('%1','C%1','%2','%3')")
                             .arg(QLatin1String(no), QString::fromUtf8(name), QLatin1String(type)));
    }

    void store(QString orderNo, int daysBack, int checkFlag = 0, int lines = 3)
    {
        // The number goes into a quoted SQL literal, so a quote is doubled: FD'4004 is written as
        // FD''4004 and stored with one.
        orderNo.replace(QLatin1Char('\''), QStringLiteral("''"));
        // A number such as FD%3003 passes through the later arg calls unharmed. Qt reads %30 in it
        // as place marker 30, and each call fills the lowest marker left, which is one of the
        // template's own.
        account.exec(QStringLiteral("Insert Into FdOrder(OrderNo,OrderDate,CheckFlag) Values('%1','%2',%3)")
                         .arg(orderNo, day(daysBack))
                         .arg(checkFlag));
        for (int serial = 1; serial <= lines; ++serial)
            account.exec(QStringLiteral("Insert Into FdOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,NeedDate) "
                                        "Values('%1',%2,'G%2',%3,'%4')")
                             .arg(orderNo)
                             .arg(serial)
                             .arg(serial * 10)
                             .arg(day(serial)));
    }

    // Opens the finder of that name modally with the caller's condition and
    // runs body while it is on screen.
    template <class Finder>
    std::unique_ptr<Finder> run(const QString& name, const QString& condition, const std::function<void(Finder&)>& body,
                                const std::function<void()>& beforeShow = {})
    {
        std::unique_ptr<TfrmRootSelectOrder> made = framework::createFinder(name, nullptr);
        // createFinder hands back the base type, so the cast checks that the name was registered
        // for the class the test expects.
        std::unique_ptr<Finder> finder(dynamic_cast<Finder*>(made.release()));
        EXPECT_TRUE(finder);
        finder->WorkOn(account.connection());
        // The condition has to be in place before ShowModal, because opening the finder already
        // queries with it.
        finder->MainCondition = condition;
        // The script is set up first because ShowModal does not return until the dialog has ended.
        // beforeShow runs ahead of the frame's show, so a test can prepare the answer to a message
        // raised while the finder opens.
        script.modal([&](QDialog& frame) {
            if (beforeShow)
                beforeShow();
            frame.show();
            QApplication::processEvents();
            body(*finder);
            return 0;
        });
        finder->ShowModal();
        // The closed finder is returned alive, so its chosen number and picked lines can still be
        // read.
        return finder;
    }
};

TEST_F(FindersTest, TheFinderOpensOnTheUnauditedDocumentsOfTheLastSixteenDays)
{
    // The first two documents stand on the two end days of the range and FD0003 one day before it.
    // FD0004 lies inside but is audited.
    store(QStringLiteral("FD0001"), 0);
    store(QStringLiteral("FD0002"), 15);
    store(QStringLiteral("FD0003"), 16);
    store(QStringLiteral("FD0004"), 3, 1);
    run<TfrmRootSelectOrder>(finderSetup.name, {}, [&](TfrmRootSelectOrder& f) {
        // If the machine's date equalled the pinned one, the checks below could not tell which of
        // the two the finder used.
        ASSERT_NE(QDate::currentDate(), Today);
        EXPECT_EQ(f.dbtBeginDate->date(), Today.addDays(-15)) << "the server's date, not the desk's";
        EXPECT_EQ(f.dbtEndDate->date(), Today);
        EXPECT_EQ(f.suicmbStatus->currentText(), QStringLiteral("未审核"));
        EXPECT_TRUE(f.suicmbStatus->isEnabled());
        f.dtsMain->setSort(QStringLiteral("OrderNo"));
        EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), (QStringList{"FD0001", "FD0002"}));
        // 全部 lists the audited too, 已审核 only those.
        f.suicmbStatus->setCurrentText(QStringLiteral("全部"));
        f.btQuery->click();
        // Each search reopens the set and adds no ordering of its own, so the sort is set again
        // before the rows are compared.
        f.dtsMain->setSort(QStringLiteral("OrderNo"));
        EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), (QStringList{"FD0001", "FD0002", "FD0004"}));
        f.suicmbStatus->setCurrentText(QStringLiteral("已审核"));
        f.btQuery->click();
        EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), (QStringList{"FD0004"}));
        testing_support::saveScreenshot(&f, QStringLiteral("finder_select_order"));
    });
}

TEST_F(FindersTest, AnAuditedConditionLocksTheStatusBoxWhateverItsCase)
{
    store(QStringLiteral("FD0001"), 1);
    store(QStringLiteral("FD0002"), 1, 1);
    // The second spelling passes only if the finder ignores case when it looks for the audited
    // condition.
    for (const QString condition : {QStringLiteral(" CheckFlag=1 "), QStringLiteral(" checkflag=1 ")}) {
        run<TfrmRootSelectOrder>(finderSetup.name, condition, [&](TfrmRootSelectOrder& f) {
            EXPECT_EQ(f.suicmbStatus->currentText(), QStringLiteral("已审核")) << condition.toStdString();
            EXPECT_FALSE(f.suicmbStatus->isEnabled());
            EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), (QStringList{"FD0002"}));
        });
    }
}

TEST_F(FindersTest, TheNumberFilterFindsPartOfANumberWithWildcardsTakenLiterally)
{
    // FDX2002 is there to expose a wildcard: an unescaped _2 would find it too, since the
    // underscore would stand for the X.
    for (const char* no : {"FD-1001", "FD_2002", "FDX2002", "FD%3003", "FD'4004"})
        store(QString::fromLatin1(no), 2);
    const struct {
        const char* typed;
        QStringList found;
    } cases[] = {
        {"100", {"FD-1001"}},
        {"_2", {"FD_2002"}},
        {"2002", {"FD_2002", "FDX2002"}},
        {"%", {"FD%3003"}},
        {"'4", {"FD'4004"}},
        {"[", {}},
    };
    // One finder runs all cases in turn, so each search also has to replace the number bound by
    // the one before. Typed as wildcards, % would list all five documents, while the literal
    // bracket occurs in none.
    run<TfrmRootSelectOrder>(finderSetup.name, {}, [&](TfrmRootSelectOrder& f) {
        for (const auto& c : cases) {
            f.edtOrderNo->setText(QString::fromLatin1(c.typed));
            f.btQuery->click();
            f.dtsMain->setSort(QStringLiteral("OrderNo"));
            EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), c.found) << c.typed;
        }
    });
    // A quote or bracket that broke the SQL text would have raised the syntax message, so no
    // message may have appeared.
    EXPECT_TRUE(script.messageTexts().isEmpty());
}

TEST_F(FindersTest, TheLinesFollowTheDocumentAndTheChoiceIsItsNumber)
{
    store(QStringLiteral("FD0001"), 1, 0, 2);
    store(QStringLiteral("FD0002"), 2, 0, 3);
    auto finder = run<TfrmRootSelectOrder>(finderSetup.name, {}, [&](TfrmRootSelectOrder& f) {
        f.dtsMain->setSort(QStringLiteral("OrderNo"));
        f.dtsMain->first();
        EXPECT_EQ(column(*f.dtsDetail, QStringLiteral("OrderNo")), (QStringList{"FD0001", "FD0001"}));
        EXPECT_EQ(column(*f.dtsDetail, QStringLiteral("GoodsName")), (QStringList{"圆钢", "角钢"}));
        // Moving to the next document is enough to reload the lines, with no search in between:
        // two lines become three.
        f.dtsMain->next();
        EXPECT_EQ(column(*f.dtsDetail, QStringLiteral("SerialNo")), (QStringList{"1", "2", "3"}));
        // The grid shows the template's captions.
        EXPECT_GE(f.dbgDetail->columnOfField(QStringLiteral("GoodsName")), 0);
        f.btSelect->click();
    });
    // The choice is the document that was current at the click, not the first in the list.
    EXPECT_EQ(finder->SelectedOrderNo, QStringLiteral("FD0002"));
}

TEST_F(FindersTest, NothingChosenGivesAnEmptyNumberAndFaultsHaveTheirMessages)
{
    // Thirty days back lies outside the opening range, so the list starts empty and selecting has
    // nothing to return.
    store(QStringLiteral("FD0001"), 30);
    // 选择 on an empty list, 退出 on a full one: both empty.
    EXPECT_TRUE(run<TfrmRootSelectOrder>(finderSetup.name, {}, [](TfrmRootSelectOrder& f) {
                    EXPECT_TRUE(f.dtsMain->isEmpty());
                    // The lines may be closed or open without rows, and either will do when there
                    // is no document.
                    EXPECT_FALSE(f.dtsDetail->isOpen() && !f.dtsDetail->isEmpty());
                    f.btSelect->click();
                })->SelectedOrderNo.isEmpty());
    EXPECT_TRUE(run<TfrmRootSelectOrder>(finderSetup.name, {}, [](TfrmRootSelectOrder& f) {
                    // A start 60 days back brings the document in, so leaving is tested with a
                    // current row that could have been returned by mistake.
                    f.dbtBeginDate->setDateOrNull(Today.addDays(-60));
                    f.btQuery->click();
                    EXPECT_EQ(f.dtsMain->recordCount(), 1);
                    f.btQuit->click();
                })->SelectedOrderNo.isEmpty());
    // Cleared dates, as an advanced query leaves them, and a bad condition.
    run<TfrmRootSelectOrder>(finderSetup.name, {}, [this](TfrmRootSelectOrder& f) {
        f.dbtBeginDate->setNull();
        // The answer is prepared before the click because the message is shown from inside the
        // click handler.
        script.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期和结束日期！"));
        f.btQuery->click();
    });
    // The unknown column makes the first query fail while the finder opens, so the answer goes in
    // through beforeShow. The finder stays open with its document set closed.
    run<TfrmRootSelectOrder>(finderSetup.name, QStringLiteral(" NoSuchColumn=1 "), [](TfrmRootSelectOrder& f) {
        EXPECT_FALSE(f.dtsMain->isOpen());
    }, [this] { script.answer(ui::Answer::Ok, QStringLiteral("SQL语句存在语法错误！")); });
}

TEST_F(FindersTest, ThePickerHandsTheTickedLinesOfTheCurrentDocumentInLineOrder)
{
    store(QStringLiteral("FD0001"), 1, 0, 3);
    store(QStringLiteral("FD0002"), 2, 0, 3);
    auto picker = run<TfrmRootSelectMutilOrder>(pickerSetup.name, {}, [&](TfrmRootSelectMutilOrder& f) {
        EXPECT_TRUE(f.suicmbStatus->isHidden());
        f.dtsMain->setSort(QStringLiteral("OrderNo"));
        f.dtsMain->first();
        EXPECT_EQ(f.dtsDetail->recordCount(), 3);
        // A tick on the first document is lost when the documents move: the
        // lines are read again.
        f.dtsDetail->first();
        f.dtsDetail->fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
        f.dtsMain->next();
        f.dtsMain->prior();
        EXPECT_TRUE(f.dtsDetail->fieldByName(QStringLiteral("SelectFlag")).isNull());
        f.dtsMain->next();
        // Lines are shown in descending order and ticked 3 before 1, so the ascending result below
        // can come from neither the display nor the order of ticking.
        f.dtsDetail->setSort(QStringLiteral("SerialNo DESC"));
        for (int serial : {3, 1}) {
            ASSERT_TRUE(f.dtsDetail->locate(QStringLiteral("SerialNo"), db::Value(serial)));
            f.dtsDetail->fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
        }
        testing_support::saveScreenshot(&f, QStringLiteral("finder_select_lines"));
        f.btSelect->click();
    });
    EXPECT_EQ(picker->SelectedOrderNo, QStringLiteral("FD0002"));
    const std::vector<QVariantMap> lines = picker->PickedLines();
    // The lines are indexed next, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].value(QStringLiteral("SerialNo")).toInt(), 1);
    EXPECT_EQ(lines[1].value(QStringLiteral("SerialNo")).toInt(), 3);
    EXPECT_EQ(lines[1].value(QStringLiteral("GoodsName")).toString(), QStringLiteral("螺钉"));
}

TEST_F(FindersTest, ThePanelNarrowsTheLinesAndLeavesTheDocumentsAlone)
{
    store(QStringLiteral("FD0001"), 1, 0, 3);
    store(QStringLiteral("FD0002"), 2, 0, 3);
    // The goods category dialog answers with the category 钢材 (path 0001).
    forms::FilterPickerRegistry::add(forms::FilterPickerRegistry::GoodsType, [](QWidget*) {
        return std::optional<forms::PickedValue>(forms::PickedValue{QStringLiteral("T1"), QStringLiteral("钢材")});
    });
    run<TfrmRootSelectMutilOrder>(pickerSetup.name, {}, [&](TfrmRootSelectMutilOrder& f) {
        f.dtsMain->setSort(QStringLiteral("OrderNo"));
        f.dtsMain->first();
        auto edit = [&f](int i) { return qobject_cast<QLineEdit*>(f.filterControls.at(i).control); };
        auto date = [&f](int i) { return qobject_cast<ui::DateEdit*>(f.filterControls.at(i).control); };
        const auto serials = [&f] { return column(*f.dtsDetail, QStringLiteral("SerialNo")); };

        edit(0)->setText(QStringLiteral("钢"));
        f.suibtMaterial->click();
        EXPECT_EQ(serials(), (QStringList{"1", "2"}));
        EXPECT_EQ(f.dtsMain->recordCount(), 2);
        // Each condition is cleared before the next is tried, otherwise the two would be combined
        // and the result would prove neither.
        edit(0)->clear();

        // 10 is the helpContext of the category entry in pickerSetup, which ties the picker to
        // that edit. The edit shows the category's name while CategoryPath holds its AutoCode.
        f.PickFor(10);
        EXPECT_EQ(edit(1)->text(), QStringLiteral("钢材"));
        EXPECT_EQ(f.CategoryPath, QStringLiteral("0001"));
        f.suibtMaterial->click();
        EXPECT_EQ(serials(), (QStringList{"1", "2"}));
        f.BuildFilterRows(*f.dtsFilterRows);
        EXPECT_EQ(f.dtsFilterRows->fieldByName(QStringLiteral("DataType")).asInteger(), 4);
        EXPECT_EQ(f.dtsFilterRows->fieldByName(QStringLiteral("Operator")).asString(), QStringLiteral("右包含"));
        edit(1)->clear();

        // Start and end of one column give one row 属于 "start至end".
        date(3)->setDateOrNull(Today.addDays(-2));
        date(4)->setDateOrNull(Today.addDays(-1));
        f.BuildFilterRows(*f.dtsFilterRows);
        ASSERT_EQ(f.dtsFilterRows->recordCount(), 1);
        EXPECT_EQ(f.dtsFilterRows->fieldByName(QStringLiteral("Operator")).asString(), QStringLiteral("属于"));
        EXPECT_EQ(f.dtsFilterRows->fieldByName(QStringLiteral("CValue")).asString(), day(2) + QStringLiteral("至") + day(1));
        f.suibtMaterial->click();
        EXPECT_EQ(serials(), (QStringList{"1", "2"}));
        date(3)->setNull();
        date(4)->setNull();

        // A number condition takes a number; anything else is refused, never sent.
        edit(2)->setText(QStringLiteral("15"));
        f.suibtMaterial->click();
        EXPECT_EQ(serials(), (QStringList{"2", "3"}));
        script.answer(ui::Answer::Ok, QStringLiteral("数量大于必须输入数字！"));
        edit(2)->setText(QStringLiteral("0 or 1=1"));
        f.suibtMaterial->click();
        // The refused text runs no query, so the lines of the previous condition are still there.
        EXPECT_EQ(serials(), (QStringList{"2", "3"}));
    });
    forms::FilterPickerRegistry::remove(forms::FilterPickerRegistry::GoodsType);
}

} // namespace

// Opened just after its session ended (a server restart, Kill), the finder
// closes and the failure reaches the program's handler, which reconnects;
// opened again it takes the server's date, not its boxes' own.
TEST_F(FindersTest, AFinderOnAnEndedSessionClosesAndOpenedAgainTakesTheServersDate)
{
    store(QStringLiteral("FD0001"), 2);
    QStringList failures;
    // The handler reopens the shared connection and selects the account's database again for the
    // new session, so that the second opening below can work.
    ui::Application::setExceptionHandler([&](std::exception_ptr error) {
        failures << ui::Application::exceptionText(error);
        db::Connection& shared = account.connection();
        shared.close();
        shared.open();
        shared.execute(QStringLiteral("Use ") + account.options().dbName);
    });
    // The handler refers to local variables of this test, so it must be gone before they are. A
    // destructor does this even when an ASSERT leaves the test early.
    struct Detach {
        ~Detach() { ui::Application::setExceptionHandler(nullptr); }
    } detach;
    {
        // A session cannot kill itself, so a second connection ends the finder's one.
        db::Connection other;
        other.setConnectionString(account.connection().connectionString());
        other.open();
        other.execute(QStringLiteral("Kill ") + QString::number(account.connection().sessionId()));
    }
    run<TfrmRootSelectOrder>(finderSetup.name, {}, [&](TfrmRootSelectOrder& f) {
        QApplication::processEvents();
        EXPECT_FALSE(f.isVisible()) << "no finder stays open without the server's dates";
    });
    // One failure is expected: the error must get past the finder, and be reported once.
    ASSERT_EQ(failures.size(), 1) << "the lost session reached the program's handler";

    run<TfrmRootSelectOrder>(finderSetup.name, {}, [&](TfrmRootSelectOrder& f) {
        // The second finder opens on the renewed connection, so its dates come from the server
        // again and the stored document is listed.
        EXPECT_EQ(f.dbtBeginDate->date(), Today.addDays(-15));
        EXPECT_EQ(f.dbtEndDate->date(), Today);
        EXPECT_EQ(column(*f.dtsMain, QStringLiteral("OrderNo")), QStringList{"FD0001"});
    });
}
