// The client process window on a real account: the clients an operator sees,
// the pages of the current client, every follow-up editor's required fields
// and save, the opportunity's goods lines, the end of cooperation, deletes
// and the way from the list into the wizards.
#include "crm/clients/ClientManage.h"
#include "crm/clients/FollowUpEditors.h"
#include "crm/clients/ShareClient.h"
#include "crm/clients/tests/ClientsFixture.h"
#include "forms/Select.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace clients;
using clients_test::ClientsFixture;
using testing_support::u;

namespace {

// Works the client window through its public actions and checks each result twice, in the window's
// data sets and in the tables of the test account. A test logs in if the operator matters, calls
// openWindow(), makes a client current and picks a page; add, edit and delete then act on that
// client and page. Message boxes and modal editors are met by script, so an answer or a dialog
// handler has to be queued before the click or trigger that brings the dialog up. The helpers
// share the window pointer, which is null until openWindow() has run.
struct ClientManageTest : ClientsFixture {
    TfrmClientManage* window = nullptr;

    // Replaces the shared pointer, so a test that opens the window a second time closes the first
    // one before.
    TfrmClientManage* openWindow()
    {
        window = open<TfrmClientManage>();
        return window;
    }

    QStringList listedCodes()
    {
        QStringList codes;
        db::DataSet& rows = *window->dtsBaseData;
        const int code = rows.fieldIndex(u("ClientCode"));
        for (int r = 0; r < rows.rowCount(); ++r)
            codes << rows.value(r, code).toString();
        // Sorted so that the comparison depends on which clients are listed and not on the grid's
        // order.
        codes.sort();
        return codes;
    }

    void goToClient(const char* code)
    {
        // ASSERT leaves only this helper. When the code is not listed the test goes on with
        // whatever client was current, so the failure here explains those that follow.
        ASSERT_TRUE(window->dtsBaseData->locate(u("ClientCode"), db::Value(u(code))));
    }

    // Runs the editor that action opens; body drives it while it is shown.
    template <class Editor = TfrmRootClientSet>
    void runEditor(const std::function<void(Editor&)>& body, const std::function<void()>& action)
    {
        bool ran = false;
        // The handler is queued first and runs while action() is inside the modal dialog. It holds
        // body and ran by reference, which is sound as long as the dialog is over before runEditor
        // returns.
        script.modal([&](QDialog& frame) {
            frame.show();
            // QApplication::focusWidget() is null without an active window, and save() reads it to
            // check where a refused save put the focus.
            QApplication::setActiveWindow(&frame);
            auto* editor = frame.findChild<Editor*>();
            if (!editor) {
                // ADD_FAILURE and a return value instead of ASSERT, since ASSERT needs a function
                // returning void and this handler returns the dialog's result.
                ADD_FAILURE() << "no editor in the dialog";
                return 0;
            }
            ran = true;
            body(*editor);
            return frame.result();
        });
        action();
        // Without this an action that opens no dialog would skip all checks in body and the test
        // would still pass.
        EXPECT_TRUE(ran);
    }

    static void setField(TfrmRootClientSet& editor, const QString& field, const QString& value)
    {
        // The value goes straight into the data set behind the inputs, so one helper serves edits,
        // combo boxes and memos alike. The data set is put into editing before the field is set.
        ui::beginEditing(*editor.dtsBaseInfo);
        editor.dtsBaseInfo->fieldByName(field).setAsString(value);
    }

    // Saves expecting the message, with the focus on the input after it ("": anywhere).
    void save(TfrmRootClientSet& editor, const QString& message, const QString& focus = {})
    {
        // Queued before the click, because the message box comes up inside click().
        script.answer(ui::Answer::Ok, message);
        editor.suibtSave->click();
        if (!focus.isEmpty()) {
            QWidget* focused = QApplication::focusWidget();
            // A composite input can give the focus to a child widget, so the name of the focused
            // widget's parent counts as well.
            EXPECT_TRUE(focused && (focused->objectName() == focus || focused->parent()->objectName() == focus))
                << message.toStdString() << " focuses " << (focused ? focused->objectName().toStdString() : "nothing");
        }
    }

    QString first(const char* sql) { return text(u(sql)); }

    // K01's opportunities shown; the chance level a new one takes.
    QString openOpportunities()
    {
        openWindow();
        goToClient("K01");
        // Page 2 holds the opportunities, the records of KHSaleChance. NAdd and NEdit open the
        // editor of the page shown, so the page is set before either is triggered.
        window->suiPageControl1->setCurrentIndex(2);
        return first("Select Min(ChanceLevelNo) From KHBChanceLevel");
    }

    // The goods codes of the opportunity's lines in grid order, "" for the empty line.
    static QStringList goodsLines(TfrmKHSaleChance& editor)
    {
        QStringList codes;
        db::DataSet& lines = *editor.dtsDetail;
        // Reads each row, the unfilled one at the end included, so a single goods G01 gives "G01"
        // and "".
        for (int row = 0; row < lines.rowCount(); ++row)
            codes << lines.value(row, lines.fieldIndex(u("GoodsCode"))).toString();
        return codes;
    }

    // The goods picker the next lookup opens: the goods of that code chosen.
    void pickGoods(const char* code)
    {
        // The handler runs after pickGoods has returned, when the lookup opens its dialog, so code
        // is captured by value. The pointer stays good because the callers pass string literals.
        script.modal([this, code](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            if (!picker) {
                ADD_FAILURE() << "no goods picker";
                return 0;
            }
            // The search kind is set before the key and the query, so that the text is looked up
            // as a goods code whatever kind the picker starts with.
            picker->cbxKind->setCurrentIndex(0);
            picker->edtKey->setText(u(code));
            picker->btnQuery->click();
            picker->btnSelect->click();
            return frame.result();
        });
    }
};

} // namespace

TEST_F(ClientManageTest, AnOperatorListsHisOwnAndTheUnownedClientsAnAdministratorAll)
{
    // The login comes before the window is opened, since the list is filled for the operator
    // logged in. A is operator 002.
    account.login(u("A"));
    openWindow();
    // K01 and K05 carry P002P and K02 has Null, so these three show. K03 has an empty string,
    // which is not the same as Null here, and K04 has P003P; both stay out.
    EXPECT_EQ(listedCodes(), (QStringList{"K01", "K02", "K05"}));
    // A category keeps to the operator's clients.
    QTreeWidgetItem* shanghai = testing_support::findNode(window->tvType->topLevelItem(0), u("T2"));
    ASSERT_NE(shanghai, nullptr);
    window->TypeTreeClick(shanghai);
    // All five clients belong to T2, so a category filter that replaced the operator's condition
    // instead of adding to it would bring in K03 and K04.
    EXPECT_EQ(listedCodes(), (QStringList{"K01", "K02", "K05"}));
    // Closed and settled before the next login, so that the administrator's list comes from a new
    // window and not from the one filled for A.
    window->Close();
    testing_support::settle();

    account.login(u("system"));
    openWindow();
    EXPECT_EQ(listedCodes(), (QStringList{"K01", "K02", "K03", "K04", "K05"}));
}

TEST_F(ClientManageTest, ANewClientGoesOnlyIntoALastCategory)
{
    // T1 is the parent of T2 in the fixture, so it is a category that is not the last level.
    openWindow();
    QTreeWidgetItem* east = testing_support::findNode(window->tvType->topLevelItem(0), u("T1"));
    ASSERT_NE(east, nullptr);
    window->tvType->setCurrentItem(east);
    // The click handler is called directly, with no mouse event behind it, so the current item is
    // set separately in the line above.
    window->TypeTreeClick(east);
    script.answer(ui::Answer::Ok, u("只能在最后一级增加！ "));
    window->bAdd->trigger();
    EXPECT_EQ(script.shown().back().caption, u("提示"));
}

TEST_F(ClientManageTest, ThePagesFollowTheCurrentClientAndTheHistoryIsOnlyRead)
{
    // K1 gets two contacts and one history record, K2 one contact. The differing counts show which
    // client a page was loaded for.
    account.exec({
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C1','K1','电话拜访')",
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C2','K1','上门拜访')",
        "Insert Into KHContact(ContactNo,ClientNo,Content) Values('C3','K2','寄样品')",
        "Insert Into KHOPChange(KHOPChangeNo,ClientNo,ChangeType,OldOpName,NewOpName) Values('H1','K1','共享','甲','乙')",
    });
    openWindow();
    goToClient("K01");
    EXPECT_EQ(window->Pages[0].data->recordCount(), 2);
    // The add action is one QAction shared by the pages; its text names what the current page
    // would add.
    EXPECT_EQ(window->NAdd->text(), u("新增联系记录"));
    goToClient("K02");
    EXPECT_EQ(window->Pages[0].data->recordCount(), 1) << "scrolling reloads the page";

    goToClient("K01");
    // Page 7 is the history of operator changes from KHOPChange. The client is set back to K01
    // first because K02 has no such record.
    window->suiPageControl1->setCurrentIndex(7);
    EXPECT_EQ(window->Pages[7].data->recordCount(), 1);
    // Add, edit, open and delete do nothing on the history: no editor, no question.
    for (QAction* action : {window->NAdd, window->NEdit, window->NOpen, window->NDelete})
        action->trigger();
    // Nothing was queued for the script in this test, so an empty record means that none of the
    // four actions brought up a message or a question.
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(number(u("Select Count(*) From KHOPChange")), 1);

    testing_support::ProgramSkin skin;
    window->suiPageControl1->setCurrentIndex(0);
    window->resize(980, 640);
    testing_support::saveScreenshot(window, u("crm_client_manage"));
}

TEST_F(ClientManageTest, EveryFollowUpKindRefusesItsEmptyRequiredFieldsThenSaves)
{
    // The keys of the code tables are read from the account, because a combo box field must hold a
    // key that exists there.
    const QString means = first("Select Min(CMeansNo) From KHContactMeans");
    const QString kind = first("Select Min(CKindNo) From KHContactKind");
    const QString level = first("Select Min(ChanceLevelNo) From KHBChanceLevel");
    // One refused save and its cure: the save must give message and put the focus on focus, then
    // value goes into field so that the next save gets one step further.
    struct Step {
        const char* message;   // shown by the save before the field is filled
        const char* focus;
        const char* field;
        QString value;
    };
    // The index of a page, the steps to a complete record in the order in which the editor checks
    // its fields, and the table the record lands in.
    struct Case {
        int page;
        std::vector<Step> steps;
        const char* table;
    };
    // The steps follow the editors' order of checks. For KHContact that makes four saves: refused
    // for the means, the kind and the content, then accepted. KHStop comes last because saving it
    // retires the client the other cases use.
    const std::vector<Case> cases = {
        {0, {{"联系人方式不能为空", "cmbMeans", "CMeansNo", means}, {"联系性质名称不能为空", "cmbKind", "CKindNo", kind},
             {"联系内容不能为空", "memContent", "Content", u("电话")}}, "KHContact"},
        {1, {{"联系人编号不能为空", "edtCode", "LinkManCode", u("01")}, {"联系人名称不能为空", "edtName", "LinkManName", u("王经理")}},
         "KHContactMan"},
        {2, {{"主题不能为空", "edtTheme", "Theme", u("扩产")}, {"机会等级不能为空", "cmbChanceLevel", "ChanceLevelNo", level}},
         "KHSaleChance"},
        {3, {{"受理人编号不能为空", "cmbUser", "UserNo", u("002")}, {"服务内容不能为空", "memContent", "ServerContent", u("维修")}},
         "KHServer"},
        {4, {{"受理人编号不能为空", "cmbUser", "UserNo", u("002")}, {"回访内容不能为空", "memContent", "InterviewContent", u("满意")}},
         "KHInterview"},
        {5, {{"合同主题不能为空", "edtName", "CompactName", u("年度合同")}, {"合同内容不能为空", "memContent", "CompactContent", u("供货")}},
         "KHCompact"},
        {6, {{"终止原因不能为空", "memReasons", "Reasons", u("倒闭")}}, "KHStop"},
    };
    testing_support::ProgramSkin skin;
    openWindow();
    goToClient("K01");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        // The page is chosen first, since NAdd opens the editor that belongs to the page shown.
        window->suiPageControl1->setCurrentIndex(k.page);
        runEditor<TfrmRootClientSet>(
            [&](TfrmRootClientSet& editor) {
                if (k.page <= 1)
                    testing_support::saveScreenshot(&editor, u("crm_editor_") + u(k.table));
                for (const Step& step : k.steps) {
                    save(editor, u(step.message), u(step.focus));
                    setField(editor, u(step.field), step.value);
                }
                save(editor, u("保存成功"));
            },
            [&] { window->NAdd->trigger(); });
        testing_support::settle();
        // The test never sets ClientNo in these editors, so finding the record under K1 shows that
        // the editor took the client from the window's current row.
        EXPECT_EQ(number(u("Select Count(*) From ") + u(k.table) + u(" Where ClientNo='K1'")), 1);
        EXPECT_EQ(window->Pages[std::size_t(k.page)].data->recordCount(), 1) << "the page shows the saved record";
        // A new key is the organisation mark followed by six characters; a mark of four characters
        // would give a key of ten. The table holds one record here, so Max returns its key.
        EXPECT_EQ(text(u("Select Len(Max(") + window->Pages[std::size_t(k.page)].keyField + u(")) From ") + u(k.table)),
                  QString::number(common::OrganisationMark.size() + 6));
    }
    // Style 120 writes the date as yyyy-mm-dd and a time, and varchar(10) keeps the date alone.
    EXPECT_EQ(first("Select Convert(varchar(10),ContactDate,120) From KHContact"), u("2024-03-05"))
        << "a new contact starts on the server's date";
    EXPECT_EQ(first("Select Cast(StopFlag As varchar) From JBClient Where ClientNo='K1'"), u("1"))
        << "the end of cooperation retires the client";

    // A failed save reads as stated for every follow-up editor: a person whose
    // client is gone is refused by the database.
    runEditor<TfrmRootClientSet>(
        [&](TfrmRootClientSet& editor) {
            // The editor is pointed at a client that does not exist after it has opened, so the
            // required fields can all be filled and the refusal still comes from the database.
            editor.ClientNo = u("NOPE");
            // Code 02 differs from the 01 saved in the loop, so a duplicate code cannot be what
            // causes this refusal.
            setField(editor, u("LinkManCode"), u("02"));
            setField(editor, u("LinkManName"), u("李"));
            save(editor, u("保存失败，已存在相同编号"), u("edtCode"));
            EXPECT_TRUE(editor.isVisible());
            // The editor still holds unsaved data when body ends. Leaving it brings up this
            // question, so the answer is queued as the last step.
            script.answer(ui::Answer::Yes, u("基本资料未保存"));
        },
        [&] {
            // The loop left the window on page 6, so the page of contact persons is chosen again
            // before adding.
            window->suiPageControl1->setCurrentIndex(1);
            window->NAdd->trigger();
        });
}

TEST_F(ClientManageTest, TheOpportunityReckonsItsGoodsLinesAndReplacesThemOnSave)
{
    testing_support::ProgramSkin skin;
    const QString level = openOpportunities();
    runEditor<TfrmKHSaleChance>(
        [&](TfrmKHSaleChance& editor) {
            db::DataSet& lines = *editor.dtsDetail;
            ASSERT_TRUE(editor.AddGoods(u("G1"), u("G01"), u("螺丝"), 5));
            script.answer(ui::Answer::Ok, u("已存在该商品！"));
            // The same goods key a second time gives the message and false, and the list keeps its
            // single line.
            EXPECT_FALSE(editor.AddGoods(u("G1"), u("G01"), u("螺丝"), 5));
            EXPECT_EQ(goodsLines(editor), (QStringList{"G01", ""}));
            auto set = [&](const char* field, double value) { lines.fieldByName(u(field)).setAsFloat(value); };
            auto get = [&](const char* field) { return lines.fieldByName(u(field)).asFloat(); };
            set("Quantity", 3);
            set("WePrice", 10);
            set("ClientPrice", 8);
            // The amounts follow from quantity 3: cost 3 x 5 = 15, ours 3 x 10 = 30, the client's
            // 3 x 8 = 24, and the difference 30 - 24 = 6.
            EXPECT_EQ(get("CAmount"), 15);
            EXPECT_EQ(get("WeAmount"), 30);
            EXPECT_EQ(get("ClientAmount"), 24);
            EXPECT_EQ(get("DiffAmount"), 6);
            set("WeAmount", 36);
            // An amount typed in works back to the price, 36 / 3 = 12, and the difference is taken
            // again as 36 - 24 = 12.
            EXPECT_EQ(get("WePrice"), 12);
            EXPECT_EQ(get("DiffAmount"), 12);
            lines.post();

            ASSERT_TRUE(editor.AddGoods(u("G2"), u("G02"), u("螺母"), 2));
            set("ClientPrice", 4);
            set("ClientAmount", 50);   // quantity 0: the price stays
            // Quantity 0 leaves nothing to divide 50 by, so the price keeps its 4. The difference
            // still follows the amounts, 0 - 50 = -50.
            EXPECT_EQ(get("ClientPrice"), 4);
            EXPECT_EQ(get("DiffAmount"), -50);
            // Removes the current line, G02. The expected header total depends on this: with that
            // line kept it would be 12 - 50 = -38 and not 12.
            editor.DeleteLine();
            EXPECT_EQ(goodsLines(editor), (QStringList{"G01", ""}));

            setField(editor, u("Theme"), u("扩产"));
            setField(editor, u("ChanceLevelNo"), level);
            testing_support::saveScreenshot(&editor, u("crm_sale_chance_editor"));
            save(editor, u("保存成功"));
        },
        [&] { window->NAdd->trigger(); });
    testing_support::settle();
    // The header carries the sum of the lines' differences, here that of G01 alone.
    EXPECT_EQ(number(u("Select DiffAmount From KHSaleChance")), 12);
    // G2 sorts after G1, so Max would return G2 if the deleted line had been stored.
    EXPECT_EQ(first("Select Max(GoodsNo) From KHSaleChanceDetail"), u("G1"));
    EXPECT_EQ(number(u("Select WePrice From KHSaleChanceDetail")), 12);
    EXPECT_EQ(number(u("Select WeAmount From KHSaleChanceDetail")), 36);

    // Every line deleted and saved: the stored lines go as well.
    runEditor<TfrmKHSaleChance>(
        [&](TfrmKHSaleChance& editor) {
            // The stored line is loaded again with an empty one after it, which shows that the
            // editor adds the empty line on opening a saved opportunity too.
            ASSERT_EQ(goodsLines(editor), (QStringList{"G01", ""}));
            editor.DeleteLine();
            save(editor, u("保存成功"));
        },
        [&] { window->NEdit->trigger(); });
    EXPECT_EQ(number(u("Select Count(*) From KHSaleChanceDetail")), 0);
    // The header total is written again as well, so it drops from 12 to 0 with the last line.
    EXPECT_EQ(number(u("Select DiffAmount From KHSaleChance")), 0);
}

TEST_F(ClientManageTest, ANewOpportunityTakesGoodsByDoubleClickAndByTheGridsMenu)
{
    const QString level = openOpportunities();
    runEditor<TfrmKHSaleChance>(
        [&](TfrmKHSaleChance& editor) {
            ui::DataGrid* grid = editor.dbgDetail;
            const int goodsName = grid->columnOfField(u("GoodsName"));
            // Double click where the first line's 商品名称 shows.
            const QPoint cell(grid->columnViewportPosition(goodsName) + grid->columnWidth(goodsName) / 2, 4);
            pickGoods("G01");
            // The signal is emitted directly with the index found at that point, so the grid's
            // handler runs without real mouse events.
            emit grid->doubleClicked(grid->indexAt(cell));
            ASSERT_EQ(goodsLines(editor), (QStringList{"G01", ""}));
            // Set but not posted, so that the next pick must keep a line that is still being
            // edited. The 3 in G1:3:5 below checks it.
            editor.dtsDetail->fieldByName(u("Quantity")).setAsFloat(3);
            pickGoods("G02");
            editor.popDetail->actions().value(0)->trigger();   // 新增, the current cell in 商品名称 still
            EXPECT_EQ(goodsLines(editor), (QStringList{"G01", "G02", ""}));
            setField(editor, u("Theme"), u("新品"));
            setField(editor, u("ChanceLevelNo"), level);
            save(editor, u("保存成功"));
        },
        [&] { window->NAdd->trigger(); });
    // Both pickers and the save message must have been used. A menu entry that opened no picker
    // would leave a handler waiting.
    EXPECT_TRUE(script.allUsed());
    // Each row reads goods, quantity and cost price. G2 was picked and left alone, so it has
    // quantity 0 and the cost price 2 from JBGoods.
    EXPECT_EQ(testing_support::columnOf(account.connection(),
                                        u("Select GoodsNo+':'+Convert(varchar(10),Convert(int,Quantity))+':'+Convert(varchar(10),Convert(int,CPrice)) "
                                          "From KHSaleChanceDetail Order By GoodsNo")),
              (QStringList{"G1:3:5", "G2:0:2"}));
}

TEST_F(ClientManageTest, DeletesGoByTheBoundKeyWithTheOpportunitysLinesAndAreRefusedWhenUsed)
{
    // S1 has two lines that must go with it. The person's key is M'1, written with the quote
    // doubled, and contact C1 refers to it.
    account.exec({
        "Insert Into KHSaleChance(SaleChanceNo,ClientNo,Theme) Values('S1','K1','扩产')",
        "Insert Into KHSaleChanceDetail(SaleChanceNo,GoodsNo,Quantity) Values('S1','G1',3)",
        "Insert Into KHSaleChanceDetail(SaleChanceNo,GoodsNo,Quantity) Values('S1','G2',4)",
        "Insert Into KHContactMan(LinkManNo,ClientNo,LinkManCode,LinkManName) Values('M''1','K1','01','王')",
        "Insert Into KHContact(ContactNo,ClientNo,Content,LinkManNo) Values('C1','K1','电话','M''1')",
    });
    openWindow();
    goToClient("K01");
    window->suiPageControl1->setCurrentIndex(2);
    // No comes first, with the count checked after it, so the later deletion is known to come from
    // Yes.
    script.answer(ui::Answer::No, u("确实要删除该资料吗？"));
    window->NDelete->trigger();
    EXPECT_EQ(number(u("Select Count(*) From KHSaleChance")), 1);
    script.answer(ui::Answer::Yes, u("确实要删除该资料吗？"));
    window->NDelete->trigger();
    EXPECT_EQ(number(u("Select Count(*) From KHSaleChance")), 0);
    EXPECT_EQ(number(u("Select Count(*) From KHSaleChanceDetail")), 0) << "its lines with it";
    // The inner query takes the newest entry that starts with 删除, so log entries of other kinds
    // written later do not disturb the check.
    EXPECT_EQ(first("Select ActionContent From XTUserLog Where LogID=(Select Max(LogID) From XTUserLog Where ActionContent Like '删除%')"), u("删除") + window->ModuleCaption + u("删除销售机会S1"));

    // A person a contact names is refused; a key with a quote is a value.
    window->suiPageControl1->setCurrentIndex(1);
    ASSERT_EQ(window->Pages[1].data->recordCount(), 1);
    // Two boxes come up in one trigger: the question, then the refusal. They are queued in that
    // order.
    script.answer(ui::Answer::Yes, u("确实要删除该资料吗？")).answer(ui::Answer::Ok, u("该记录可能已经发生业务关系！，不能删除"));
    window->NDelete->trigger();
    EXPECT_EQ(number(u("Select Count(*) From KHContactMan")), 1);
    // With the contact gone nothing refers to the person, and the same delete now succeeds. The
    // refusal therefore came from the reference and not from the quote in the key.
    account.exec(u("Delete From KHContact"));
    script.answer(ui::Answer::Yes, u("确实要删除该资料吗？"));
    window->NDelete->trigger();
    EXPECT_EQ(number(u("Select Count(*) From KHContactMan")), 0);
}

TEST_F(ClientManageTest, TheListSharesAClientAndAnAdministratorMayNotHandOne)
{
    openWindow();
    goToClient("K05");
    // One message is queued for two actions: handing over stops at it, while sharing must open the
    // wizard without asking anything.
    script.answer(ui::Answer::Ok, u("系统管理员不能移交客户，请共享客户！"));
    window->NMoveClient->trigger();
    window->NShareClient->trigger();
    testing_support::settle();
    auto* wizard = qobject_cast<TfrmShareClient*>(ui::findMdiForm(u("frmShareClient")));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->edtClientCode->text(), u("K05"));
    // The wizard has already run its search for K05, so the client is listed without a click on
    // the query button.
    EXPECT_EQ(wizard->dtsClient->recordCount(), 1);
    EXPECT_EQ(ui::ownerOf(wizard), window);
    // The wizard was opened by the window and not by the fixture's open(), so it is added to the
    // fixture's forms here.
    forms.emplace_back(wizard);
}

// The pages read through operators' templates. A stored one that would
// write is refused where the window fetches it and its page stays closed; a
// page text that would write (one that went round that check) is refused
// where the page opens. Nothing is written either way.
TEST_F(ClientManageTest, APageTemplateThatWritesIsRefusedAndWritesNothing)
{
    const QString write = u("; Insert Into XTUserLog(UserNo,ActionContent) Values('x','HACKED-BY-TEMPLATE')");
    // Read before the window opens, as the basis for the page text put together further down.
    const QString contacts = text(u("Select DataSql From XTSqlData Where DataNo='KH_SQLContact'"));
    // The text goes into an SQL string literal, so each quote in it is doubled; what is stored has
    // single quotes again.
    account.exec(u("Update XTSqlData Set DataSql=DataSql+'") + QString(write).replace(u("'"), u("''"))
                 + u("' Where DataNo='KH_SQLContactMan'"));
    script.answer(ui::Answer::Ok, u("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
    openWindow();
    goToClient("K01");
    // Checked before any page is switched, which places the message at the opening of the window
    // or the step to K01.
    EXPECT_TRUE(script.allUsed());
    window->suiPageControl1->setCurrentIndex(1);
    EXPECT_FALSE(window->Pages[1].data->isOpen());

    // Set after the window has fetched its templates, so this text meets only the check made when
    // the page opens. The closing " --" turns anything appended on the same line into a comment.
    window->Pages[0].templateText = contacts + write + u(" --");
    script.answer(ui::Answer::Ok, u("这里只能执行一条查询本账套数据的语句"));
    // As a click on the tab runs it, an event whose error the program shows.
    QMetaObject::invokeMethod(qApp, [this] { window->suiPageControl1->setCurrentIndex(0); }, Qt::QueuedConnection);
    // Runs the queued page change. The window stands on page 1 at this point, so going to page 0
    // is a real change that opens the page.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.allUsed());
    // One count at the end covers both ways, since both texts would have written the same marker.
    EXPECT_EQ(number(u("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'")), 0);
}
