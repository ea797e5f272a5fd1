// What a descendant of the document base stands on: its overrides of the
// action handlers run from the tool bar, the menu and the keys; the data
// sets' events reach its hooks; the un-audit sees only the goods lines, as
// the audit does; the modes switch every kind of data-aware input placed
// directly on the header and footer panels.

#include "DocumentTestFixture.h"

#include "common/DataSetRows.h"
#include "platform/ui/DataChoiceControls.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace documents_test;

namespace {

// A descendant that overrides the add and edit actions and the data sets'
// events, padding its lines to 30 on every opening as the line-editing
// documents do.
class TfrmHookedOrder : public TfrmTstOrder {
public:
    QStringList ran;
    int detailOpened = 0;
    int linesInserted = 0;
    int mastersInserted = 0;

    void bAddExecute() override
    {
        ran << QStringLiteral("add");
        TfrmTstOrder::bAddExecute();
    }
    void bEditExecute() override
    {
        ran << QStringLiteral("edit");
        TfrmTstOrder::bEditExecute();
    }
    void dtsDetailAfterOpen() override
    {
        ++detailOpened;
        common::PadRows(*dtsDetail, framework::PaddedLineCount);
    }
    void dtsDetailAfterInsert() override { ++linesInserted; }
    void dtsMainAfterInsert() override { ++mastersInserted; }
};

struct DescendantHooks : DocumentFixture {
    TfrmHookedOrder* openHooked(const QString& orderNo = {})
    {
        return show(new TfrmHookedOrder, orderNo);
    }
};

} // namespace

TEST_F(DescendantHooks, OverriddenActionsAndDataSetEventsRunInTheDescendant)
{
    store(QStringLiteral("TS001"), 2);
    TfrmHookedOrder* form = openHooked(QStringLiteral("TS001"));
    EXPECT_EQ(form->detailOpened, 1);
    EXPECT_EQ(form->linesInserted, 28) << "the padding's rows";
    EXPECT_EQ(form->dtsDetail->recordCount(), 30);

    form->toolButton(form->bEdit)->click();
    EXPECT_EQ(form->ran, QStringList{"edit"}) << "from the tool-bar button";
    EXPECT_EQ(form->EditMode, framework::EditingMode) << "the base's edit ran too";
    form->bCancel->trigger();
    EXPECT_EQ(form->detailOpened, 2) << "the cancel reloads the lines";

    form->bAdd->trigger();
    EXPECT_EQ(form->ran, (QStringList{"edit", "add"})) << "from the action its menu item and key trigger";
    EXPECT_EQ(form->EditMode, framework::NewMode);
    EXPECT_EQ(form->mastersInserted, 1) << "the new master row";
}

TEST_F(DescendantHooks, UnauditSeesOnlyTheGoodsLinesAsTheAuditDoes)
{
    store(QStringLiteral("TS001"), 2);
    TfrmHookedOrder* form = openHooked(QStringLiteral("TS001"));
    QList<int> seen;
    form->auditPostings = [&](const QString&) { seen << form->dtsDetail->recordCount(); };
    form->bCheck->trigger();
    form->unauditPostings = [&](const QString&) { seen << form->dtsDetail->recordCount(); };
    form->bUnCheck->trigger();
    EXPECT_EQ(seen, (QList<int>{2, 2})) << "the 28 padded lines are hidden from both";
    EXPECT_EQ(form->dtsDetail->recordCount(), 30) << "and shown again afterwards";
    EXPECT_EQ(count("Select Count(*) From TstOrder Where CheckFlag=0"), 1);
}

TEST_F(DescendantHooks, TheModesSwitchEveryDataAwareInputDirectlyOnThePanels)
{
    store(QStringLiteral("TS001"), 1);
    TfrmTstOrder* form = open(QStringLiteral("TS001"));
    auto* memo = new ui::DBMemo(form->pnlMain);
    memo->setDataField(form->dtsMain, QStringLiteral("Memo"));
    auto* combo = new ui::DBLookupCombo(form->pnlBottom);
    combo->setDataField(form->dtsMain, QStringLiteral("SettleTypeFlag"));
    combo->setRows({{QStringLiteral("1"), u("清货")}, {QStringLiteral("2"), u("预付")}});
    auto* date = new ui::DBDateEdit(form->pnlBottom);
    date->setDataField(form->dtsMain, QStringLiteral("CheckDate"));
    // Inside a nested container: left alone.
    auto* box = new QWidget(form->pnlMain);
    auto* nested = new ui::DBMemo(box);

    form->bEdit->trigger();
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_FALSE(combo->isReadOnly());
    EXPECT_FALSE(date->isReadOnly());
    EXPECT_FALSE(form->dbOrderDate->isReadOnly());
    form->bCancel->trigger();   // browse
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(combo->isReadOnly());
    EXPECT_TRUE(date->isReadOnly());
    EXPECT_TRUE(form->dbOrderDate->isReadOnly()) << "the document's date is a date edit";
    EXPECT_FALSE(nested->isReadOnly()) << "not switched";
    form->bEdit->trigger();

    // The date edit writes the day and shows the stored one.
    EXPECT_EQ(form->dbOrderDate->date(), QDate(2024, 3, 1));
    form->dbOrderDate->setDate(QDate(2024, 3, 9));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("OrderDate")).asDateTime().date(), QDate(2024, 3, 9));
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 2);
    form->bCancel->trigger();
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 0) << "read-only refuses";
}
