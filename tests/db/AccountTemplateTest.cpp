// The data files the build makes from db/: a new account restored from
// Data/Korv.dat holds the tables, views, keys, foreign keys and metadata rows
// the program relies on; the Jet stand-ins and account.mis are usable; the
// build is repeatable and reports faults in the text by file and line.

#include "support/ProgramFolder.h"

#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"

#include "AccountVersions.h"
#include "TemplateTempTables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using testing_support::ProgramFolder;

QString quoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Every row of a result as text (NULL as "<null>").
QList<QStringList> rowsAsText(const std::optional<db::Result>& result)
{
    QList<QStringList> out;
    if (!result)
        return out;
    for (const auto& values : result->rows) {
        QStringList r;
        for (const db::Value& v : values)
            r << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << r;
    }
    return out;
}

QList<QStringList> rowsOf(db::Connection& c, const QString& sql)
{
    return rowsAsText(db::query(c, sql));
}

// SQLite's own look-ups on a connection (pragmas of the real file), untranslated.
QList<QStringList> pragma(db::Connection& c, const QString& sql)
{
    QList<QStringList> out;
    db::RowReader reader([&](const db::Row& row) {
        QStringList r;
        for (int i = 0; i < row.size(); ++i)
            r << row.toString(i);
        out << r;
    });
    c.executeSqlite(sql.toStdString(), nullptr, &reader);
    return out;
}

QString builtFile(const QString& relative)
{
    return ProgramFolder::builtProgramFolder() + QLatin1Char('/') + relative;
}

QString dbbuildTool()
{
    return QDir::cleanPath(ProgramFolder::builtProgramFolder() + QStringLiteral("/../tools/korvex_dbbuild"));
}

std::unique_ptr<db::Connection> connect(const QString& serverFolder, const QString& database)
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Initial Catalog=%1;Data Source=%2")
            .arg(database, serverFolder));
    c->open();
    return c;
}

std::unique_ptr<db::Connection> connectJet(const QString& file, const QString& password)
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False ; "
                                          "Jet OLEDB:Database Password='%2'")
                               .arg(file, password));
    c->open();
    return c;
}

// A new account restored from the real-data template on a fresh server.
class NewAccount : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new ProgramFolder;
        const QString server = folder_->file(QStringLiteral("Server"));
        auto msdb = connect(server, QStringLiteral("MSDB"));
        msdb->execute(QStringLiteral("Restore Database KvTest From Disk=%1 with File=1,Recovery,Replace")
                          .arg(quoted(folder_->file(QStringLiteral("Data/Korv.dat")))));
        msdb->close();
        account_ = connect(server, QStringLiteral("KvTest")).release();
    }
    static void TearDownTestSuite()
    {
        delete account_;
        account_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
    db::Connection& account() { return *account_; }

    static ProgramFolder* folder_;
    static db::Connection* account_;
};
ProgramFolder* NewAccount::folder_ = nullptr;
db::Connection* NewAccount::account_ = nullptr;

std::set<QString> userTables(db::Connection& c, const QString& type)
{
    std::set<QString> out;
    for (const QStringList& r : pragma(c, QStringLiteral("SELECT name FROM sqlite_schema WHERE type='%1' AND name NOT LIKE '\\_\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite%'").arg(type)))
        out.insert(r[0].toLower());
    return out;
}

QStringList primaryKey(db::Connection& c, const QString& table)
{
    std::map<int, QString> keys;
    for (const QStringList& r : pragma(c, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        if (r[5].toInt() > 0)
            keys[r[5].toInt()] = r[1];
    QStringList out;
    for (const auto& [pos, name] : keys)
        out << name;
    return out;
}

// Pairs "child.column->parent" of a table's foreign keys.
QStringList foreignKeys(db::Connection& c, const QString& table)
{
    QStringList out;
    for (const QStringList& r : pragma(c, QStringLiteral("PRAGMA foreign_key_list(\"%1\")").arg(table)))
        out << QStringLiteral("%1->%2").arg(r[3], r[2]).toLower();
    return out;
}

TEST_F(NewAccount, HoldsTheTablesWithTheirKeys)
{
    // Tables the administration, office, numbering, rebuild and goods/stock
    // queries read, with their key columns.
    const std::vector<std::pair<const char*, QStringList>> expected = {
        {"XTUpgrade", {"UpgradeID"}}, {"XTSqlData", {"DataNo"}}, {"XTSqlField", {"DataNo", "SerialNo"}},
        {"XTModule", {"ModuleId"}}, {"XTModuleGroup", {"GroupNo"}}, {"XTSysRight", {"RightTypeNo"}},
        {"XTOPRight", {"UserNo", "ModuleID", "RightTypeNo"}}, {"XTGroupRight", {"GroupNo", "RightTypeNo"}},
        {"XTReport", {"ReportNo"}}, {"XTFCondition", {"FilterID"}}, {"XTFilterTemp", {"FilterTempID"}},
        {"XTSetField", {"SetFieldID"}}, {"XTTables", {"TableNo"}}, {"XTUserLog", {"LogID"}}, {"XTJDQry", {"QryId"}},
        {"JBBill", {"BillName"}}, {"JBUser", {"UserNo"}}, {"JBOrgan", {"OrganNO"}},
        {"FZAffiche", {"AfficheNo"}}, {"FZMemory", {"FZMemoryNo"}}, {"FZOAInfo", {"OAID"}},
        {"SCMrpSys", {"SysID"}}, {"JBHRSysSet", {"SysID"}}, {"CBSysSet", {"SysID"}},
        {"JBGoods", {"GoodsNo"}}, {"JBClient", {"ClientNo"}}, {"JBSupplier", {"SupplierNo"}},
        {"JBSupplierType", {"SupplierTypeNo"}},
        {"JBAccountDetail", {"AccSubjectNo"}}, {"JBBank", {"BankNo"}}, {"JBExpenseType", {"TypeNo"}},
        {"JBSTInOutType", {"STInOutTypeNo"}}, {"JBClientLevel", {"ClientLevelNo"}},
        {"KHBChanceLevel", {"ChanceLevelNo"}}, {"KHBClientKind", {"ClientKindNo"}}, {"KHBCreditLevel", {"CreditNo"}},
        {"KHBIndustry", {"IndustryNo"}}, {"KHBInterviewType", {"InteviewTypeNo"}}, {"KHBSourece", {"KHSoureceNo"}},
        {"KHBStatus", {"KHStatusNo"}}, {"KHContactKind", {"CKindNo"}}, {"KHContactMeans", {"CMeansNo"}},
        {"CKInitStore", {"OrderNo"}}, {"CKInitStoreDetail", {"OrderNo", "SerialNo"}},
        {"CKJHCheck", {"OrderNo"}}, {"CKJHCheckDetail", {"OrderNo", "SerialNo"}},
        {"CKCurrStore", {"GoodsNo", "StoreNo"}}, {"CKCurrStoreDetail", {"GoodsNo", "StoreNo", "LotNo", "InDate"}},
        {"JBBOM", {"OrderNo"}}, {"JBBOMGoods", {"OrderNo", "SerialNo"}}, {"JBBOMProcess", {"OrderNo", "SerialNo"}},
        {"SCOrderProcess", {"AutoOrderNo"}},
    };
    const std::set<QString> tables = userTables(account(), QStringLiteral("table"));
    for (const auto& [table, key] : expected) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(tables.count(QString::fromLatin1(table).toLower()));
        EXPECT_EQ(primaryKey(account(), QString::fromLatin1(table)).join(','), key.join(','));
    }
    EXPECT_TRUE(userTables(account(), QStringLiteral("view")).count(QStringLiteral("v_jxcallorder")));
    // The navigation form counts unaudited documents per type through it, by
    // date and, for operators, by the module (ModuleName) that opens each.
    EXPECT_NO_THROW(rowsOf(account(), QStringLiteral("Select OrderType,Count(OrderType) As OrderCount From V_JXCAllOrder "
                                                    "Where IsNull(CheckFlag,0)=0 And  1=1  Group By OrderType Order By OrderCount Desc")));
    EXPECT_NO_THROW(rowsOf(account(), QStringLiteral("Select OrderNo,OrderDate,ModuleName From V_JXCAllOrder Where 1=2")));
}

// A change of the tables, the views or the system rows the upgrade replaces
// without a new version shows here: the tables, defaults, keys, indexes and
// views of a new account, and the digest of its system rows, are those of
// its version's outline (db/schema), which the build writes once for each
// version (AccountVersions.h).
TEST_F(NewAccount, HasTheTablesAndViewsOfItsVersionsOutline)
{
    const QString version =
        QString::number(db::query(account(), QStringLiteral("Select Max(CurrVersion) From XTUpgrade"))->rows.at(0).at(0).toDouble(), 'f', 2);
    const QStringList kept = dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), version);
    ASSERT_TRUE(dbbuild::isOutlineComplete(kept))
        << "The outline of version " << version.toStdString() << " holds the columns alone: complete it with the "
           "defaults, keys, indexes and views with korvex_dbbuild --source . --output <folder> --write-schema.";
    const QString difference = dbbuild::outlineDifference(dbbuild::accountOutline(account()), kept);
    EXPECT_TRUE(difference.isEmpty())
        << "The tables, views or system rows differ from the outline of version " << version.toStdString()
        << ", which accounts already carry. Add an XTUpgrade row of the next version to src/admin/system/system.rows "
           "whose TableSQL brings an account of this version to the new tables (a changed view, template, module or "
           "right needs the version only: its upgrade makes every view again and replaces the system rows), then "
           "write the new version's outline with korvex_dbbuild --source . --output <folder> --write-schema.\n"
        << difference.toStdString();
}

TEST_F(NewAccount, ForeignKeysGuardUsedRecords)
{
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"JBGoods", "goodstypeno->jbgoodstype"}, {"CKCurrStore", "goodsno->jbgoods"}, {"CKCurrStore", "storeno->jbstore"},
        {"CKJHCheck", "supplierno->jbsupplier"}, {"CKJHCheckDetail", "goodsno->jbgoods"}, {"JBBOM", "goodsno->jbgoods"},
        {"JBBOMGoods", "goodsno->jbgoods"}, {"JBBOMProcess", "processno->jbprocess"}, {"SCOrderProcess", "processno->jbprocess"},
        {"JBClient", "typeno->jbclienttype"}, {"JBClient", "clientlevelno->jbclientlevel"}, {"JBSupplier", "suppliertypeno->jbsuppliertype"},
        {"JBEmployee", "departmentno->jbdepartment"}, {"JBExpense", "typeno->jbexpensetype"},
        {"XTModule", "groupno->xtmodulegroup"}, {"XTSqlField", "datano->xtsqldata"}, {"XTOPRight", "userno->jbuser"},
        {"FZOAInfo", "receiveoperaterid->jbuser"},
    };
    for (const auto& [table, fk] : expected)
        EXPECT_TRUE(foreignKeys(account(), QString::fromLatin1(table)).contains(QString::fromLatin1(fk))) << table << " " << fk;

    // A delete of a used record is refused by the database; after its user is gone it succeeds.
    account().execute(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeName,ParentNo,AutoCode) Values('T1','类','0','T1')"));
    account().execute(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo) Values('G1','00001','钢板','T1')"));
    account().execute(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','001','原料仓')"));
    account().execute(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','S1',5)"));
    for (const char* sql : {"Delete JBGoods Where GoodsNo='G1'", "Delete JBStore Where StoreNo='S1'", "Delete JBGoodsType Where GoodsTypeNo='T1'"}) {
        try {
            account().execute(QString::fromLatin1(sql));
            ADD_FAILURE() << sql << " was not refused";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::ForeignKey) << sql;
        }
    }
    account().execute(QStringLiteral("Delete CKCurrStore Where GoodsNo='G1'"));
    account().execute(QStringLiteral("Delete JBGoods Where GoodsNo='G1'"));
    account().execute(QStringLiteral("Delete JBStore Where StoreNo='S1'"));
    account().execute(QStringLiteral("Delete JBGoodsType Where GoodsTypeNo='T1'"));
    EXPECT_TRUE(rowsOf(account(), QStringLiteral("Select GoodsNo From JBGoods Where GoodsNo='G1'")).isEmpty());
}

TEST_F(NewAccount, TableListCoversEveryTableAndOrdersThemByForeignKeys)
{
    std::map<QString, int> level;
    for (const QStringList& r : rowsOf(account(), QStringLiteral("Select TableName,TLevel From XTTables")))
        level[r[0].toLower()] = r[1].toInt();
    const std::set<QString> tables = userTables(account(), QStringLiteral("table"));
    for (const QString& t : tables)
        EXPECT_TRUE(level.count(t)) << qPrintable(t) << " is missing from XTTables";
    for (const auto& [t, l] : level) {
        EXPECT_TRUE(tables.count(t)) << qPrintable(t) << " is listed but does not exist";
        EXPECT_GE(l, -3);
        EXPECT_LE(l, 8);
        for (const QString& fk : foreignKeys(account(), t)) {
            const QString parent = fk.section(QStringLiteral("->"), 1);
            if (parent != t)
                EXPECT_LT(level[parent], l) << qPrintable(t) << " must stand above " << qPrintable(parent);
        }
    }
}

TEST_F(NewAccount, EveryTemplateHasOneKeyColumnAndItsConditionMark)
{
    const auto templates = rowsOf(account(), QStringLiteral("Select DataNo,DataType,DataSql From XTSqlData Where DataType<>'0'"));
    ASSERT_FALSE(templates.isEmpty());
    for (const QStringList& t : templates) {
        SCOPED_TRACE(t[0].toStdString());
        const auto counts = rowsOf(account(), QStringLiteral("Select Count(*),Sum(Case When KeyFlag=1 Then 1 Else 0 End) From XTSqlField Where DataNo=%1").arg(quoted(t[0])));
        EXPECT_GT(counts[0][0].toInt(), 0);
        EXPECT_EQ(counts[0][1].toInt(), 1);
        const int marks = int(t[2].count(QStringLiteral("%s")));
        // A document's template takes no condition, a report run with named parameters neither.
        EXPECT_EQ(marks, t[1] == QStringLiteral("单据") || t[1] == QStringLiteral("参数报表") ? 0 : 1) << t[1].toStdString();
        // Pickers append " where 1=1 " to a text holding a lower-case "where".
        EXPECT_FALSE(t[2].contains(QStringLiteral("where")));
        // The windows take the word after the first "from" as the table they edit;
        // a report, which edits nothing, may read a view or a derived table.
        const QString lower = t[2].toLower();
        const int from = int(lower.indexOf(QStringLiteral("from")));
        ASSERT_GE(from, 0);
        const QString table = lower.mid(from + 4).simplified().section(QLatin1Char(' '), 0, 0);
        const bool report = t[1] == QStringLiteral("报表") || t[1] == QStringLiteral("参数报表");
        EXPECT_TRUE(userTables(account(), QStringLiteral("table")).count(table)
                    || (report && (userTables(account(), QStringLiteral("view")).count(table) || table.startsWith(QLatin1Char('(')))))
            << table.toStdString();
    }
    for (const char* key : {"SQLUser", "SQLModule", "SQLSelectModule", "SQLXTFCondition", "SQLFZAffiche", "SQLFZMemory",
                            "SQLQryCKGoodsLack", "SQLQryCKGoodsAlarm", "SQLSupplier", "SQLSelectSupplier"})
        EXPECT_EQ(rowsOf(account(), QStringLiteral("Select DataNo From XTSqlData Where DataNo='%1'").arg(key)).size(), 1) << key;
    // Column rows carry no key of a template that does not exist.
    EXPECT_TRUE(rowsOf(account(), QStringLiteral("Select a.DataNo From XTSqlField a Left Join XTSqlData b On a.DataNo=b.DataNo Where b.DataNo Is Null")).isEmpty());
}

TEST_F(NewAccount, EveryTemplateRunsWithTheNeutralCondition)
{
    const auto templates = rowsOf(account(), QStringLiteral("Select DataNo,DataType,DataSql From XTSqlData Where DataType<>'0'"));
    for (const QStringList& t : templates) {
        QString sql = t[2];
        sql.replace(QStringLiteral("%s"), QStringLiteral(" 1=1 "));
        // A template that takes parameters (":BeginDate") runs with each of them Null.
        static const QRegularExpression marker(QStringLiteral("(?<![\\w:]):([A-Za-z_][A-Za-z0-9_]*)"));
        db::Parameters params;
        for (auto it = marker.globalMatch(sql); it.hasNext();)
            params.set(it.next().captured(1), db::Value());
        QStringList names;
        try {
            for (const QString& statement : dbbuild::templateTempTables(sql))
                account().execute(statement);
            if (const auto result = db::query(account(), sql, &params))
                for (const db::ColumnInfo& c : result->columns)
                    names << c.name;
        } catch (const db::Error& e) {
            ADD_FAILURE() << t[0].toStdString() << ": " << e.message().toStdString();
            continue;
        }
        // Every grid column is a field of the result.
        for (const QStringList& f : rowsOf(account(), QStringLiteral("Select SqFieldName From XTSqlField Where DataNo=%1").arg(quoted(t[0]))))
            EXPECT_TRUE(names.contains(f[0], Qt::CaseInsensitive)) << t[0].toStdString() << " lacks " << f[0].toStdString();
    }
}

TEST_F(NewAccount, ShipsTheSystemRows)
{
    // The administrator logs in with an empty password.
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select UserCode,SystemFlag From JBUser Where UserNAme='系统管理员' and Password=''")),
              (QList<QStringList>{{"system", "1"}}));
    // A new account carries the newest version of the upgrade file, so none is offered to it.
    auto upgradeFile = connectJet(builtFile(QStringLiteral("Upgrade.dat")), QStringLiteral("tabulanzeqi"));
    const double newest = rowsOf(*upgradeFile, QStringLiteral("Select Max(CurrVersion) From XTUpgrade"))[0][0].toDouble();
    EXPECT_GT(newest, 1.0);
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select Max(CurrVersion)As CurrVersion From XTUpgrade"))[0][0].toDouble(), newest);
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select RightTypeNo From XTSysRight Where SysFlag=1")), (QList<QStringList>{{"001"}}));
    // Every module names a group that exists, and each form has exactly one main row.
    EXPECT_TRUE(rowsOf(account(), QStringLiteral("Select ModuleId From XTModule a Left Join XTModuleGroup b On a.GroupNo=b.GroupNo Where b.GroupNo Is Null")).isEmpty());
    EXPECT_TRUE(rowsOf(account(), QStringLiteral("Select ModuleNo From XTModule Group By ModuleNo Having Sum(Case When IsMain=1 Then 1 Else 0 End)<>1")).isEmpty());
    for (const char* menu : {"NXTUser", "NJBGoods", "NCKBuyOrder", "NFZAffic", "NXTLog", "N220"})
        EXPECT_EQ(rowsOf(account(), QStringLiteral("Select ModuleNo From XTModule Where MenuName='%1'").arg(menu)).size(), 1) << menu;
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select ModuleNo From XTModule Where ModuleNo='CostPriceView'")).size(), 1);
    // Numbering rows of the documents whose tables the account holds.
    for (const char* bill : {"CKJHCheck", "CKInitStore", "SCOrder", "BOM"})
        EXPECT_EQ(rowsOf(account(), QStringLiteral("Select OrderNo,BillLine From JBBill Where BillName='%1'").arg(bill)),
                  (QList<QStringList>{{"0", "0"}})) << bill;
    // The one-row settings tables read as "nothing set".
    const auto production = rowsOf(account(), QStringLiteral("Select * from SCMrpSys"));
    ASSERT_EQ(production.size(), 1);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(production[0][i], QStringLiteral("0"));
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select Count(*) From JBHRSysSet"))[0][0], QStringLiteral("1"));
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select Count(*) From CBSysSet"))[0][0], QStringLiteral("1"));
    // A new account has no organisation mark yet: the login gives it one.
    EXPECT_TRUE(rowsOf(account(), QStringLiteral("Select OrganCode From JBOrgan")).isEmpty());
}

TEST_F(NewAccount, TheDemonstrationAndTheUpgradeFilesHoldTheSameAdvancedQueryFields)
{
    // The reports' fields are made with the account, from their templates,
    // before the demonstration rows: the demonstration template holds the
    // same, and so does the upgrade file that brings them to older accounts.
    const QString sql = QStringLiteral(
        "Select FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag From XTFCondition Order By FilterID");
    const QList<QStringList> fields = rowsOf(account(), sql);
    EXPECT_EQ(rowsOf(account(), QStringLiteral("Select FieldsName,DataType,TypeValue From XTFCondition "
                                               "Where ModuleNo='frmQryXSOrderTatol' And CFieldName='客户编号'")),
              (QList<QStringList>{{"a.ClientCode", "1", "1"}}))
        << "a summary's field: the header's value on its lines";
    auto msdb = connect(folder_->file(QStringLiteral("Server")), QStringLiteral("MSDB"));
    msdb->execute(QStringLiteral("Restore Database KvFields From Disk=%1 with File=1,Recovery,Replace")
                      .arg(quoted(folder_->file(QStringLiteral("Data/yszt.dat")))));
    auto demo = connect(folder_->file(QStringLiteral("Server")), QStringLiteral("KvFields"));
    EXPECT_EQ(rowsOf(*demo, sql), fields);
    auto upgrade = connectJet(builtFile(QStringLiteral("Upgrade.dat")), QStringLiteral("tabulanzeqi"));
    EXPECT_EQ(rowsOf(*upgrade, sql), fields);
}

TEST(DemoAccount, EmptiesLevelByLevelAndTakesTheDefaultsBack)
{
    // The demo template holds records that refer to each other; emptying the
    // listed tables from level 8 down to -3, as the system rebuild does, must
    // never hit a foreign key, and the defaults it writes back must fit.
    ProgramFolder folder;
    const QString server = folder.file(QStringLiteral("Server"));
    auto msdb = connect(server, QStringLiteral("MSDB"));
    msdb->execute(QStringLiteral("Restore Database KvDemo From Disk=%1 with File=1,Recovery,Replace")
                      .arg(quoted(folder.file(QStringLiteral("Data/yszt.dat")))));
    auto demo = connect(server, QStringLiteral("KvDemo"));
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select SupplierName From JBSupplier a Where  1=1 ")).size(), 2);
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select OrganCode From JBOrgan")), (QList<QStringList>{{"1111"}}));

    demo->beginTrans();
    for (int level = 8; level >= -3; --level)
        for (const QStringList& t : rowsOf(*demo, QStringLiteral("Select TableName From XTTables Where TLevel=%1 And IsNull(SysDefault,0)=0").arg(level)))
            EXPECT_NO_THROW(demo->execute(QStringLiteral("Delete From %1").arg(t[0]))) << t[0].toStdString();
    for (const char* sql : {
             "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,TypeNo,SysFlag) Values('001','001','现金 ','21120015',1) ",
             "Insert Into JBExpenseType(TypeNo,TypeCode,TypeName, ParentNo,AutoCode) Values('10001','001','收入类 ','0','10001') ",
             "Insert Into JBOrgan(OrganNO,OrganCode,OrganName )Values('001','1111','Korva')",
             "Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('001','system','系统管理员',1) "})
        EXPECT_NO_THROW(demo->execute(QString::fromUtf8(sql))) << sql;
    demo->commitTrans();
    // The administrator put back without a password logs in with an empty one.
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select UserNo From JBUser Where UserNAme='系统管理员' and Password=''")).size(), 1);
    // System tables were left alone.
    EXPECT_GT(rowsOf(*demo, QStringLiteral("Select Count(*) From XTSqlData"))[0][0].toInt(), 0);
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select Count(*) From JBSupplier"))[0][0].toInt(), 0);
}

TEST(DemoAccount, ListsEveryDocumentAndEveryRecordKindThatCarriesTheMark)
{
    // The all-documents view and the mark-in-use view are made from the
    // manifests: each document table gives its type and window, each record
    // kind with the mark in its keys gives a row.
    ProgramFolder folder;
    const QString server = folder.file(QStringLiteral("Server"));
    auto msdb = connect(server, QStringLiteral("MSDB"));
    msdb->execute(QStringLiteral("Restore Database KvDemo From Disk=%1 with File=1,Recovery,Replace")
                      .arg(quoted(folder.file(QStringLiteral("Data/yszt.dat")))));
    auto demo = connect(server, QStringLiteral("KvDemo"));
    // The demo records carry the demo company's mark 1111; no document yet.
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select TableName From V_CheckUsedFlag Order By TableName")),
              (QList<QStringList>{{"JBClient"}, {"JBClientType"}, {"JBDepartMent"}, {"JBEmployee"}, {"JBGoods"},
                                  {"JBGoodsType"}, {"JBProcess"}, {"JBStore"}, {"JBSupplier"}, {"JBSupplierType"},
                                  {"JBWCenter"}}));

    const struct {
        const char* table;
        int inOutType;   // 0: the table has no InOutTypeNo
        const char* orderType;
        const char* moduleName;
    } documents[] = {
        {"CKJHCheck", 1, "采购收货入库单", "采购入库单"},   {"CKJHCheck", 2, "采购退货出库单", "采购入库单"},
        {"CKXSCheck", 1, "销售发货出库单", "销售出库单"},   {"CKXSCheck", 2, "销售退货入库单", "销售出库单"},
        {"JHExpense", 0, "采购费用单", "采购费用单"},       {"JHPay", 0, "采购付款单", "采购付款单"},
        {"XSExpense", 0, "销售费用单", "销售费用单"},       {"XSReceive", 0, "销售收款单", "销售收款单"},
        {"CKInitStore", 0, "期初库存录入单", "期初库存商品录入"}, {"SCOrder", 0, "生产订单", "生产订单"},
        {"WWInStoreOrder", 0, "委外入库单", "委外入库单"},  {"JBBOM", 0, "物料清单", "物料清单"},
    };
    QList<QStringList> expected;
    int n = 0;
    for (const auto& d : documents) {
        const QString orderNo = QStringLiteral("9999%1").arg(++n, 4, 10, QLatin1Char('0'));
        const QString table = QString::fromLatin1(d.table);
        QString columns = QStringLiteral("OrderNo,OrderDate,CheckFlag"), values = QStringLiteral("'%1','2024-03-15',0").arg(orderNo);
        if (d.inOutType) {
            columns += QStringLiteral(",InOutTypeNo");
            values += QStringLiteral(",%1").arg(d.inOutType);
        }
        if (table == QLatin1String("JBBOM")) {
            columns += QStringLiteral(",GoodsNo");
            values += QStringLiteral(",'1111000003'");
        }
        demo->execute(QStringLiteral("Insert Into %1(%2) Values(%3)").arg(table, columns, values));
        expected << QStringList{orderNo, QString::fromUtf8(d.orderType), QString::fromUtf8(d.moduleName)};
    }
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select OrderNo,OrderType,ModuleName From V_JXCAllOrder Order By OrderNo")), expected);
    // A document numbered with the mark marks the documents as used.
    EXPECT_TRUE(rowsOf(*demo, QStringLiteral("Select 1 From V_CheckUsedFlag Where TableName='V_JXCAllOrder'")).isEmpty());
    demo->execute(QStringLiteral("Update JHPay Set OrderNo='1111-0001'"));
    EXPECT_EQ(rowsOf(*demo, QStringLiteral("Select 1 From V_CheckUsedFlag Where TableName='V_JXCAllOrder'")).size(), 1);
}

TEST(DataFiles, JetFilesHoldTheirTablesBehindThePassword)
{
    auto upgrade = connectJet(builtFile(QStringLiteral("Upgrade.dat")), QStringLiteral("tabulanzeqi"));
    for (const char* table : {"XTUpgrade", "XTFCondition", "XTModuleGroup", "XTSysRight", "XTGroupRight", "XTModule",
                              "XTSqlData", "XTSqlField", "XTTables", "XTReport", "JBBill", "XTSetField"})
        EXPECT_NO_THROW(upgrade->execute(QStringLiteral("select * from %1  Where 1=1").arg(table))) << table;
    // Every version, each with its outline of the tables kept beside the build.
    const QList<QStringList> versions = rowsOf(*upgrade, QStringLiteral("Select CurrVersion From XTUpgrade Where CurrVersion > 0 Order By CurrVersion"));
    EXPECT_GE(versions.size(), 2);
    for (const QStringList& version : versions)
        EXPECT_FALSE(dbbuild::readSchemaOutline(QStringLiteral(KORVEX_SOURCE_DIR), QString::number(version[0].toDouble(), 'f', 2)).isEmpty())
            << version[0].toStdString();
    EXPECT_GT(rowsOf(*upgrade, QStringLiteral("Select Count(*) From XTSqlField"))[0][0].toInt(), 0);
    EXPECT_GT(rowsOf(*upgrade, QStringLiteral("Select Count(*) From XTModule"))[0][0].toInt(), 300);

    auto lookups = connectJet(builtFile(QStringLiteral("Data/Korv.MDB")), QStringLiteral("tabulanzeqi"));
    for (const char* table : {"JBClientLevel", "KHBChanceLevel", "KHBClientKind", "KHBCreditLevel", "KHBIndustry",
                              "KHBInterviewType", "KHBSourece", "KHBStatus", "KHContactKind", "KHContactMeans"})
        EXPECT_GT(rowsOf(*lookups, QStringLiteral("Select Count(*) From %1").arg(table))[0][0].toInt(), 0) << table;

    for (const char* file : {"Upgrade.dat", "Data/Korv.MDB"})
        EXPECT_THROW(connectJet(builtFile(QString::fromLatin1(file)), QStringLiteral("wrong")), db::Error) << file;
}

TEST(DataFiles, AccountRegistryScriptGivesRowsWithNoOptionsSet)
{
    ProgramFolder folder;
    auto msdb = connect(folder.file(QStringLiteral("Server")), QStringLiteral("MSDB"));
    QFile script(folder.file(QStringLiteral("account.mis")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    QString batch;
    for (const QString& line : QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().toUpper() == QLatin1String("GO")) {
            msdb->execute(batch, nullptr, nullptr, false);
            batch.clear();
        } else {
            batch += line + QStringLiteral("\r\n");
        }
    }
    db::Parameters p;
    p.set(QStringLiteral("AccountNo"), 1);
    p.set(QStringLiteral("AccountName"), QStringLiteral("测试(默认帐套)"));
    p.set(QStringLiteral("DBName"), QStringLiteral("KvDe19"));
    p.set(QStringLiteral("SqlPath"), QStringLiteral("/data/"));
    p.set(QStringLiteral("VersionFlag"), 19);
    p.set(QStringLiteral("PosFlag"), 0);
    msdb->execute(QStringLiteral("insert Into Msdb.dbo.AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag) "
                                 "values(:AccountNo,:AccountName,:DBName,:SqlPath,:VersionFlag,:PosFlag)"),
                  &p);
    const auto options = rowsOf(*msdb, QStringLiteral(
        "Select IsNull(HideFlag,0),IsNull(OrgDptNo,''),StorageCountType,GetBillType,OrderNoLength,MinusStorage,UnderCostSale,"
        "PrintPrivew,USeOA,DayAlarm,BirthAlarm,AlarmBeforeDay,SGetPriceType,BuyPriceType,CPriceX,CPriceY From MSDB.dbo.AccountInfo"));
    ASSERT_EQ(options.size(), 1);
    for (int i = 0; i < options[0].size(); ++i)
        EXPECT_TRUE(options[0][i] == QLatin1String("") || options[0][i].toDouble() == 0) << i << " " << options[0][i].toStdString();
    // Account and database names are unique in the registry.
    p.set(QStringLiteral("AccountNo"), 2);
    EXPECT_THROW(msdb->execute(QStringLiteral("insert Into Msdb.dbo.AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag) "
                                              "values(:AccountNo,:AccountName,:DBName,:SqlPath,:VersionFlag,:PosFlag)"),
                               &p),
                 db::Error);
}

class BuildStep : public ::testing::Test {
protected:
    // Runs the build step on a db/ folder; returns the exit code, stderr in `errors`.
    int build(const QString& source, const QString& output, QString* errors = nullptr)
    {
        QProcess tool;
        tool.start(dbbuildTool(), {QStringLiteral("--source"), source, QStringLiteral("--output"), output});
        if (!tool.waitForFinished(300000))
            return -1;
        if (errors)
            *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    }
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString sourceFolder() { return QStringLiteral(KORVEX_SOURCE_DIR); }
    // A copy of the text the build reads (src/ and db/) in `to`.
    static void copySource(const QString& to);
};

TEST_F(BuildStep, SameTextGivesTheSameFiles)
{
    QTemporaryDir first, second;
    ASSERT_EQ(build(sourceFolder(), first.path()), 0);
    ASSERT_EQ(build(sourceFolder(), second.path()), 0);
    for (const char* name : {"Data/Korv.dat", "Data/yszt.dat", "Data/Korv.MDB", "Data/sysgoods.mdb", "Upgrade.dat", "account.mis"}) {
        const QByteArray a = bytes(first.filePath(QString::fromLatin1(name)));
        EXPECT_FALSE(a.isEmpty()) << name;
        EXPECT_TRUE(a == bytes(second.filePath(QString::fromLatin1(name)))) << name << " differs between two builds";
        EXPECT_TRUE(a == bytes(builtFile(QString::fromLatin1(name)))) << name << " differs from the built program folder";
    }
}

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            copyTree(info.filePath(), to + QLatin1Char('/') + info.fileName());
        else
            QFile::copy(info.filePath(), to + QLatin1Char('/') + info.fileName());
    }
}

void replaceInFile(const QString& file, const QString& from, const QString& to)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    ASSERT_TRUE(text.contains(from)) << from.toStdString();
    text.replace(from, to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

int lineOf(const QString& file, const QString& text)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return i + 1;
    return 0;
}

void BuildStep::copySource(const QString& to)
{
    for (const char* folder : {"src", "db"})
        copyTree(sourceFolder() + QLatin1Char('/') + QLatin1String(folder), to + QLatin1Char('/') + QLatin1String(folder));
}

TEST_F(BuildStep, FaultsInTheTextNameFileAndLine)
{
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* lineText;   // the line the message must name
    };
    const std::vector<Case> cases = {
        // DDL the server refuses.
        {"src/shell/office/tables.sql", "    AfficheMan varchar(30) Null,", "    AfficheMan varchar(30) Nul Nul,", "Create Table FZAffiche ("},
        // A row with more values than the table section has columns.
        {"src/admin/system/system.rows", "| 002 | bAdd | 新增 | 0", "| 002 | bAdd | 新增 | 0 | 9", "| 002 | bAdd | 新增 | 0 | 9"},
        // Text that is no number for a numeric column.
        {"src/admin/system/system.rows", "CurrVersion: 1\n", "CurrVersion: abc\n", "== XTUpgrade"},
        // A template with a second condition mark.
        {"src/shell/office/templates.rows", "    From FZMemory\n    Where %s", "    From FZMemory\n    Where %s And %s", "    Where %s And %s"},
        // A template that does not run.
        {"src/reports/stockreports/templates.rows", "a.MaxStorage,\n           Sum(IsNull(b.Quantity,0)) As NowQuantity", "a.MaxStorage,\n           Sum(IsNull(b.Quantitty,0)) As NowQuantity", ""},
        // A module that depends on one no manifest names.
        {"src/production/orders/module.txt", "depends: basedata", "depends: basedata nosuch", "depends: basedata nosuch"},
        // Modules that depend on each other (basedata -> stock -> goods -> basedata).
        {"src/masterdata/basedata/module.txt", "depends: system", "depends: system stock", "depends: system stock"},
        // A document line naming a table of another module, or a window no XTModule row has.
        {"src/production/orders/module.txt", "documents: SCOrder 生产订单", "documents: JBBOM 生产订单", "documents: JBBOM"},
        {"src/production/orders/module.txt", "documents: SCOrder 生产订单", "documents: SCOrder 生产订单单", "documents: SCOrder"},
        // A stock line naming a table of another module, or a column its lines lack.
        {"src/production/materials/stock.table", "| `SCTakeMaterial` | `SCTakeMaterialDetail`", "| `CKMove` | `SCTakeMaterialDetail`",
         "| `CKMove` | `SCTakeMaterialDetail`"},
        {"src/warehouse/stocktake/stock.table", "`CKWholeCheckDetail` | `StoreNo` | none", "`CKWholeCheckDetail` | `StoreNo` | `LotNo`",
         "`CKWholeCheckDetail` | `StoreNo` | `LotNo`"},
        // A mark on a column the table does not have.
        {"src/masterdata/goods/module.txt", "marks: JBGoods.GoodsNo", "marks: JBGoods.GoodNo", "marks: JBGoods"},
        // A table-list row of a table no module creates.
        {"src/production/bom/tables.rows", "| JBBOMProcess |", "| JBBOMProcesss |", "| JBBOMProcesss |"},
        // A finder whose master template no module has, and a finder name set up twice with another template.
        {"src/trade/purchase/PurchaseFinders.cpp", ".dataNo = \"SQLSelectBOrder\",", ".dataNo = \"SQLSelectBOrdr\",",
         ".name = \"frmSelectBOrder\""},
        {"src/trade/sales/SalesFinders.cpp", ".name = \"frmSelectSOrder\"", ".name = \"frmSelectBOrder\"", ""},
        // A version's step without the guard that lets it run on an account
        // that holds it already: a column added, a type changed.
        {"src/admin/system/system.rows",
         "If Not Exists (Select * From SysColumns Where id=Object_Id('CKLose') And name='StockMoved') Alter Table CKLose Add",
         "Alter Table CKLose Add", "    Alter Table CKLose Add StockMoved varchar(26) Null"},
        {"src/admin/system/system.rows",
         "    If Exists(Select * From SysColumns Where id=Object_Id('JBPBSet') And name='LaterAmerce' And Not (xtype=108 And prec=18 And scale=2))\n",
         "", "Alter Table JBPBSet Alter Column LaterAmerce"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir copy, out;
        copySource(copy.path());
        const QString file = copy.filePath(QString::fromLatin1(c.file));
        replaceInFile(file, QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        QString errors;
        EXPECT_EQ(build(copy.path(), out.path(), &errors), 1);
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.file))) << errors.toStdString();
        if (*c.lineText) {
            const int line = lineOf(file, QString::fromUtf8(c.lineText));
            EXPECT_TRUE(errors.contains(QStringLiteral(":%1:").arg(line))) << errors.toStdString() << " expected line " << line;
        }
        // A failed build leaves no files behind.
        EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Data/Korv.dat"))));
    }
}

// The outline of a version is written once: a change of the tables or of a
// view (a stock table's row changes the stock in/out view) needs the next
// version, whose outline the build then writes. An outline of the columns
// alone, as outlines were once written, is completed.
TEST_F(BuildStep, AVersionsOutlineIsNeverWrittenOverWithOtherTablesOrViews)
{
    QTemporaryDir copy, out;
    copySource(copy.path());
    const QString rows = copy.filePath(QStringLiteral("src/admin/system/system.rows"));
    const auto writeSchema = [&](QString* errors) {
        QProcess tool;
        tool.start(dbbuildTool(), {QStringLiteral("--source"), copy.path(), QStringLiteral("--output"), out.path(),
                                   QStringLiteral("--write-schema")});
        tool.waitForFinished(300000);
        *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    // The newest version's row is named, its outline being the one changed.
    QString newest;
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("CurrVersion: ")))
                newest = line.mid(13).trimmed();
    }
    QString errors;
    {
        QFile file(copy.filePath(QStringLiteral("db/schema/%1.txt").arg(newest)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dbbuild::columnsOf(dbbuild::readSchemaOutline(sourceFolder(), newest)).join(QLatin1Char('\n')).toUtf8());
    }
    ASSERT_EQ(writeSchema(&errors), 0) << errors.toStdString();
    EXPECT_EQ(dbbuild::readSchemaOutline(copy.path(), newest), dbbuild::readSchemaOutline(sourceFolder(), newest))
        << "an outline of the columns alone is completed";

    replaceInFile(copy.filePath(QStringLiteral("src/warehouse/stock/stock.table")), QStringLiteral("\"进货收货\""),
                  QStringLiteral("\"进货收到\""));
    EXPECT_EQ(writeSchema(&errors), 1) << "a changed view";
    EXPECT_TRUE(errors.contains(QStringLiteral("system.rows:%1:").arg(lineOf(rows, QStringLiteral("CurrVersion: ") + newest) - 2)))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("version ") + newest)) << errors.toStdString();

    replaceInFile(copy.filePath(QStringLiteral("src/warehouse/stock/stock.table")), QStringLiteral("\"进货收到\""),
                  QStringLiteral("\"进货收货\""));
    // A template's column caption: a system row the upgrade replaces.
    replaceInFile(copy.filePath(QStringLiteral("src/shell/office/templates.rows")), QStringLiteral("| 公告主题 |"),
                  QStringLiteral("| 公告标题 |"));
    EXPECT_EQ(writeSchema(&errors), 1) << "a changed template";
    EXPECT_TRUE(errors.contains(QStringLiteral("system rows"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("XTSqlField rows"))) << errors.toStdString();
    replaceInFile(copy.filePath(QStringLiteral("src/warehouse/stock/stock.table")), QStringLiteral("\"进货收货\""),
                  QStringLiteral("\"进货收到\""));

    replaceInFile(copy.filePath(QStringLiteral("src/shell/office/tables.sql")), QStringLiteral("    AfficheMan varchar(30) Null,"),
                  QStringLiteral("    AfficheMan varchar(40) Null,"));

    QFile file(rows);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n== XTUpgrade\nUpgradeID: 99\nCurrVersion: 1.99\nTableSQL:\n"
               "    If Exists(Select * From SysColumns Where id=Object_Id('FZAffiche') And name='AfficheMan')\n"
               "      Alter Table FZAffiche Alter Column AfficheMan varchar(40) Null\n");
    file.close();
    ASSERT_EQ(writeSchema(&errors), 0) << errors.toStdString();
    const QStringList outline = dbbuild::readSchemaOutline(copy.path(), QStringLiteral("1.99"));
    EXPECT_TRUE(outline.contains(QStringLiteral("FZAffiche AfficheMan varchar(40) null")));
    EXPECT_TRUE(std::any_of(outline.begin(), outline.end(), [](const QString& entry) {
        return entry.startsWith(QStringLiteral("V_CKInOutLine view\n")) && entry.contains(QStringLiteral("进货收到"));
    }));
    EXPECT_EQ(dbbuild::readSchemaOutline(copy.path(), newest), dbbuild::readSchemaOutline(sourceFolder(), newest));
}

// The template report module copied in as a module of the program: the build
// checks every row of its table of reports.
TEST_F(BuildStep, ReportRowsAreCheckedAgainstTemplatesWindowsAndWords)
{
    const QString table = QStringLiteral("src/reports/fixturereport/reports.table");
    struct Case {
        const char* from;
        const char* to;
        const char* lineText;   // the row the message must name
        const char* fault;      // the report and what is wrong with it
    };
    const std::vector<Case> cases = {
        // Sound rows; the detail drills into a catalogued window that is not built.
        {"document by type `OrderType` | `OrderNo`, `Quantity`", "document `TfrmCKJHOrder` | `OrderNo`, `Quantity`", "", ""},
        {"\"SQLQryFxSaleDetail\"", "\"SQLQryFxSaleDetial\"", "\"SQLQryFxSaleDetial\"",
         "TfrmFxQrySaleDetail: no template SQLQryFxSaleDetial"},
        {"detail report `TfrmFxQrySaleDetail`", "detail report `TfrmFxQrySaleDetial`", "`TfrmFxQrySaleDetial`",
         "TfrmFxQrySaleTotal: drill target TfrmFxQrySaleDetial is neither a report nor a catalogued window"},
        {"document by type `OrderType` | `OrderNo`, `Quantity`", "document `TfrmNoSuchOrder` | `OrderNo`, `Quantity`",
         "`TfrmNoSuchOrder`",
         "TfrmFxQrySaleDetail: drill target TfrmNoSuchOrder"},
        {"| `OrderNo`, `Quantity`, `Amount` |", "| `OrderNo`, `Quantity`, `Price` |", "`Price`",
         "TfrmFxQrySaleDetail: footer column Price is no column of template SQLQryFxSaleDetail"},
        {"by `GoodsNo`", "by `GoodNo`", "by `GoodNo`", "TfrmFxQrySaleTotal: drill key GoodNo is no column"},
        {"chart: GoodsName Amount", "chart: GoodsName Sum", "样板销售图表", "TfrmFxQrySaleChart: chart value column Sum"},
        {"fills: a.GoodsName from GoodsName", "fills: a.GoodsName from Goods", "样板客户销售表",
         "TfrmFxQrySaleByClient: filled column Goods is no column"},
        {"fills: a.GoodsName from GoodsName", "fills: a.GoodsCode from GoodsName", "样板客户销售表",
         "TfrmFxQrySaleByClient: the detail report TfrmFxQrySaleDetail has no panel edit on a.GoodsCode"},
        {"type form: TfrmCKJHOrder", "type form: TfrmCKJHOrdr", "样板单据类型表",
         "TfrmFxQrySaleByType: drill target TfrmCKJHOrdr"},
        {"or TfrmCKAllCheck by", "or TfrmCKAlCheck by", "样板单据类型表", "TfrmFxQrySaleByType: drill target TfrmCKAlCheck"},
        {"key text: \" And a.GoodsNo='\", ", "key text: ", "key text: ",
         "TfrmFxQrySaleByClient: a key text is given for each key column"},
        {"\"客户\" contains [client]", "\"客户\" 23 [client]", "样板销售汇总表",
         "TfrmFxQrySaleTotal: operator '23' is not a named operator"},
        {"\"客户\" contains [client]", "\"客户\" contains [2]", "样板销售汇总表",
         "TfrmFxQrySaleTotal: picker '2' is not a named picker"},
        {"\"日期\" from/to", "\"日期\" 31", "样板销售汇总表", "TfrmFxQrySaleTotal: operator '31' is not a named operator"},
        {":MinQty number a.Quantity", ":MinQty number a.Qty", "\"样板销售账\"",
         "TfrmFxQrySaleLedger: parameter :MinQty: the panel has no control on a.Qty"},
        {"hidden: 时间段, 刷新, 导出, 查询条件", "hidden: 时间段, 刷新, 导出, 说明", "hidden: 时间段",
         "TfrmFxQrySaleToDate: '说明' is nothing a report hides"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QTemporaryDir copy, out;
        copySource(copy.path());
        copyTree(sourceFolder() + QStringLiteral("/src/framework/reports/tests/fixturereport"),
                 copy.filePath(QStringLiteral("src/reports/fixturereport")));
        QDir(copy.filePath(QStringLiteral("src/reports/fixturereport/tests"))).removeRecursively();
        const QString file = copy.filePath(table);
        replaceInFile(file, QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        QString errors;
        const int code = build(copy.path(), out.path(), &errors);
        if (!*c.fault) {
            EXPECT_EQ(code, 0) << errors.toStdString();
            continue;
        }
        EXPECT_EQ(code, 1);
        const int line = lineOf(file, QString::fromUtf8(c.lineText));
        EXPECT_TRUE(errors.contains(QStringLiteral("%1:%2: ").arg(table).arg(line))) << errors.toStdString() << " expected line " << line;
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.fault))) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Data/Korv.dat"))));
    }
}

} // namespace
