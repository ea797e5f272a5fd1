// Reading and writing one column or flag of a stored document, the tests of
// generated documents and the inspection marks of order lines.

#include "DocumentTestFixture.h"

#include "framework/documents/DocumentFlags.h"

#include <algorithm>

using namespace documents_test;
using namespace framework;

namespace {

// Calls the functions that read, write and delete stored documents directly on the account's
// connection, without a document window, and checks the result with plain SQL. The tests cover
// single columns and flags, the audit and red reversal states, documents generated from a source
// order, inspection marks and the deletion of a document's rows. Tests that loop over cases on the
// same tables empty them at the start of each round, except the status test, whose steps build on
// each other. The last test reads the database catalogue to check that the numbered tables have
// the status columns these functions write.
struct DocumentFlags : DocumentFixture {
    db::Connection& conn() { return account.connection(); }
};

} // namespace

TEST_F(DocumentFlags, ColumnsAndFlagsOfAStoredDocument)
{
    // The quote in the number is deliberate: a function that put it into its SQL unescaped would
    // fail on this document. The last argument is the CheckFlag, so this one is audited and TS002
    // is not.
    store(QStringLiteral("TS'1"), 1, 1);
    store(QStringLiteral("TS002"), 1, 0);
    // A flag that is Null must read as not set, which the HasRed case below checks.
    account.exec("Update TstOrder Set HasRed=Null Where OrderNo='TS002'");

    // Mind the argument order: the writing functions take the number before the column, while
    // GetDocumentField and IsDocumentFlagSet take the column before the number. Both are strings,
    // so a swap still compiles.
    SetDocumentField(conn(), MasterTable, QStringLiteral("TS'1"), QStringLiteral("StockInOrderNo"), QStringLiteral("RK'01"));
    EXPECT_EQ(GetDocumentField(conn(), MasterTable, QStringLiteral("StockInOrderNo"), QStringLiteral("TS'1")), QStringLiteral("RK'01"));
    // A document that is not stored gives an empty string and not an error. In the same way its
    // flag reads as false in the TS404 case below.
    EXPECT_EQ(GetDocumentField(conn(), MasterTable, QStringLiteral("StockInOrderNo"), QStringLiteral("TS404")), QString());

    struct Case {
        const char* field;
        const char* number;
        bool set;
    } cases[] = {{"CheckFlag", "TS'1", true}, {"CheckFlag", "TS002", false}, {"HasRed", "TS002", false},
                 {"CheckFlag", "TS404", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsDocumentFlagSet(conn(), MasterTable, c.field, c.number), c.set) << c.field << " " << c.number;

    // The last argument works the other way round from what one may expect: false leaves the flag
    // set and true leaves it cleared.
    SetFlagField(conn(), MasterTable, QStringLiteral("TS002"), QStringLiteral("FinishFlag"), false);
    EXPECT_TRUE(IsDocumentFlagSet(conn(), MasterTable, QStringLiteral("FinishFlag"), QStringLiteral("TS002")));
    SetFlagField(conn(), MasterTable, QStringLiteral("TS002"), QStringLiteral("FinishFlag"), true);
    EXPECT_FALSE(IsDocumentFlagSet(conn(), MasterTable, QStringLiteral("FinishFlag"), QStringLiteral("TS002")));
    MarkHasRed(conn(), MasterTable, QStringLiteral("TS002"));
    EXPECT_TRUE(IsDocumentFlagSet(conn(), MasterTable, QStringLiteral("HasRed"), QStringLiteral("TS002")));

    // The stock-in is found through its BillOrderNo and not its own number: asking for TS002 reads
    // the flag of RK001. TS'1 has no stock-in pointing to it, so its answer is false.
    account.exec("Insert Into TstStockIn(OrderNo,BillOrderNo,CheckFlag) Values('RK001','TS002',1)");
    EXPECT_TRUE(IsFlagSetByBillOrderNo(conn(), QStringLiteral("TstStockIn"), QStringLiteral("CheckFlag"), QStringLiteral("TS002")));
    EXPECT_FALSE(IsFlagSetByBillOrderNo(conn(), QStringLiteral("TstStockIn"), QStringLiteral("CheckFlag"), QStringLiteral("TS'1")));

    db::DataSet master, lines;
    OpenTablesByKey(conn(), MasterTable, LineTable, QStringLiteral("OrderNo"), QStringLiteral("TS'1"), &master, &lines);
    EXPECT_EQ(master.recordCount(), 1);
    EXPECT_EQ(lines.recordCount(), 1);
    // A null pointer for the lines opens the master alone. The dataset is used a second time and
    // must now hold TS002 in place of TS'1.
    OpenTablesByKey(conn(), MasterTable, LineTable, QStringLiteral("OrderNo"), QStringLiteral("TS002"), &master, nullptr);
    EXPECT_EQ(master.fieldByName("OrderNo").asString(), QStringLiteral("TS002"));

    // A bad column raises the provider's error, so the caller's transaction rolls back.
    EXPECT_THROW(IsDocumentFlagSet(conn(), MasterTable, QStringLiteral("NoSuchFlag"), QStringLiteral("TS002")), db::Error);
    // The text given as a column name contains an assignment and a comment mark. It must end in an
    // error and not be run as part of the statement.
    EXPECT_THROW(SetDocumentField(conn(), MasterTable, QStringLiteral("TS002"), QStringLiteral("Memo='x' --"), QString()), db::Error);
}

// A status write that finds the document already where it would leave it
// (another program got there first) changes nothing and refuses, so that the
// frame's transaction and what it posted roll back.
TEST_F(DocumentFlags, AStatusWriteFindingItsStateAlreadyMadeIsRefused)
{
    store(QStringLiteral("TS001"), 1, 0);
    const QString no = QStringLiteral("TS001");
    // An empty QTime gives midnight, so the audit date is the plain day.
    const QDateTime day(QDate(2024, 3, 5), QTime());
    const auto audited = [&] { MarkAudited(conn(), MasterTable, no, QStringLiteral("A"), day); };
    const auto unaudited = [&] { MarkUnaudited(conn(), MasterTable, no); };
    const auto reversed = [&] { MarkHasRed(conn(), MasterTable, no); };
    // The steps run in order on one document, each starting from the state the one before left, so
    // they can't be moved or dropped singly. For example, the second audit signs as B, but the
    // state must still show A. The un-audit clears CheckFlag and CheckMan and leaves HasRed at 1,
    // giving "0 1 ".
    const struct {
        const char* name;
        std::function<void()> write;
        const char* refusal;   // null: it goes through
        const char* state;     // CheckFlag, HasRed and CheckMan after it
    } steps[] = {
        {"un-audit of an unaudited document", unaudited, "该单未审核，不能反审核。", "0 0 "},
        {"audit", audited, nullptr, "1 0 A"},
        {"audit again", [&] { MarkAudited(conn(), MasterTable, no, QStringLiteral("B"), day); }, "该单已审核，不能再次审核。", "1 0 A"},
        {"red reversal", reversed, nullptr, "1 1 A"},
        {"red reversal again", reversed, "该单已冲红，不能再次冲红。", "1 1 A"},
        {"un-audit", unaudited, nullptr, "0 1 "},
        {"un-audit again", unaudited, "该单未审核，不能反审核。", "0 1 "},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.refusal) {
            try {
                step.write();
                // Reached only when the write returned without throwing. An exception other than
                // DocumentRefusal is not caught here and fails the test too.
                ADD_FAILURE() << "not refused";
            } catch (const DocumentRefusal& r) {
                EXPECT_EQ(r.text(), QString::fromUtf8(step.refusal));
            }
        } else {
            EXPECT_NO_THROW(step.write());
        }
        // The state is read after refused steps as well, to show that they changed nothing. IsNull
        // turns an empty CheckMan into empty text, which is why the expected states of an
        // unaudited document end in a space.
        const QString state = QStringLiteral("%1 %2 %3").arg(account.scalar("Select IsNull(CheckFlag,0) From TstOrder").toInt())
                                  .arg(account.scalar("Select IsNull(HasRed,0) From TstOrder").toInt())
                                  .arg(account.scalar("Select IsNull(CheckMan,'') From TstOrder").toString());
        EXPECT_EQ(state, QString::fromLatin1(step.state));
    }
}

TEST_F(DocumentFlags, AGeneratedDocumentIsToldByItsSettledOrCollatedSource)
{
    const QString stockIn = QStringLiteral("TstStockIn");
    // Settlement types 1 and 3 count as generating the stock-in and 2 does not, while collation
    // needs CollateType 1. Both also need a source number and an audited source: type 3 with
    // collation 1 gives true twice, and the same values on an unaudited order give false twice.
    struct Case {
        const char* name;
        const char* billOrderNo;   // of the stock-in; null: entered by hand
        int sourceChecked;
        int settleType;
        int collateType;
        bool bySettlement;
        bool byCollate;
    } cases[] = {
        {"entered by hand", nullptr, 1, 1, 1, false, false},
        {"清货", "TS001", 1, 1, 0, true, false},
        {"预付", "TS001", 1, 2, 0, false, false},
        {"货款结清", "TS001", 1, 3, 1, true, true},
        {"source not audited", "TS001", 0, 3, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account.exec("Delete From TstStockIn");
        account.exec("Delete From TstOrder");
        store(QStringLiteral("TS001"), 1, c.sourceChecked);
        // The two documents point at each other: the order holds the stock-in's number in
        // StockInOrderNo, and the stock-in holds the order's in BillOrderNo.
        account.exec(QStringLiteral("Update TstOrder Set StockInOrderNo='RK001', SettleTypeFlag=%1, CollateType=%2")
                         .arg(c.settleType)
                         .arg(c.collateType));
        // The quotes are added together with the number, so that a missing one is written as the
        // SQL value Null and not as the text 'Null'.
        account.exec(QStringLiteral("Insert Into TstStockIn(OrderNo,BillOrderNo) Values('RK001',%1)")
                         .arg(c.billOrderNo ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.billOrderNo)) : QStringLiteral("Null")));
        EXPECT_EQ(IsGeneratedBySettlement(conn(), stockIn, MasterTable, QStringLiteral("RK001"), QStringLiteral("StockInOrderNo")),
                  c.bySettlement);
        EXPECT_EQ(IsGeneratedByCollate(conn(), stockIn, MasterTable, QStringLiteral("RK001"), QStringLiteral("StockInOrderNo")),
                  c.byCollate);
        // Reading NoSuchTable would raise an error, so a plain false shows that the answer came
        // from the missing source number alone.
        if (!c.billOrderNo) {
            // Without a source number the source is not even looked at.
            EXPECT_FALSE(IsGeneratedBySettlement(conn(), stockIn, QStringLiteral("NoSuchTable"), QStringLiteral("RK001"),
                                                 QStringLiteral("StockInOrderNo")));
        }
    }
}

TEST_F(DocumentFlags, InspectionMarksFollowTheLinesKinds)
{
    // A line of kind 免检 gets the mark 0, and 抽检 or 全检 the mark 1. The order's flag is 1 as soon as
    // one line is marked: marks 0 and 1 give 1, marks 0 and 0 give 0.
    struct Case {
        QStringList kinds;
        QStringList marks;
        int orderFlag;
    } cases[] = {
        {{u("免检"), u("抽检")}, {"0", "1"}, 1},
        {{u("免检"), u("免检")}, {"0", "0"}, 0},
        {{u("全检")}, {"1"}, 1},
    };
    for (const Case& c : cases) {
        account.exec("Delete From TstOrder");
        account.exec("Delete From TstOrderDetail");
        store(QStringLiteral("TS001"), int(c.kinds.size()));
        store(QStringLiteral("TS002"), 1);   // another order's lines stay as they are
        for (int i = 0; i < c.kinds.size(); ++i)
            account.exec(QStringLiteral("Update TstOrderDetail Set QtyCheckKind='%1' Where OrderNo='TS001' And SerialNo=%2")
                             .arg(c.kinds[i])
                             .arg(i + 1));
        // The marks of the lines are written first, because the call for the order's flag is not
        // told the kind column and follows from the lines.
        UpdateLineQtyCheckOK(conn(), LineTable, QStringLiteral("QtyCheckKind"), QStringLiteral("TS001"));
        UpdateQtyCheckFlag(conn(), MasterTable, LineTable, QStringLiteral("TS001"));
        EXPECT_EQ(account.column("Select Convert(varchar(1),QtyCheckOK) From TstOrderDetail Where OrderNo='TS001' Order By SerialNo"),
                  c.marks);
        EXPECT_EQ(count("Select QtyCheckFlag From TstOrder Where OrderNo='TS001'"), c.orderFlag);
        // TS002 has one master row and one line, so the join gives a single row. A sum above 0
        // would mean that one of the two updates reached beyond TS001.
        EXPECT_EQ(count("Select IsNull(QtyCheckOK,0)+IsNull(QtyCheckFlag,0) From TstOrderDetail a, TstOrder b "
                        "Where a.OrderNo='TS002' And b.OrderNo='TS002'"),
                  0);
    }
}

TEST_F(DocumentFlags, DeleteOrderRowsRefusesAnAuditedDocumentOrDeletesEveryTableUnchecked)
{
    // TstStockInDetail stands in for a second line table of the document.
    struct Case {
        // An audited document is refused only under RefuseAudited. The other two ways delete it,
        // and the same kind of deletion goes through when the document is not audited.
        const char* name;
        RowDeletion how;
        int checkFlag;
        bool deleted;
    } cases[] = {
        {"refused when audited", RowDeletion::RefuseAudited, 1, false},
        {"deleted when not audited", RowDeletion::RefuseAudited, 0, true},
        {"audited follow-ups go too", RowDeletion::AuditedToo, 1, true},
        {"unchecked: every table, audited or not", RowDeletion::Unchecked, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"TstOrder", "TstOrderDetail", "TstStockInDetail"})
            account.exec(QStringLiteral("Delete From ") + QString::fromLatin1(table));
        store(QStringLiteral("TS001"), 2, c.checkFlag);
        // The second document has the same CheckFlag as the first, so only its number keeps it
        // from being deleted.
        store(QStringLiteral("TS002"), 1, c.checkFlag);
        account.exec("Insert Into TstStockInDetail(OrderNo,SerialNo,GoodsNo) Values('TS001',1,'G1')");
        const auto remove = [&] {
            // The list of line tables ends with an empty name, which must be skipped: the cases
            // that expect a deletion have to go through with it.
            DeleteOrderRows(conn(), MasterTable, {LineTable, QStringLiteral("TstStockInDetail"), QString()},
                            QStringLiteral("OrderNo"), QStringLiteral("TS001"), c.how);
        };
        expectDeletion(remove, c.deleted);
        // A refusal must leave the document whole: one master row, its two lines and the row in
        // the second line table. A check made after the first delete would show up in these
        // counts.
        const int left = c.deleted ? 0 : 1;
        EXPECT_EQ(count("Select Count(*) From TstOrder Where OrderNo='TS001'"), left);
        EXPECT_EQ(count("Select Count(*) From TstOrderDetail Where OrderNo='TS001'"), 2 * left);
        EXPECT_EQ(count("Select Count(*) From TstStockInDetail Where OrderNo='TS001'"), left);
        EXPECT_EQ(count("Select Count(*) From TstOrderDetail Where OrderNo='TS002'"), 1) << "another document stays";
    }
}

TEST_F(DocumentFlags, EveryNumberedTableHasTheStatusColumnsTheFlagsAndCopiesWrite)
{
    // Audit and un-audit write the audit columns of every document; a
    // document that can be reversed has all of the reversal columns, the
    // others none. A numbering row whose table no module has made yet is
    // skipped.
    const QStringList audit = {status::CheckFlag, status::CheckMan, status::CheckDate};
    const QStringList reversal = {status::RedFlag, status::RedMan, status::RedDate, status::HasRed};
    int checked = 0;
    // BillName serves as the name of the document's table as well, so the numbering rows give the
    // list of tables to check.
    for (const QString& bill : account.column("Select BillName From JBBill Order By BillName")) {
        // The type 'U' keeps to user tables, so a view or procedure of the same name is not taken
        // for the document's table.
        const QStringList columns = account.column(QStringLiteral("Select b.name From sysobjects a Join syscolumns b On a.id=b.id "
                                                                  "Where a.name='%1' And a.xtype='U'")
                                                       .arg(bill));
        if (columns.isEmpty())
            continue;
        SCOPED_TRACE(bill.toStdString());
        ++checked;
        // Column names are compared without regard to case, so a table that spells one with other
        // capitals still passes.
        const auto has = [&](const QString& column) { return columns.contains(column, Qt::CaseInsensitive); };
        for (const QString& column : QStringList{QStringLiteral("OrderNo")} + audit)
            EXPECT_TRUE(has(column)) << column.toStdString();
        // Either 0 or 4 of the columns may be there. With 1 to 3 of them a reversal would fail on
        // a missing column.
        const auto reversible = std::count_if(reversal.begin(), reversal.end(), has);
        EXPECT_TRUE(reversible == 0 || reversible == reversal.size()) << "reversal columns: " << reversible;
    }
    // Rows without a table are skipped, so the loop could pass without checking anything. At least
    // two tables must have been looked at.
    EXPECT_GT(checked, 1) << "the fixture's table and the built account's";
}
