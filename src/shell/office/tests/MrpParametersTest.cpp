// The production options dialog on a real account: its 29 boxes bound to the
// one SCMrpSys row, the receipt basis kept consistent while clicking, the
// save that loads the options at once and shows or hides the hand-over
// windows in the module lists, the cancel that writes nothing, and an
// account without the row.

#include "common/ProcessValues.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/office/MrpPareameters.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

using office::TfrmMrpPareameters;
using testing_support::u;

namespace {

struct MrpParametersTest : testing_support::FormFixture {
    // The row's switches that are on, by column, in the dialog's order.
    QStringList switchesOn()
    {
        QStringList on;
        // Reads the table and not the dialog, so tests see what was really saved. A null counts as
        // off, and the order is that of productionSwitches().
        for (const office::ProductionSwitch& s : office::productionSwitches())
            if (account.scalar(QStringLiteral("Select IsNull(%1,0) From SCMrpSys").arg(QLatin1String(s.column))).toInt() == 1)
                on << QString::fromLatin1(s.column);
        return on;
    }

    // Packs the state into one string, such as "frmQrySCMoveTotal=0 frmSCMove=0 others=5", so one
    // comparison shows both that the two rows changed and that no further module was hidden or
    // shown.
    QString handoverModules()
    {
        // The two rows, and how many other rows are left out of the lists.
        return account
                   .column(QStringLiteral("Select ModuleNo+'='+Cast(IsNull(IsNotVisable,0) As varchar(1)) From XTModule "
                                          "Where ModuleNo In ('frmSCMove','frmQrySCMoveTotal') Order By ModuleNo"))
                   .join(QLatin1Char(' '))
            + QStringLiteral(" others=")
            + account.scalar(QStringLiteral("Select Count(*) From XTModule Where IsNull(IsNotVisable,0)=1 "
                                            "And ModuleNo Not In ('frmSCMove','frmQrySCMoveTotal')")).toString();
    }

    // Opens the dialog, runs body on it and ends with the button (or none).
    void withDialog(const std::function<void(TfrmMrpPareameters&)>& body, const char* button = "suidbSave")
    {
        // The button is clicked after body has run, inside the callback, because the dialog is
        // modal and the call returns only once it has ended.
        testing_support::runModalForm<TfrmMrpPareameters>(script, [&](TfrmMrpPareameters& dialog) {
            body(dialog);
            if (button)
                dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }
};

// Listed in the order of productionSwitches() and spelled exactly like the columns, since the
// comparisons respect both order and case.
const QStringList MrpDefaults{QStringLiteral("RefSaleOrder"), QStringLiteral("RefPlanOrder"), QStringLiteral("ChkCurrStock"),
                              QStringLiteral("ChkBuyOrder"),  QStringLiteral("ChkSaleORder"), QStringLiteral("ChkWWOrder"),
                              QStringLiteral("ChkSCOrder"),   QStringLiteral("ChkLoseRate")};

} // namespace

TEST_F(MrpParametersTest, TheBoxesShowTheRowInTheirFourGroups)
{
    EXPECT_EQ(switchesOn(), MrpDefaults) << "a new account plans from the approved orders";
    withDialog(
        [&](TfrmMrpPareameters& dialog) {
            EXPECT_EQ(dialog.windowTitle(), u("生产参数设置"));
            // An assertion, not an expectation: the checks that follow make sense only with the
            // full set. The group counts below add up to the same number, 2 + 13 + 9 + 5 = 29.
            ASSERT_EQ(dialog.boxes.size(), 29u);
            QStringList ticked;
            for (ui::DBCheckBox* box : dialog.boxes)
                if (box->isChecked())
                    ticked << box->dataField();
            EXPECT_EQ(ticked, MrpDefaults);
            QStringList groups;
            for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
                groups << group->title() + QStringLiteral(":") + QString::number(group->findChildren<ui::DBCheckBox*>().size());
            EXPECT_EQ(groups, (QStringList{u("MRP参考单据:2"), u("MRP/MPS考虑因数:13"), u("车间管理参数:9"), u("生产管理参数:5")}));
            EXPECT_EQ(dialog.box(QStringLiteral("ZJHGInStore"))->text(), u("按生产质检质合格数入库"));
            testing_support::ProgramSkin skin;
            dialog.adjustSize();
            testing_support::saveScreenshot(&dialog, QStringLiteral("frmMrpPareameters"));
        },
        "suidbCancel");
}

// Each case writes a starting state into the row, clicks one box, saves, and reads the row again,
// so it covers both the rule applied on clicking and its way into the table.
TEST_F(MrpParametersTest, TheReceiptBasisStaysConsistentWhileClicking)
{
    struct Case {
        const char* what;
        QStringList before;
        const char* clicked;
        QStringList after;
    };
    const QString bg = QStringLiteral("BGInStore"), hg = QStringLiteral("HGInStore"), zj = QStringLiteral("ZJHGInStore");
    // The inspected basis excludes the other two, while those two may be on together. The second
    // case starts from a mix that clicking cannot produce: with ZJHGInStore and BGInStore on,
    // ticking HGInStore must switch off ZJHGInStore and keep BGInStore.
    const Case cases[] = {
        {"after hand-in unticks the inspected basis", {zj}, "BGInStore", {bg}},
        {"the reported basis unticks the inspected basis", {zj, bg}, "HGInStore", {bg, hg}},
        {"the inspected basis unticks both others", {bg, hg}, "ZJHGInStore", {zj}},
        {"after hand-in and the reported basis go together", {hg}, "BGInStore", {bg, hg}},
        {"unticking changes nothing else", {bg, hg}, "HGInStore", {bg}},
        {"unticking the inspected basis leaves the others off", {zj}, "ZJHGInStore", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one account, so the three columns are cleared first; otherwise the
        // result of one case would leak into the next.
        account.exec("Update SCMrpSys Set BGInStore=0, HGInStore=0, ZJHGInStore=0");
        for (const QString& column : c.before)
            account.exec(QStringLiteral("Update SCMrpSys Set %1=1").arg(column));
        withDialog([&](TfrmMrpPareameters& dialog) { dialog.box(QString::fromLatin1(c.clicked))->click(); });
        QStringList receipt;
        for (const QString& column : switchesOn())
            if (column == bg || column == hg || column == zj)
                receipt << column;
        QStringList expected = c.after;
        // Brings the expected columns into the order in which switchesOn() reports them, so the
        // table above may list them in any order.
        std::sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            const QStringList order{bg, hg, zj};
            return order.indexOf(a) < order.indexOf(b);
        });
        EXPECT_EQ(receipt, expected);
        // The eight defaults come before the receipt columns in switchesOn(), so its first eight
        // entries must still be exactly these.
        EXPECT_EQ(switchesOn().mid(0, 8), MrpDefaults) << "the other switches stay";
    }
}

TEST_F(MrpParametersTest, SavingLoadsTheOptionsAtOnceAndSwitchesTheHandoverModulesBothWays)
{
    // Split at blanks, parts 0 and 1 are the two hand-over modules and the rest from part 2 is
    // "others=N". Reusing that rest in both expected strings demands that the number of other
    // hidden modules never changes.
    const QString others = handoverModules().section(QLatin1Char(' '), 2);
    const QString shown = QStringLiteral("frmQrySCMoveTotal=0 frmSCMove=0 ") + others;
    const QString hidden = QStringLiteral("frmQrySCMoveTotal=1 frmSCMove=1 ") + others;
    EXPECT_EQ(handoverModules(), shown);
    // The options are global values and may still hold what an earlier test left, so they are
    // loaded from this account's row before the first check.
    common::LoadProductionSettings(account.connection());
    EXPECT_FALSE(common::SkipProcessHandover);
    withDialog([](TfrmMrpPareameters& dialog) {
        // Clicks toggle: NoSCMove and OverSCOrderQty start off and go on, while ChkLoseRate is
        // among the defaults and goes off. One save thus covers both directions.
        dialog.box(QStringLiteral("NoSCMove"))->click();
        dialog.box(QStringLiteral("OverSCOrderQty"))->click();
        dialog.box(QStringLiteral("ChkLoseRate"))->click();
    });
    EXPECT_EQ(handoverModules(), hidden) << "exactly the two rows";
    EXPECT_TRUE(common::SkipProcessHandover) << "what a document opened now reads, without a new login";
    EXPECT_TRUE(common::AllowOverOrderReceipt);
    // Its switch, OverTakeQty, was not clicked, so this option must stay off while its neighbours
    // change.
    EXPECT_FALSE(common::AllowOverIssue);
    EXPECT_FALSE(switchesOn().contains(QStringLiteral("ChkLoseRate")));
    EXPECT_TRUE(switchesOn().contains(QStringLiteral("NoSCMove")));

    // The dialog opens on the saved row with NoSCMove ticked, so the same click now turns it off
    // and both modules must come back.
    withDialog([](TfrmMrpPareameters& dialog) { dialog.box(QStringLiteral("NoSCMove"))->click(); });
    EXPECT_EQ(handoverModules(), shown);
    EXPECT_FALSE(common::SkipProcessHandover);

    // 取 消 writes nothing and loads nothing.
    withDialog([](TfrmMrpPareameters& dialog) { dialog.box(QStringLiteral("OverTakeQty"))->click(); }, "suidbCancel");
    // Checks the table first and then the loaded values; AllowOverOrderReceipt must still be true
    // from the first save.
    EXPECT_FALSE(switchesOn().contains(QStringLiteral("OverTakeQty")));
    EXPECT_FALSE(common::AllowOverIssue);
    EXPECT_TRUE(common::AllowOverOrderReceipt);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(MrpParametersTest, WithoutItsRowTheBoxesStayEmptyAndNothingIsWritten)
{
    account.exec("Delete From SCMrpSys");
    // Taken before the dialog runs, because without the row the module lists must stay as they
    // are, whatever that state is.
    const QString modules = handoverModules();
    withDialog([](TfrmMrpPareameters& dialog) {
        // Each box is checked just before its own click, which also shows that clicks on earlier
        // boxes ticked none of the later ones. The dialog then ends with the save button, so the
        // check below proves that saving adds no row.
        for (ui::DBCheckBox* box : dialog.boxes) {
            EXPECT_FALSE(box->isChecked());
            box->click();
        }
    });
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpSys").toInt(), 0);
    EXPECT_EQ(handoverModules(), modules);
}

TEST_F(MrpParametersTest, TheMenuAndTheMrpRunOpenItByName)
{
    // The registry is asked by class name, the way a caller without the type would open the
    // dialog, and must answer that it runs modally.
    EXPECT_TRUE(forms::opensModallyByDefault(QStringLiteral("TfrmMrpPareameters")));
    testing_support::runModalFormByName(script, QStringLiteral("TfrmMrpPareameters"), [](forms::TfrmRootDialog& dialog) {
        // The callback gets the base class, which has no list of boxes, so they are counted
        // through the child widgets.
        EXPECT_EQ(dialog.findChildren<ui::DBCheckBox*>().size(), 29);
    });
}
