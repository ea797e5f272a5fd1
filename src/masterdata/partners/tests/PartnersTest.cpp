// Supplier and client lists and editors on a real account: balances moved
// by the opening-amount difference while postings land meanwhile, the
// client's sharing token and server date, code numbering, the checks in
// order, the category tree and the bound quick search.

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/ClientInfo.h"
#include "masterdata/partners/SupplierEdit.h"
#include "masterdata/partners/SupplierInfo.h"
#include "forms/CategoryTree.h"
#include "forms/Select.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "masterdata/lookups/RecordChoice.h"
#include "support/FilterDialog.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <utility>

using partners::TfrmClientEdit;
using partners::TfrmClientInfo;
using partners::TfrmPartnerEdit;
using partners::TfrmPartnerInfo;
using partners::TfrmSupplierInfo;
using testing_support::FormFixture;
using testing_support::settle;
using testing_support::typeInto;

namespace {

// Gives each test the same small set of partners and the means to drive a modal editor: script
// holds the prepared answers, expected the message texts, and runEditor joins them to the call
// that opens the editor.
struct PartnersFixture : FormFixture {
    void SetUp() override
    {
        // The base fixture is set up before the account is filled.
        FormFixture::SetUp();
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('111100001','01','原料商','0','111100001')"));
        // A sub-category's AutoCode starts with its parent's: 111100001 followed by its own
        // 111100002. It is the one nested category, so a click on 原料商 can be checked to include
        // it.
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('111100002','0101','钢材商','111100001','111100001111100002')"));
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('111100003','02','外协商','0','111100003')"));
        // The balance 800 differs from the opening amount 500, so a test can tell a balance that
        // was moved from one overwritten with the opening amount.
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo,PreAmount,NeedPay) "
                                    "Values('111100001','0007','华东钢铁','111100002',500,800)"));
        // The quote in this name and the percent sign in the next one are there for the quick
        // search test.
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo,PreAmount,NeedPay) "
                                    "Values('111100002','0008','O''Brien 五金','111100003',0,0)"));
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo,PreAmount,NeedPay) "
                                    "Values('111100003','A12','百分100%纸业','111100001',0,0)"));
        // The old date and the token P009P let a test see whether an edit leaves both alone.
        account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,PreAmount,NeedRecive,OperatorRight,InDate) "
                                    "Values('111100001','0003','老客户',200,350,'P009P','2020-01-02')"));
    }

    template <class List>
    List* openList()
    {
        auto* list = new List;
        list->Open();
        return list;
    }
    // The cast is unchecked and EditForm must already exist, so runEditor asks for it once the
    // editor is being shown.
    static TfrmPartnerEdit& editorOf(TfrmPartnerInfo* list) { return *static_cast<TfrmPartnerEdit*>(list->EditForm); }

    // Runs the editor as the list opens it; body drives the shown editor.
    // The messages the body expects, in order, are queued once the editor shows.
    QStringList expected;
    // The callback is registered before open() is called, because open() does not return until the
    // modal editor is closed. Code after runEditor therefore sees the finished save.
    void runEditor(TfrmPartnerInfo* list, const std::function<void(TfrmPartnerEdit&)>& body,
                   const std::function<void()>& open)
    {
        script.modal([&, list](QDialog& frame) {
            // The exchange empties expected, so texts queued for one editor do not carry over to
            // the next.
            for (const QString& text : std::exchange(expected, {}))
                script.answer(ui::Answer::Ok, text);
            frame.show();
            QApplication::setActiveWindow(&frame);
            body(editorOf(list));
            // Hands back the result the body's own clicks left in the dialog.
            return frame.result();
        });
        open();
    }
    void editRow(TfrmPartnerInfo* list, const QString& codeField, const QString& code,
                 const std::function<void(TfrmPartnerEdit&)>& body)
    {
        // A failed ASSERT returns from editRow alone; the calling test goes on.
        ASSERT_TRUE(list->dtsBaseData->locate(codeField, db::Value(code)));
        runEditor(list, body, [list] { list->bEditClick(); });
    }
    static void setField(TfrmPartnerEdit& editor, const QString& field, const db::Value& value)
    {
        // A record being added or already being edited is not in Browse state and takes the value
        // as it is. Writing through the data set also reaches fields whose page is disabled, such
        // as PreAmount.
        if (editor.dtsBaseInfo->state() == db::DataSetState::Browse)
            editor.dtsBaseInfo->edit();
        editor.dtsBaseInfo->fieldByName(field).setValue(value);
    }
    QString text(const QString& sql) { return account.scalar(sql).toString(); }

    // Another program on the same account.
    std::unique_ptr<db::Connection> otherProgram()
    {
        // A connection of its own makes these updates come from another session than the editor's.
        auto other = std::make_unique<db::Connection>();
        EXPECT_TRUE(common::ConnectDatabase(*other, account.serverName(), QStringLiteral("sa"), QStringLiteral("KvTest"), QString()));
        return other;
    }
};

} // namespace

// Two edits of one supplier, each with a posting landing between load and save. The first changes
// the opening amount, the second does not.
TEST_F(PartnersFixture, SupplierBalanceMovesByTheOpeningDifferenceAndKeepsPostingsMadeMeanwhile)
{
    auto* list = openList<TfrmSupplierInfo>();
    std::unique_ptr<db::Connection> other = otherProgram();
    expected << QStringLiteral("保存成功");
    editRow(list, QStringLiteral("SupplierCode"), QStringLiteral("0007"), [&](TfrmPartnerEdit& editor) {
        EXPECT_FALSE(editor.tsBegin->isEnabled()) << "opening amounts are shown, not changed, in the editor";
        EXPECT_EQ(editor.edtType->text(), QStringLiteral("钢材商"));
        // A purchase posted by another program while the editor is open.
        other->execute(QStringLiteral("Update JBSupplier Set NeedPay=NeedPay+100 Where SupplierNo='111100001'"));
        // The difference is 600 - 500 = 100. Adding it to the 800 the editor loaded would give 900
        // and lose the posting.
        setField(editor, QStringLiteral("PreAmount"), db::Value(600));
        editor.suibtSave->click();
    });
    EXPECT_EQ(account.scalar(QStringLiteral("Select NeedPay From JBSupplier Where SupplierNo='111100001'")).toDouble(), 1000.0)
        << "800 + the posting 100 + the opening difference 100";
    EXPECT_EQ(account.scalar(QStringLiteral("Select PreAmount From JBSupplier Where SupplierNo='111100001'")).toDouble(), 600.0);

    // An edit that leaves the opening amount alone leaves the balance to the postings.
    expected << QStringLiteral("保存成功");
    editRow(list, QStringLiteral("SupplierCode"), QStringLiteral("0007"), [&](TfrmPartnerEdit& editor) {
        // With no difference to apply, the balance is 1000 - 250 = 750. Writing back the loaded
        // value would show 1000.
        other->execute(QStringLiteral("Update JBSupplier Set NeedPay=NeedPay-250 Where SupplierNo='111100001'"));
        typeInto(editor.edtName, QStringLiteral("华东钢铁集团"));
        editor.suibtSave->click();
    });
    EXPECT_EQ(account.scalar(QStringLiteral("Select NeedPay From JBSupplier Where SupplierNo='111100001'")).toDouble(), 750.0);
}

// One run of the editor covers a refused save, a new supplier and a second one by continued entry.
TEST_F(PartnersFixture, NewSuppliersAreNumberedOweTheirOpeningAmountAndAreCheckedNameFirst)
{
    // With the fixture's suppliers gone, the first number given out is 0001.
    account.exec(QStringLiteral("Delete From JBSupplier"));
    auto* list = openList<TfrmSupplierInfo>();
    // The first category below the top node is 原料商. Its click sets the category that the new
    // record is expected to start with.
    list->tvType->setCurrentItem(list->tvType->topLevelItem(0)->child(0));
    list->TypeTreeClick(list->tvType->currentItem());
    // One text for each of the three saves below, in the order of the clicks.
    expected << QStringLiteral("供应商名称不能为空");
    expected << QStringLiteral("保存成功");
    expected << QStringLiteral("保存成功");
    runEditor(list, [&](TfrmPartnerEdit& editor) {
        EXPECT_EQ(editor.edtType->text(), QStringLiteral("原料商"));
        editor.suibtSave->click();   // neither name nor code: the name is asked for
        // One message for two missing inputs shows that the check stops at the first.
        EXPECT_EQ(script.messageTexts().size(), 1);
        typeInto(editor.edtName, QStringLiteral("新供应商"));
        setField(editor, QStringLiteral("PreAmount"), db::Value(500));
        // Ticked, the box makes the save go on to another new record in the same editor.
        editor.suichkContinue->setChecked(true);
        editor.suibtSave->click();
        // Continued entry: a copy of the record saved, owing its own opening amount.
        typeInto(editor.edtName, QStringLiteral("第二家"));
        // The copy brings the first supplier's code along; emptied, it is numbered anew and
        // becomes 0002.
        typeInto(editor.edtCode, QString());
        setField(editor, QStringLiteral("PreAmount"), db::Value(30));
        editor.suichkContinue->setChecked(false);
        editor.suibtSave->click();
    }, [list] { list->bAddClick(); });
    // The second balance is 30, neither the 500 of the record it was copied from nor 530. IsNull
    // keeps a missing category from turning the whole joined text into null.
    EXPECT_EQ(account.column(QStringLiteral("Select SupplierCode+'|'+SupplierName+'|'+Cast(Cast(NeedPay As int) As varchar)+'|'+"
                                            "IsNull(SupplierTypeNo,'-') From JBSupplier Order By SupplierCode")),
              (QStringList{QStringLiteral("0001|新供应商|500|111100001"), QStringLiteral("0002|第二家|30|111100001")}));
}

TEST_F(PartnersFixture, CategoryClicksNarrowTheListAndPresetNewRecordsTheTopNodeKeepsThePreset)
{
    // Two of the main window's report items; the list copies those it finds.
    for (const auto& [name, caption] : {std::pair{"N90", "采购订单汇总表"}, std::pair{"N253", "供应商欠款统计"}}) {
        // The actions must exist under these object names before the list is opened, since it
        // looks for them then.
        auto* item = new QAction(QString::fromUtf8(caption), &area);
        item->setObjectName(QString::fromLatin1(name));
    }
    auto* list = openList<TfrmSupplierInfo>();
    QStringList reports;
    for (QAction* a : list->suipopReport->actions())
        reports << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // N90 and N253 are the first and last of the report items. Those between are not found and
    // drop out, while the three separators among them remain.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("采购订单汇总表"), QStringLiteral("-"), QStringLiteral("-"),
                                    QStringLiteral("-"), QStringLiteral("供应商欠款统计")}));
    EXPECT_TRUE(list->bReport->isVisible());
    ui::subWindowOf(list)->setGeometry(0, 0, 900, 460);
    QTreeWidgetItem* top = list->tvType->topLevelItem(0);
    ASSERT_EQ(top->text(0), QStringLiteral("供应商类别"));
    // Sorted, so the check does not depend on the list's own order. Walking the records leaves the
    // data set at its end.
    auto codes = [list] {
        QStringList out;
        for (list->dtsBaseData->first(); !list->dtsBaseData->eof(); list->dtsBaseData->next())
            out << list->dtsBaseData->fieldByName(QStringLiteral("SupplierCode")).asString();
        out.sort();
        return out;
    };
    list->TypeTreeClick(top->child(0));   // 原料商 with its sub-category 钢材商
    // A12 is in 原料商 itself and 0007 in its sub-category 111100002; 0008 belongs to 外协商 and stays
    // out.
    EXPECT_EQ(codes(), (QStringList{QStringLiteral("0007"), QStringLiteral("A12")}));
    EXPECT_EQ(list->SelectedTypeNo, QStringLiteral("111100001"));
    list->TypeTreeClick(top);
    EXPECT_EQ(codes().size(), 3);
    EXPECT_EQ(list->SelectedTypeNo, QStringLiteral("111100001")) << "the top node keeps the preset category";
    testing_support::saveScreenshot(list, QStringLiteral("frmSupplierInfo"));
}

// The operator's filter has to hold for the whole query, also when its rows are joined by "or".
TEST_F(PartnersFixture, TheAdvancedQueryStaysWithinTheClientsTheOperatorMaySee)
{
    // Client 0004 carries another operator's token alone, 0005 carries both, and the fixture's
    // 0003 carries P009P. The filter should thus show 0003 and 0005 at most.
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) "
                                "Values('111100002','0004','别人的客户','P001P')"));
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) "
                                "Values('111100003','0005','共享客户','P001PP009P')"));
    // Set before the list is opened, and the old value kept, because the filter is a global shared
    // with other tests.
    const QString kept = std::exchange(common::UserClientFilter, QStringLiteral(" IsNull(OperatorRight,'%P009P%') Like '%P009P%'"));
    auto* list = openList<TfrmClientInfo>();
    const auto shown = [list] {
        QStringList codes;
        for (list->dtsBaseData->first(); !list->dtsBaseData->eof(); list->dtsBaseData->next())
            codes << list->dtsBaseData->fieldByName(QStringLiteral("ClientCode")).asString();
        codes.sort();
        return codes;
    };
    // The true in a second row joins it to the first by "or". Without brackets around the rows, a
    // filter put in front would let 0004 through in the second and third cases, and one put behind
    // would let it through in the third. The two orders cover both.
    const struct {
        std::vector<testing_support::FilterRow> rows;
        QStringList found;
    } cases[] = {
        {{{"客户编号", "包含", "000"}}, {"0003", "0005"}},
        {{{"客户名称", "包含", "共享"}, {"客户编号", "包含", "0004", true}}, {"0005"}},
        {{{"客户编号", "包含", "0004"}, {"客户名称", "包含", "客户", true}}, {"0003", "0005"}},
    };
    for (const auto& c : cases) {
        // Queued ahead of the click, which opens the filter dialog and waits for it.
        testing_support::answerFilter(script, c.rows);
        list->bQueryClick();
        // An unused answer would mean that the dialog never asked for it.
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(shown(), c.found) << c.rows.back().value;
    }
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // still reached.
    common::UserClientFilter = kept;
}

TEST_F(PartnersFixture, QuickSearchFindsTheTypedTextLiterally)
{
    auto* list = openList<TfrmSupplierInfo>();
    EXPECT_TRUE(list->pnlQuick->isHidden());
    list->btBB->trigger();
    EXPECT_FALSE(list->pnlQuick->isHidden());
    struct Case {
        QString code, name;
        QStringList found;
    };
    // As a wildcard, "%" would find all three suppliers and "0_" both 0007 and 0008; taken
    // literally they find A12 and nothing. The fourth case fills both boxes, and 0008 drops out
    // because its name lacks 钢. The last text stays a plain value to look for.
    const std::vector<Case> cases = {
        {{}, {}, {QStringLiteral("0007"), QStringLiteral("0008"), QStringLiteral("A12")}},
        {{}, QStringLiteral("'"), {QStringLiteral("0008")}},
        {{}, QStringLiteral("%"), {QStringLiteral("A12")}},
        {QStringLiteral("00"), QStringLiteral("钢"), {QStringLiteral("0007")}},
        {QStringLiteral("0_"), {}, {}},
        {{}, QStringLiteral("' or 1=1 --"), {}},
    };
    for (const Case& c : cases) {
        typeInto(list->edtQuickCode, c.code);
        typeInto(list->edtQuickName, c.name);
        list->SpeedButton1->click();
        QStringList found;
        for (list->dtsBaseData->first(); !list->dtsBaseData->eof(); list->dtsBaseData->next())
            found << list->dtsBaseData->fieldByName(QStringLiteral("SupplierCode")).asString();
        found.sort();
        EXPECT_EQ(found, c.found) << c.code.toStdString() << " / " << c.name.toStdString();
    }
    // The list reloads after a save on the search's own conditions.
    list->dtsBaseData->requery();
    // The last case found nothing, so a reload that lost its condition or its bound value would
    // show suppliers here.
    EXPECT_TRUE(list->dtsBaseData->isEmpty());
    list->btBB->trigger();
    EXPECT_TRUE(list->pnlQuick->isHidden());
}

// An edit and a new client in one run of the editor, because the new record starts as a copy and
// could wrongly inherit the old client's tokens, date or balance.
TEST_F(PartnersFixture, NewClientIsDatedByTheServerAndSharedWithItsCreatorAloneEditsKeepTheTokens)
{
    const QString token = QStringLiteral("P") + common::CurrentUserNo + QStringLiteral("P");
    auto* list = openList<TfrmClientInfo>();
    ui::subWindowOf(list)->setGeometry(0, 0, 900, 460);
    expected << QStringLiteral("保存成功");
    expected << QStringLiteral("保存成功");
    editRow(list, QStringLiteral("ClientCode"), QStringLiteral("0003"), [&](TfrmPartnerEdit& editor) {
        auto& client = static_cast<TfrmClientEdit&>(editor);
        // The three shared pages and one more that the client editor adds.
        EXPECT_EQ(client.pgcMain->count(), 4);
        // The level box offers as many entries as the table has rows, with no blank one added.
        EXPECT_EQ(client.cbxClientLevel->count(), account.column(QStringLiteral("Select LevelName From JBClientLevel")).size());
        client.pgcMain->setCurrentWidget(client.tsBase);
        testing_support::saveScreenshot(&client, QStringLiteral("frmClientEdit"));
        typeInto(editor.edtName, QStringLiteral("老客户甲"));
        setField(editor, QStringLiteral("PreAmount"), db::Value(250));
        // The save of the edit then leads straight into a new client.
        editor.suichkContinue->setChecked(true);
        editor.suibtSave->click();
        // The new client started as a copy of the old one.
        typeInto(editor.edtName, QStringLiteral("新客户"));
        typeInto(editor.edtCode, QString());
        editor.suichkContinue->setChecked(false);
        editor.suibtSave->click();
    });
    // The balance is 350 + (250 - 200) = 400. Convert style 120 cut to 10 characters leaves the
    // day, which is all the fixture set.
    EXPECT_EQ(text(QStringLiteral("Select ClientName+'|'+OperatorRight+'|'+Convert(varchar(10),InDate,120)+'|'+"
                                  "Cast(Cast(NeedRecive As int) As varchar) From JBClient Where ClientCode='0003'")),
              QStringLiteral("老客户甲|P009P|2020-01-02|400"))
        << "an edit keeps the tokens and the date and moves the balance by 50";
    // The copied opening amount 250 becomes the balance, not the old client's 400. Nineteen
    // characters keep the time as well, so the date is checked to the second.
    EXPECT_EQ(text(QStringLiteral("Select ClientName+'|'+OperatorRight+'|'+Convert(varchar(19),InDate,120)+'|'+"
                                  "Cast(Cast(NeedRecive As int) As varchar) From JBClient Where ClientCode='0004'")),
              QStringLiteral("新客户|") + token + QStringLiteral("|2024-03-05 10:00:00|250"));
}

// The editor stays open after a failed save, so the account can be looked at between the failure
// and the second try.
TEST_F(PartnersFixture, FailedClientSaveLeavesNeitherTheClientNorAToken)
{
    auto* list = openList<TfrmClientInfo>();
    expected << QStringLiteral("保存失败");
    expected << QStringLiteral("保存成功");
    runEditor(list, [&](TfrmPartnerEdit& editor) {
        typeInto(editor.edtName, QStringLiteral("坏客户"));
        // No employee has this number, and the save is expected to fail on it.
        setField(editor, QStringLiteral("EmployeeNo"), db::Value(QStringLiteral("no-such-employee")));
        editor.suibtSave->click();
        // Looks for the creator's token anywhere in the column, so a token left on another client
        // would show too. The one client counted next is the fixture's.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBClient Where OperatorRight Like '%P")
                                                + common::CurrentUserNo + QStringLiteral("P%'")).toInt(), 0);
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBClient")).toInt(), 1);
        // Put right, the same record saves.
        setField(editor, QStringLiteral("EmployeeNo"), db::Value());
        editor.suibtSave->click();
    }, [list] { list->bAddClick(); });
    // A single row with a single token shows that the first try left nothing behind and that the
    // second did not add the token twice.
    EXPECT_EQ(account.column(QStringLiteral("Select ClientName+'|'+OperatorRight From JBClient Where ClientCode<>'0003'")),
              QStringList{QStringLiteral("坏客户|P") + common::CurrentUserNo + QStringLiteral("P")});
}

// A double click on the grid opens the record for viewing, unlike bEditClick. No answer is queued
// for a category or salesman dialog.
TEST_F(PartnersFixture, CategoryAndSalesmanButtonsDoNothingInViewMode)
{
    auto* list = openList<TfrmSupplierInfo>();
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("SupplierCode"), db::Value(QStringLiteral("0007"))));
    runEditor(list, [&](TfrmPartnerEdit& editor) {
        editor.btnType->click();       // no dialog may open
        editor.btnEmployee->click();
        EXPECT_EQ(editor.edtType->text(), QStringLiteral("钢材商"));
    }, [list] { list->dbgBaseInfoDblClick(); });
}

TEST_F(PartnersFixture, SalesmanIsPickedAmongActiveSalesmen)
{
    // The two employees differ in CountermanFlag and share StopFlag 0, so it is the first flag
    // that keeps 李会计 out.
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag,StopFlag) "
                                "Values('E1','001','张业务',1,0)"));
    account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag,StopFlag) "
                                "Values('E2','002','李会计',0,0)"));
    auto* list = openList<TfrmSupplierInfo>();
    editRow(list, QStringLiteral("SupplierCode"), QStringLiteral("0008"), [&](TfrmPartnerEdit& editor) {
        // The picker is a second modal dialog inside the editor's, so its callback must be in
        // place before btnEmployee is clicked.
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            EXPECT_NE(picker, nullptr);
            // An ASSERT returns without a value and does not compile in a lambda that returns one,
            // hence the plain check and return.
            if (!picker)
                return 0;
            QStringList offered;
            for (int r = 0; r < picker->dtsSelect->recordCount(); ++r)
                offered << picker->dtsSelect->displayText(r, picker->dtsSelect->fieldIndex(QStringLiteral("EmployeeCode")));
            EXPECT_EQ(offered, QStringList{QStringLiteral("001")}) << "only salesmen are offered";
            picker->dtsSelect->first();
            picker->btnSelect->click();
            return frame.result();
        });
        editor.btnEmployee->click();
        EXPECT_EQ(editor.edtEmployee->text(), QStringLiteral("张业务"));
        // Queued here and not through expected, which would put the message into the script ahead
        // of the picker.
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        editor.suibtSave->click();
    });
    // The box shows the salesman's name, while the supplier stores his number.
    EXPECT_EQ(account.scalar(QStringLiteral("Select EmployeeNo From JBSupplier Where SupplierCode='0008'")).toString(),
              QStringLiteral("E1"));
}
