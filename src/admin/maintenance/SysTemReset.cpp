/*
 * Wipes an account by walking its own table list, then refills it from what was kept or from a new
 * account's defaults. The button's handler checks the operator, asks, opens the transaction and
 * calls the rebuild; every later step works on that same connection, so an exception from any of
 * them reaches the handler and undoes them all. The order matters: deleting comes first, then
 * balances or defaults, then the operator row. The organisation mark lives in memory outside the
 * transaction, so the handler saves and restores it itself.
 */
#include "admin/maintenance/SysTemReset.h"

#include "admin/maintenance/ProgramControl.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/AccountCopy.h"
#include "common/RecordKeys.h"
#include "common/Rights.h"
#include "common/ServerAdmin.h"
#include "framework/posting/OpeningStockReset.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

namespace {

// Each name serves as both source and target in CopyDefaultLookups, so a table added here must
// exist under the same name in the lookup file and in the account.
const QStringList DefaultLookupTables = {
    QStringLiteral("JBClientLevel"), QStringLiteral("KHBChanceLevel"), QStringLiteral("KHBClientKind"),
    QStringLiteral("KHBCreditLevel"), QStringLiteral("KHBIndustry"), QStringLiteral("KHBInterviewType"),
    QStringLiteral("KHBSourece"), QStringLiteral("KHBStatus"), QStringLiteral("KHContactKind"),
    QStringLiteral("KHContactMeans")};

} // namespace

TfrmSysTemReset::TfrmSysTemReset(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmSysTemReset"), parent)
{
    setWindowTitle(QStringLiteral("系统重建"));
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    for (const char* note : {"注意：", "（1）系统重建将删除整个帐套的数据", "（2）系统重建前，请务必先备份数据",
                             "（3）在系统重建期确保无人使用该帐套", "（4）保留期初信息包括期初应收、应付、期"})
        notes->addWidget(new QLabel(QString::fromUtf8(note), this));
    // The fourth note goes on under its text.
    auto* continued = new QLabel(QStringLiteral("初库存录入信息"), this);
    // The indent is as wide as the fourth note's number in the label's own font, so the continued
    // line starts under the text and not under the bracket.
    continued->setIndent(continued->fontMetrics().horizontalAdvance(QStringLiteral("（4）")));
    notes->addWidget(continued);
    layout->addLayout(notes);
    auto* group = new QGroupBox(QStringLiteral("可选保留信息"), this);
    auto* options = new QHBoxLayout(group);
    chkKeepBase = new QCheckBox(QStringLiteral("保留基本资料"), group);
    chkKeepBase->setObjectName(QStringLiteral("chkKeepBase"));
    chkKeepFirst = new QCheckBox(QStringLiteral("保留期初信息"), group);
    chkKeepFirst->setObjectName(QStringLiteral("chkKeepFirst"));
    // Starts disabled because the opening figures sit in columns of the base tables, such as
    // JBClient.PreAmount, and cannot outlive them.
    chkKeepFirst->setEnabled(false);
    chkKeepUser = new QCheckBox(QStringLiteral("保留操作员资料"), group);
    chkKeepUser->setObjectName(QStringLiteral("chkKeepUser"));
    options->addWidget(chkKeepBase);
    options->addWidget(chkKeepFirst);
    options->addWidget(chkKeepUser);
    layout->addWidget(group);
    layout->addStretch();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);
    btnStart = makeButton("btnStart", "开始重建");
    btnCancel = makeButton("btnCancel", "取消");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(chkKeepBase, &QCheckBox::clicked, this, &TfrmSysTemReset::keepOptionClick);
    connect(chkKeepUser, &QCheckBox::clicked, this, &TfrmSysTemReset::keepOptionClick);
    connect(btnStart, &QPushButton::clicked, this, &TfrmSysTemReset::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmSysTemReset::keepOptionClick()
{
    // Ticking the base data also ticks the opening data, which can then be unticked; without the
    // base data it is cleared and locked.
    chkKeepFirst->setEnabled(chkKeepBase->isChecked());
    chkKeepFirst->setChecked(chkKeepBase->isChecked());
}

void TfrmSysTemReset::advance(int step)
{
    // QProgressBar ignores a value above its maximum, so the sum is capped. At 10 a level, levels
    // 8 down to -1 fill the bar, and later calls leave it at 100.
    ProgressBar1->setValue(std::min(100, ProgressBar1->value() + step));
    // The rebuild holds the event loop, so an ordinary update would not show until it had
    // finished; repaint draws at once.
    ProgressBar1->repaint();
}

void TfrmSysTemReset::btnStartClick()
{
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("只有系统管理员才拥有此功能！"));
        return;
    }
    // Any answer but Yes leaves before the transaction opens, so there is nothing to undo.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?")) != ui::Answer::Yes)
        return;
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Rollback restores tables, not memory: ReloadDefaults clears this global, and a later failure
    // would otherwise leave it out of step with the restored account.
    const QString savedMark = common::OrganisationMark;
    db::Connection& connection = this->connection();
    connection.beginTrans();
    try {
        RebuildSystem();
        // Committing inside the try sends a failed commit down the same path as a failed rebuild.
        connection.commitTrans();
    } catch (const std::exception& error) {
        // The failure may already have ended the transaction, and a rollback without one is
        // skipped so that the message below still appears.
        if (connection.inTransaction())
            connection.rollbackTrans();
        common::OrganisationMark = savedMark;
        ui::ask(QString(), QStringLiteral("系统重建失败！原因：") + db::messageOf(error), ui::MessageIcon::Error,
                ui::MessageButtons::Ok, ui::Answer::Ok);
        ProgressBar1->setVisible(false);
        return;
    }
    common::ShowInfo(QStringLiteral("系统重建完毕!"));
    ProgressBar1->setVisible(false);
    // Operators may be gone: everyone logs in again.
    Close();
    // Reached only after a successful commit. With no hook set, the exit call merely asks the
    // event loop to stop and returns here first.
    EndProgram();
}

void TfrmSysTemReset::RebuildSystem()
{
    // Both options are read once, so the table pass and the refilling below go by the same choice.
    const bool keepBase = chkKeepBase->isChecked();
    const bool keepUser = chkKeepUser->isChecked();
    // Twelve passes, one for each level. A table whose TLevel is Null or outside 8 to -3 matches
    // none of them and keeps its rows.
    for (int level = 8; level >= -3; --level) {
        advance(10);
        db::Parameters params;
        params.set(QStringLiteral("TLevel"), level);
        QStringList tables;
        // The names are collected first and deleted from afterwards, so no delete runs while this
        // query's rows are still being read.
        db::forEachRow(connection(),
                       QStringLiteral("Select TableName,TType From XTTables Where TLevel=:TLevel And IsNull(SysDefault,0)=0"),
                       [&](const db::Row& row) {
                           const QString table = row.toString(0);
                           // JBUser follows its own option even when it is listed as base data.
                           // With base data kept and operators not, a JBUser row of TType 1 passes
                           // both tests below and is emptied. The comparison ignores case because
                           // the name comes from data.
                           const bool isUser = table.compare(QLatin1String("JBUser"), Qt::CaseInsensitive) == 0;
                           if (keepBase && row.toInt(1) == 1 && !isUser)
                               return;
                           if (keepUser && isUser)
                               return;
                           tables << table;
                       },
                       &params);
        // The names are the account's own table list.
        for (const QString& table : tables)
            connection().execute(QStringLiteral("Delete From %1").arg(table));
    }
    advance(10);
    if (keepBase) {
        // Must run before KeepOpeningValues, which fills some of the same columns. A client with
        // PreAmount 500 and NeedRecive 800 goes to 0 here and then to 500; the other way round it
        // would end at 0.
        ResetBalances();
        KeepOpeningValues(chkKeepFirst->isChecked());
    } else {
        ReloadDefaults();
    }
    // Comes after the table pass, which would otherwise delete the new row again.
    if (!keepUser)
        InsertDefaultUser();
    ProgressBar1->setValue(100);
}

// Zeroes the running figures on every row of the kept base tables. PreAmount and BeginAmount are
// left alone because KeepOpeningValues still has to read them.
void TfrmSysTemReset::ResetBalances()
{
    connection().execute(QStringLiteral("Update JBClient   Set AdvanceAmount=0,NeedRecive=0,SaleAmount=0,SplusAmount=0,SaleCount=0 "));
    connection().execute(QStringLiteral("Update JBSupplier   Set AdvanceAmount=0,NeedPay=0,BuyAmount=0,SplusAmount=0,BuyCount=0 "));
    connection().execute(QStringLiteral("Update JBBill   Set BillDate=Null,BillLine=Null,BillCount=Null,OrderNo=Null"));
    connection().execute(QStringLiteral("Update JBAccountDetail   Set Amount=0"));
    connection().execute(QStringLiteral("Update JBBank   Set NowAmount=0"));
    connection().execute(QStringLiteral("Update JBGoods   Set CostPrice=0,LastBuyPrice=0,LastBuyDate=Null"));
}

// Makes current and opening figures agree: keeping copies the opening figure into the current one,
// dropping zeroes the opening figure beside the current one that ResetBalances has already zeroed.
void TfrmSysTemReset::KeepOpeningValues(bool keep)
{
    if (keep) {
        connection().execute(QStringLiteral("Update JBSupplier  Set NeedPay=PreAmount "));
        connection().execute(QStringLiteral("Update JBClient  Set NeedRecive=PreAmount "));
        connection().execute(QStringLiteral("Update JBAccountDetail  Set Amount=BeginAmount "));
        connection().execute(QStringLiteral("Update JBBank  Set NowAmount=BeginAmount "));
    } else {
        connection().execute(QStringLiteral("Update JBSupplier  Set PreAmount=0 "));
        connection().execute(QStringLiteral("Update JBClient  Set PreAmount=0 "));
        connection().execute(QStringLiteral("Update JBAccountDetail  Set BeginAmount=0 "));
        connection().execute(QStringLiteral("Update JBBank  Set BeginAmount=0 "));
    }
    // Called for both choices, after ResetBalances has zeroed the goods' cost prices, so prices
    // posted again from the opening stock are not wiped.
    posting::resetOpeningStock(connection(), keep);
}

// Inserts rows with fixed numbers such as '001' and '10001', so it counts on the table pass having
// removed the old ones.
void TfrmSysTemReset::ReloadDefaults()
{
    connection().execute(QStringLiteral("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,TypeNo,SysFlag) "
                        "Values('001','001','现金 ','21120015',1) "));
    connection().execute(QStringLiteral("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,TypeNo,SysFlag) "
                        "Values('002','002','工商银行 ','21120016',1) "));
    db::Parameters params;
    params.set(QStringLiteral("AccountNo"), common::CurrentAccountNo);
    // This table is in MSDB, outside the account's own database, so the table pass does not reach
    // it and the account number confines the change to this account.
    connection().execute(QStringLiteral(" Update MSDB.dbo.AccountInfo Set OrgDptNo='' Where AccountNo=:AccountNo "), &params);
    connection().execute(QStringLiteral("Insert Into JBExpenseType(TypeNo,TypeCode,TypeName, ParentNo,AutoCode) "
                        "Values('10001','001','收入类 ','0','10001') "));
    connection().execute(QStringLiteral("Insert Into JBExpenseType(TypeNo,TypeCode,TypeName, ParentNo,AutoCode) "
                        "Values('10002','002','支出类 ','0','10002') "));
    CopyDefaultLookups();
    // The old mark is dropped from memory after OrgDptNo is blanked above, so it no longer stands
    // when the next call runs.
    common::OrganisationMark.clear();
    common::EnsureOrganisationMark(connection());
}

void TfrmSysTemReset::CopyDefaultLookups()
{
    // A separate connection to the lookup file, outside the account's transaction; only the rows
    // written to the account are rolled back on failure.
    db::Connection lookups;
    lookups.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                + common::programFile(QStringLiteral("Data/Korv.MDB"))
                                + QStringLiteral(";Persist Security Info=False ; Jet OLEDB:Database Password='tabulanzeqi'"));
    lookups.open();
    for (const QString& table : DefaultLookupTables) {
        // A table the level pass skipped can still hold rows, and copying on top of them would mix
        // old and default entries.
        common::DeleteRows(connection(), table, {});
        common::CopyTableRows(lookups, connection(), table, table);
    }
}

void TfrmSysTemReset::InsertDefaultUser()
{
    // The number '001' and code 'system' are fixed, so this runs only when the operators are not
    // kept and cannot meet a kept row with the same values.
    connection().execute(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('001','system','系统管理员',1) "));
}

} // namespace maintenance
