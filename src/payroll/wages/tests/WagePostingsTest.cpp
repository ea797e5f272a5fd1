// The ledger of the payroll documents, driven on a connection without a
// window: the wage entry's save links the free sheet lines of its employees
// and keeps the clerk's figures (refused when it cannot link what its lines
// were shown), its audit pays them and lowers the
// settlement account, its un-audit puts both back and keeps the links, its
// delete releases them; the sheets refuse their un-audit while paid or
// linked; a period of KQtotal goes with the last line holding it.
#include "payroll/wages/tests/WagesFixture.h"

#include "framework/documents/DocumentController.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace wages;
using wages_test::WagesFixture;

namespace {

// The posting objects are called directly, without a form. They change the sheets' links and paid
// flags and the account balance; the document's own rows and its CheckFlag are left to the
// helpers, which change them while the same transaction is open. The wage object lives for a whole
// test, so amounts told to it through shown() can bear on later saves.
struct WagePostingsTest : WagesFixture {
    WageOrderPostings wage;
    PieceWagePostings piece;
    AttendanceWagePostings attendance;

    // An exception from the work rolls everything back and goes on to the test, which can then
    // check both the refusal and that the database is as before.
    void inTransaction(const std::function<void()>& work)
    {
        c().beginTrans();
        try {
            work();
        } catch (...) {
            c().rollbackTrans();
            throw;
        }
        c().commitTrans();
    }
    // The document's rows must be stored already: saved() works on the lines it finds under this
    // number.
    void save(const QString& n) { inTransaction([&] { wage.saved(c(), n); }); }
    void audit(const QString& n)
    {
        inTransaction([&] {
            // The posting runs while the document still has CheckFlag 0; the flag follows in the
            // same transaction, so a failed posting leaves the document unaudited.
            wage.audit(c(), n);
            account.exec(QStringLiteral("Update GZWageOrder Set CheckFlag=1 Where OrderNo='%1'").arg(n));
        });
    }
    void unaudit(const QString& n)
    {
        inTransaction([&] {
            wage.unaudit(c(), n);
            account.exec(QStringLiteral("Update GZWageOrder Set CheckFlag=0 Where OrderNo='%1'").arg(n));
        });
    }
    void remove(const QString& n)
    {
        inTransaction([&] {
            // Comes before the deletes, while the document's lines are still stored, so that the
            // sheet lines linked to them are released first.
            wage.deleting(c(), n);
            account.exec(QStringLiteral("Delete From GZWageOrderDetail Where OrderNo='%1'").arg(n));
            account.exec(QStringLiteral("Delete From GZWageOrder Where OrderNo='%1'").arg(n));
        });
    }
    double amount(const QString& n) { return number(QStringLiteral("Select Amount From GZWageOrder Where OrderNo='%1'").arg(n)); }
};

} // namespace

TEST_F(WagePostingsTest, AWageDocumentLinksPaysAndReleasesItsSheetLines)
{
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}, {"E1", 50, 0}, {"E2", 80, 0}});
    pieceSheet(QStringLiteral("JJ2"), {{"E1", 999, 0}}, 0);   // unaudited: not payable
    attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}});
    // 100+50 from the two lines of E1 in JJ1. The 80 belongs to E2, and the 999 is on a sheet not
    // yet audited.
    EXPECT_EQ(freeSheetAmounts(c(), QStringLiteral("E1"), {}).timeWage.toDouble(), 150);
    EXPECT_EQ(freeSheetAmounts(c(), QStringLiteral("E1"), {}).oneWage.toDouble(), 30);
    EXPECT_EQ(freeSheetAmounts(c(), QStringLiteral("E1"), {}).fines.toDouble(), 20);
    EXPECT_TRUE(freeSheetAmounts(c(), QStringLiteral("E3"), {}).timeWage.isNull()) << "no lines: empty";

    // The figures are time wage, one-off wage, fines and net pay: 150+30-20 = 160.
    wageDocument(QStringLiteral("GZ1"), {{"E1", 150, 30, 20, 160}});
    save(QStringLiteral("GZ1"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:0", "JJ1/2:GZ1/1:0", "JJ1/3:/0:0", "JJ2/1:/0:0"}));
    EXPECT_EQ(attendanceLinks(), (QStringList{"KQ1/1:GZ1/1:0"}));
    EXPECT_EQ(amount(QStringLiteral("GZ1")), 160) << "the amounts fetched are those linked: nothing changes";
    EXPECT_TRUE(freeSheetAmounts(c(), QStringLiteral("E1"), {}).timeWage.isNull()) << "held lines are no longer free";
    // Naming a document counts the lines it holds as free, which an edit needs in order to fetch
    // its own amounts again.
    EXPECT_EQ(freeSheetAmounts(c(), QStringLiteral("E1"), QStringLiteral("GZ1")).timeWage.toDouble(), 150) << "but for their document";

    audit(QStringLiteral("GZ1"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:1", "JJ1/2:GZ1/1:1", "JJ1/3:/0:0", "JJ2/1:/0:0"}));
    EXPECT_EQ(attendanceLinks(), (QStringList{"KQ1/1:GZ1/1:1"}));
    EXPECT_EQ(balance(), 5000 - 160);
    EXPECT_EQ(piece.unauditRefusal(c(), QStringLiteral("JJ1")), QStringLiteral(" 该单已经被工资支付单引用，不能反审核"));
    EXPECT_EQ(attendance.unauditRefusal(c(), QStringLiteral("KQ1")), QStringLiteral(" 该单已经被引用，不能反审核"));

    unaudit(QStringLiteral("GZ1"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:0", "JJ1/2:GZ1/1:0", "JJ1/3:/0:0", "JJ2/1:/0:0"})) << "the links stay";
    EXPECT_EQ(balance(), 5000);
    // The un-audit clears the paid flag but not the link, and a link alone is enough to refuse the
    // sheet's un-audit.
    EXPECT_FALSE(piece.unauditRefusal(c(), QStringLiteral("JJ1")).isEmpty()) << "still linked";

    remove(QStringLiteral("GZ1"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:/0:0", "JJ1/2:/0:0", "JJ1/3:/0:0", "JJ2/1:/0:0"}));
    EXPECT_EQ(attendanceLinks(), (QStringList{"KQ1/1:/0:0"}));
    EXPECT_EQ(piece.unauditRefusal(c(), QStringLiteral("JJ1")), QString());
    EXPECT_EQ(attendance.unauditRefusal(c(), QStringLiteral("KQ1")), QString());
    EXPECT_EQ(balance(), 5000);
}

TEST_F(WagePostingsTest, TwoDocumentsOfOneEmployeePayEachLineOnceInEitherOrder)
{
    // The documents are created in the same order both times and just the saves change places, so
    // the result has to follow the order of saving, not the document number.
    for (const bool firstSavedFirst : {true, false}) {
        SCOPED_TRACE(firstSavedFirst ? "A saved first" : "B saved first");
        // The second pass needs the same start: the first one has linked and paid the sheet line
        // and taken 130 from the account.
        account.exec({"Delete From GZWageOrderDetail", "Delete From GZWageOrder", "Delete From GZJSJJOrderDetail",
                      "Delete From GZJSJJOrder", "Update JBAccountDetail Set Amount=5000"});
        pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
        // Both filled while the line was free: each shows its 130.
        wageDocument(QStringLiteral("GZA"), {{"E1", 100, 30, 0, 130}});
        wageDocument(QStringLiteral("GZB"), {{"E1", 100, 30, 0, 130}});
        const QString first = firstSavedFirst ? QStringLiteral("GZA") : QStringLiteral("GZB");
        const QString second = firstSavedFirst ? QStringLiteral("GZB") : QStringLiteral("GZA");
        save(first);
        try {
            // The line is held by the first document by now, so the 130 shown here has nothing
            // left to link. The refusal leaves save() as an exception, after its rollback.
            save(second);
            ADD_FAILURE() << "the second document saved a line it cannot pay";
        } catch (const framework::DocumentRefusal& r) {
            EXPECT_EQ(r.text(), QStringLiteral("该单据已被其他用户修改，请刷新后再操作。"));
        }
        EXPECT_EQ(pieceLinks(), QStringList{"JJ1/1:" + first + "/1:0"}) << "the second save leaves the held line";
        audit(first);
        EXPECT_EQ(balance(), 5000 - 130) << "the money leaves once";
        EXPECT_EQ(pieceLinks(), QStringList{"JJ1/1:" + first + "/1:1"});
    }
}

TEST_F(WagePostingsTest, TheSaveKeepsTheClerksFiguresAndLinksWhatTheLinesWereShown)
{
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
    // Filled with 100/30 and no fines; a deduction of 50 typed over them.
    wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 30, 50, 80}});
    // Tells the posting what was fetched for E1: 100 and 30, without fines. The 50 in the stored
    // line is therefore known as the clerk's own figure and not as an amount that a sheet line has
    // to cover.
    wage.shown(QStringLiteral("E1"), freeSheetAmounts(c(), QStringLiteral("E1"), {}));
    save(QStringLiteral("GZ1"));
    EXPECT_EQ(number("Select Checkamt From GZWageOrderDetail Where OrderNo='GZ1'"), 50) << "typed, kept";
    EXPECT_EQ(amount(QStringLiteral("GZ1")), 80);
    EXPECT_EQ(pieceLinks(), QStringList{"JJ1/1:GZ1/1:0"});

    // Edited and saved again after another sheet of the employee was audited:
    // the line would link 70 it never showed.
    pieceSheet(QStringLiteral("JJ2"), {{"E1", 70, 0}});
    // Saving an edited document releases its links and makes them again. Both steps share one
    // transaction, so a refusal in saved() also brings back the links that deleting() had just
    // removed.
    const auto resave = [&] {
        inTransaction([&] {
            wage.deleting(c(), QStringLiteral("GZ1"));
            wage.saved(c(), QStringLiteral("GZ1"));
        });
    };
    EXPECT_THROW(resave(), framework::DocumentRefusal);
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:0", "JJ2/1:/0:0"})) << "nothing changed";
    // Filled again, it shows the 170 and links it.
    wage.shown(QStringLiteral("E1"), freeSheetAmounts(c(), QStringLiteral("E1"), QStringLiteral("GZ1")));
    // 170+30 = 200 gross, less the typed 50 = 150.
    account.exec({"Update GZWageOrderDetail Set TimeWage=170, Payamt=200, Truepayamt=150 Where OrderNo='GZ1'",
                  "Update GZWageOrder Set Amount=150 Where OrderNo='GZ1'"});
    resave();
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:0", "JJ2/1:GZ1/1:0"}));
    audit(QStringLiteral("GZ1"));
    EXPECT_EQ(balance(), 5000 - 150);
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:1", "JJ2/1:GZ1/1:1"}));
}

TEST_F(WagePostingsTest, ALinkToAWageLineThatIsGoneHoldsNothing)
{
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 0}});
    // No wage document GZ9 exists. A link counts when the wage line it names is stored, so this
    // one neither blocks the un-audit nor hides the 100, and the next save overwrites it.
    account.exec(QStringLiteral("Update GZJSJJOrderDetail Set RelatedOrder='GZ9', RelatedSerialNo=1"));
    EXPECT_EQ(piece.unauditRefusal(c(), QStringLiteral("JJ1")), QString());
    EXPECT_EQ(freeSheetAmounts(c(), QStringLiteral("E1"), {}).timeWage.toDouble(), 100);
    wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 0, 0, 100}});
    save(QStringLiteral("GZ1"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZ1/1:0"}));
}

TEST_F(WagePostingsTest, AttendancePeriodsGoWithTheLastLineHoldingThem)
{
    attendanceSheet(QStringLiteral("KQ1"), {{"E1", 10}, {"E2", 0}}, 0);
    attendanceSheet(QStringLiteral("KQ2"), {{"E2", 0}}, 0);
    // The update has no condition: all three sheet lines get the same period, so E1's is on KQ1
    // alone and E2's on both sheets.
    account.exec({"Update GZKQOrderDetail Set StartDate='2024-02-01', OverDate='2024-02-29'",
                  "Insert Into KQtotal(EmployeeNo,StartDate,OverDate) Values('E1','2024-02-01','2024-02-29')",
                  "Insert Into KQtotal(EmployeeNo,StartDate,OverDate) Values('E2','2024-02-01','2024-02-29')"});
    const auto periods = [&] {
        return account.column(QStringLiteral("Select EmployeeNo+':'+Convert(varchar(10),StartDate,20)+'~'+Convert(varchar(10),OverDate,20) "
                                             "From KQtotal Order By EmployeeNo"));
    };
    const db::Value start(QDate(2024, 2, 1)), over(QDate(2024, 2, 29));
    // The line itself is still stored on KQ1 during these calls. The sheet named is left out when
    // other holders are looked for, so E1's period can go below although its line is still there.
    releaseLinePeriod(c(), QStringLiteral("KQ1"), QStringLiteral("E2"), start, over);
    EXPECT_EQ(periods().size(), 2) << "KQ2 holds E2's period";
    releaseLinePeriod(c(), QStringLiteral("KQ1"), QStringLiteral("E1"), start, db::Value());
    EXPECT_EQ(periods().size(), 2) << "a line without a period holds none";
    releaseLinePeriod(c(), QStringLiteral("KQ1"), QStringLiteral("E1"), start, over);
    EXPECT_EQ(periods(), (QStringList{"E2:2024-02-01~2024-02-29"}));

    // Puts E1's period back so that the release of a whole sheet has one period to remove and one
    // to keep.
    account.exec(QStringLiteral("Insert Into KQtotal(EmployeeNo,StartDate,OverDate) Values('E1','2024-02-01','2024-02-29')"));
    inTransaction([&] { releaseSheetPeriods(c(), QStringLiteral("KQ1")); });
    EXPECT_EQ(periods(), (QStringList{"E2:2024-02-01~2024-02-29"})) << "KQ2 still holds E2's period";
    c().beginTrans();
    releaseSheetPeriods(c(), QStringLiteral("KQ2"));
    c().rollbackTrans();
    EXPECT_EQ(periods(), (QStringList{"E2:2024-02-01~2024-02-29"})) << "a delete that fails keeps it";
    // With KQ1's lines gone, KQ2 is the last sheet with E2's period, and its release empties the
    // table.
    account.exec(QStringLiteral("Delete From GZKQOrderDetail Where OrderNo='KQ1'"));
    inTransaction([&] { releaseSheetPeriods(c(), QStringLiteral("KQ2")); });
    EXPECT_EQ(periods(), QStringList());
}

namespace {

// What the work reports' module was told, as "order/line:flag".
QStringList& workReportMarks()
{
    static QStringList marks;
    return marks;
}

void recordWorkReportMarks(db::Connection&, const WorkReportLines& lines, int flag)
{
    for (const auto& [order, serial] : lines)
        workReportMarks() << QStringLiteral("%1/%2:%3").arg(order).arg(serial).arg(flag);
}

// The recorder stands in for the work reports' module while it lives.
struct RecorderRegistered {
    WorkReportWageFlag before = registerWorkReportWageFlag(&recordWorkReportMarks);
    ~RecorderRegistered() { registerWorkReportWageFlag(before); }
};

} // namespace

TEST_F(WagePostingsTest, APieceSheetMarksItsStoredWorkReportLinesAndIsFreedWhenItsPaymentGoes)
{
    const RecorderRegistered recorder;
    workReportMarks().clear();
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 0}, {"E2", 40, 0}, {"E1", 10, 0}}, 0);
    account.exec({"Update GZJSJJOrderDetail Set SCHBOrderNo='HB1', SCHBSerialNo=SerialNo Where SerialNo<3"});
    inTransaction([&] { piece.saved(c(), QStringLiteral("JJ1")); });
    EXPECT_EQ(workReportMarks(), (QStringList{"HB1/1:1", "HB1/2:1"})) << "a typed line has no work report line";
    // Edited: the second line dropped; the stored lines are freed, the new ones marked.
    workReportMarks().clear();
    inTransaction([&] {
        piece.deleting(c(), QStringLiteral("JJ1"));
        account.exec(QStringLiteral("Delete From GZJSJJOrderDetail Where SerialNo=2"));
        piece.saved(c(), QStringLiteral("JJ1"));
    });
    EXPECT_EQ(workReportMarks(), (QStringList{"HB1/1:0", "HB1/2:0", "HB1/1:1"}));

    // Audited and paid by a wage document: no un-audit until that document goes.
    account.exec(QStringLiteral("Update GZJSJJOrder Set CheckFlag=1"));
    wageDocument(QStringLiteral("GZ1"), {{"E1", 110, 0, 0, 110}});
    save(QStringLiteral("GZ1"));
    EXPECT_FALSE(piece.unauditRefusal(c(), QStringLiteral("JJ1")).isEmpty());
    remove(QStringLiteral("GZ1"));
    EXPECT_EQ(piece.unauditRefusal(c(), QStringLiteral("JJ1")), QString());
}

TEST_F(WagePostingsTest, DeletingADocumentReleasesOnlyItsOwnLines)
{
    pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
    wageDocument(QStringLiteral("GZA"), {{"E1", 100, 30, 0, 130}});
    wageDocument(QStringLiteral("GZB"), {{"E1", 0, 0, 0, 0}});
    save(QStringLiteral("GZA"));
    // The document shows no amounts, so it saves without refusal although the one sheet line of E1
    // is held by GZA.
    save(QStringLiteral("GZB"));
    remove(QStringLiteral("GZB"));
    EXPECT_EQ(pieceLinks(), (QStringList{"JJ1/1:GZA/1:0"})) << "the other document's line stays held";
    audit(QStringLiteral("GZA"));
    EXPECT_EQ(balance(), 5000 - 130);
}
