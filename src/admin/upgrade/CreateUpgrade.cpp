/*
 * Maintains the list of upgrade versions with their scripts and builds the upgrade package from
 * it. The rows of XTUpgrade sit in dtsUpgrade; the memos write each change into the current row,
 * and updateBatch, called on save and on make, sends the changes to the server. btnMakeClick works
 * in a fixed order: save, export the system tables to Upgrade.dat, back up the account to
 * Data/Korv.dat, copy the results to Pack. A step that fails ends the run. The flag filling_ tells
 * text loaded by showCurrentRow from text the user types.
 */
#include "admin/upgrade/CreateUpgrade.h"

#include "admin/upgrade/UpgradeDatabase.h"
#include "admin/upgrade/VesionInput.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/AccountCopy.h"
#include "common/RecordKeys.h"
#include "common/ServerAdmin.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace upgrade {

namespace {

// The tables of the package, each before the tables that refer to it: the
// upgrade file keeps the account's references, so they are emptied in the
// reverse order and filled in this one.
const QStringList PackageTables = {
    QStringLiteral("XTUpgrade"),  QStringLiteral("XTModuleGroup"), QStringLiteral("XTModule"),
    QStringLiteral("XTSysRight"), QStringLiteral("XTGroupRight"),  QStringLiteral("XTSqlData"),
    QStringLiteral("XTSqlField"), QStringLiteral("XTReport"),      QStringLiteral("XTFCondition"),
    QStringLiteral("XTSetField"), QStringLiteral("XTTables"),      QStringLiteral("JBBill")};

void errorBox(const QString& text)
{
    ui::ask(QString(), text, ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok);
}

// The text of a Temp file the new version takes; raises when it cannot be read.
QString readTempFile(const QString& name)
{
    QFile file(common::programFile(QStringLiteral("Temp/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(db::ErrorCode::General, QStringLiteral("文件%1不存在!").arg(file.fileName()));
    // The file must be UTF-8, whatever the system's own encoding is. An empty file is accepted and
    // gives an empty script.
    return QString::fromUtf8(file.readAll());
}

// QFile::copy refuses to overwrite, so the target is removed first; if that fails because the file
// is in use, the copy fails too and reports it. After a failed copy the old target may be gone.
// The failure text is set only when false is returned.
bool copyOver(const QString& from, const QString& to, QString& failure)
{
    QFile::remove(to);
    QFile source(from);
    if (source.copy(to))
        return true;
    failure = from + QStringLiteral("：") + source.errorString();
    return false;
}

} // namespace

TfrmCreateUpgrade::TfrmCreateUpgrade(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmCreateUpgrade"), parent)
{
    setWindowTitle(QStringLiteral("制作升级文件"));
    resize(760, 520);
    dtsUpgrade = new db::DataSet(&connection(), this);
    // Batch mode lets several versions be added, edited or deleted before a single updateBatch
    // stores them.
    dtsUpgrade->setLockType(db::LockType::BatchOptimistic);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    for (const char* note : {"制作说明：", "1、新升级将新建一个版本，并自动将Temp目录下的三个文件加载到以下",
                             "2、制作升级程序前可将SQL语句写好放入Temp目录下", "3、对已经升级的版本尽量不要修改与删除"})
        notes->addWidget(new QLabel(QString::fromUtf8(note), this));
    btnNew = makeButton("btnNew", "新升级");
    btnEdit = makeButton("btnEdit", "修改");
    btnDelete = makeButton("btnDelete", "删除");
    auto* top = new QHBoxLayout;
    top->addLayout(notes, 1);
    top->addWidget(btnNew);
    top->addWidget(btnEdit);
    top->addWidget(btnDelete);

    dbgVersions = new ui::DataGrid(this);
    dbgVersions->setObjectName(QStringLiteral("dbgVersions"));
    dbgVersions->setDataSet(dtsUpgrade);
    dbgVersions->setColumns({ui::GridColumn::fixed(QStringLiteral("UpgradeDate"), QStringLiteral("升级日期"), 90, true),
                             ui::GridColumn::fixed(QStringLiteral("CurrVersion"), QStringLiteral("版本号"), 70, false)});
    dbgVersions->setFixedWidth(220);
    pgcScripts = new QTabWidget(this);
    memTableSQL = new QPlainTextEdit(this);
    memProceViewSQL = new QPlainTextEdit(this);
    memDescription = new QPlainTextEdit(this);
    pgcScripts->addTab(memTableSQL, QStringLiteral("表、字段SQL"));
    pgcScripts->addTab(memProceViewSQL, QStringLiteral("存储过程、视图SQL"));
    pgcScripts->addTab(memDescription, QStringLiteral("升级说明"));
    auto* middle = new QHBoxLayout;
    middle->addWidget(dbgVersions);
    middle->addWidget(pgcScripts, 1);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    ProgressBar1 = new QProgressBar(this);
    // A range from 0 to 0 makes Qt show a busy bar without a percentage, as the steps report no
    // progress.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setVisible(false);
    btnSave = makeButton("btnSave", "保存");
    btnMake = makeButton("btnMake", "开始制作升级程序");
    btnQuit = makeButton("btnQuit", "退出");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnMake);
    bottom->addWidget(btnQuit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    // Moving to another version loads its three texts into the memos.
    dtsUpgrade->setAfterScroll([this](db::DataSet&) { showCurrentRow(); });
    // textChanged also fires when the program sets the text, so memoEdited has to sort out those
    // calls.
    connect(memTableSQL, &QPlainTextEdit::textChanged, this, [this] { memoEdited(memTableSQL, QStringLiteral("TableSQL")); });
    connect(memProceViewSQL, &QPlainTextEdit::textChanged, this,
            [this] { memoEdited(memProceViewSQL, QStringLiteral("ProceViewSQL")); });
    connect(memDescription, &QPlainTextEdit::textChanged, this,
            [this] { memoEdited(memDescription, QStringLiteral("Description")); });
    connect(btnNew, &QPushButton::clicked, this, &TfrmCreateUpgrade::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmCreateUpgrade::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCreateUpgrade::btnDeleteClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmCreateUpgrade::btnSaveClick);
    connect(btnMake, &QPushButton::clicked, this, &TfrmCreateUpgrade::btnMakeClick);
    connect(btnQuit, &QPushButton::clicked, this, [this] { Close(); });
    // The window opens read-only; btnEditClick unlocks it.
    setEditable(false);
}

// Loads the whole version list, lowest version first, and clears the status left by an earlier
// run.
void TfrmCreateUpgrade::FormShow()
{
    TfrmRootDialog::FormShow();
    lblStatus->clear();
    dtsUpgrade->setCommandText(QStringLiteral("Select * From XTUpgrade Where %1 Order By CurrVersion").arg(QStringLiteral("1=1")));
    dtsUpgrade->open();
    // Version 1.5 is shown as 1.50.
    dtsUpgrade->fieldByName(QStringLiteral("CurrVersion")).setDisplayFormat(QStringLiteral("0.00"));
    showCurrentRow();
}

// Locks or unlocks the memos and the grid together. The memos' read-only state is also what
// memoEdited tests before it writes to the row.
void TfrmCreateUpgrade::setEditable(bool editable)
{
    for (QPlainTextEdit* memo : {memTableSQL, memProceViewSQL, memDescription})
        memo->setReadOnly(!editable);
    dbgVersions->setReadOnly(!editable);
}

// Copies the current row into the memos, or empties them when the list is closed or has no rows.
// setPlainText emits textChanged at once, so without filling_ the act of loading would edit and
// post the row it has just read.
void TfrmCreateUpgrade::showCurrentRow()
{
    filling_ = true;
    const bool row = dtsUpgrade->isOpen() && !dtsUpgrade->isEmpty();
    memTableSQL->setPlainText(row ? dtsUpgrade->fieldByName(QStringLiteral("TableSQL")).asString() : QString());
    memProceViewSQL->setPlainText(row ? dtsUpgrade->fieldByName(QStringLiteral("ProceViewSQL")).asString() : QString());
    memDescription->setPlainText(row ? dtsUpgrade->fieldByName(QStringLiteral("Description")).asString() : QString());
    filling_ = false;
}

// Writes the memo's whole text into the current row at each change and posts it straight away, so
// no half-finished edit is pending when updateBatch is called.
void TfrmCreateUpgrade::memoEdited(QPlainTextEdit* memo, const QString& field)
{
    if (filling_ || memo->isReadOnly() || !dtsUpgrade->isOpen() || dtsUpgrade->isEmpty())
        return;
    dtsUpgrade->edit();
    dtsUpgrade->fieldByName(field).setAsString(memo->toPlainText());
    dtsUpgrade->post();
}

// Adds a version from the input window and the three Temp files. All three are read before append,
// so a file that cannot be opened raises its error while the list is still unchanged.
void TfrmCreateUpgrade::btnNewClick()
{
    TfrmVesionInput input(this);
    input.ShowModal();
    if (!input.VersionAccepted)
        return;
    const QString tableSql = readTempFile(QStringLiteral("Table.txt"));
    const QString procedureViewSql = readTempFile(QStringLiteral("ProcedureView.txt"));
    const QString description = readTempFile(QStringLiteral("Description.txt"));
    dtsUpgrade->append();
    // The new id is one above the largest in XTUpgrade: after 7 comes 8.
    dtsUpgrade->fieldByName(QStringLiteral("UpgradeID"))
        .setAsInteger(common::MaxOfField(connection(), QStringLiteral("XTUpgrade"), QStringLiteral("UpgradeID")) + 1);
    dtsUpgrade->fieldByName(QStringLiteral("CurrVersion")).setAsFloat(input.NewVersion);
    // Only the date counts, so the time is set to the start of that day.
    dtsUpgrade->fieldByName(QStringLiteral("UpgradeDate")).setAsDateTime(input.NewVersionDate.startOfDay());
    dtsUpgrade->fieldByName(QStringLiteral("TableSQL")).setAsString(tableSql);
    dtsUpgrade->fieldByName(QStringLiteral("ProceViewSQL")).setAsString(procedureViewSql);
    dtsUpgrade->fieldByName(QStringLiteral("Description")).setAsString(description);
    // The row is now in the list but reaches the server only when btnSaveClick or btnMakeClick
    // sends the batch.
    dtsUpgrade->post();
    showCurrentRow();
}

void TfrmCreateUpgrade::btnEditClick()
{
    setEditable(true);
}

// Removes the current version after a Yes. Like the other changes, the deletion is part of the
// batch and is stored by the next updateBatch.
void TfrmCreateUpgrade::btnDeleteClick()
{
    if (dtsUpgrade->isEmpty())
        return;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("确认要删除该次升级版本吗？")) != ui::Answer::Yes)
        return;
    dtsUpgrade->deleteRecord();
    showCurrentRow();
}

// Sends all pending changes. After a failure it returns before the lock is set, so the texts stay
// editable if they were, and the user can correct them and save again.
void TfrmCreateUpgrade::btnSaveClick()
{
    try {
        dtsUpgrade->updateBatch();
    } catch (const std::exception&) {
        common::ShowInfo(QStringLiteral("保存失败！"));
        return;
    }
    common::ShowInfo(QStringLiteral("保存成功！"));
    setEditable(false);
}

void TfrmCreateUpgrade::btnMakeClick()
{
    // A package is made from the saved version list only.
    try {
        // This comes before the question below, so the changes stay saved even when the user then
        // answers No.
        dtsUpgrade->updateBatch();
    } catch (const std::exception& error) {
        common::ShowInfo(QStringLiteral("保存时失败！") + db::messageOf(error));
        return;
    }
    // The backup takes in the account's database as a whole, so whatever data it still holds would
    // end up in the package. That is why the user must confirm that it has been emptied.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("制作前必须先将本帐套数据全部重建，\r\n是否已经全部清空？")) != ui::Answer::Yes)
        return;
    lblStatus->setText(QStringLiteral("正在导出系统数据到Upgrade文件中..............."));
    ProgressBar1->setVisible(true);
    // exportSystemTables has already shown its own error and set the status.
    if (!exportSystemTables())
        return;
    // The server backs the account up outside the program's folder, where
    // no backup is written; the package's copy is the program's own file.
    QTemporaryDir staging;
    // The temporary folder is deleted with its contents when this method ends, so the backup has
    // to be copied out before then.
    const QString backup = staging.filePath(QStringLiteral("Korv.dat"));
    QString copyFailure;
    // The conditions run from left to right and stop at the first failure: no backup is tried
    // without a valid folder, and no copy without a backup.
    if (!staging.isValid() || !common::BackupDatabase(connection(), common::CurrentDBName, backup)
        || !copyOver(backup, common::programFile(QStringLiteral("Data/Korv.dat")), copyFailure)) {
        lblStatus->setText(QStringLiteral("备份帐套数据时失败，制作失败！"));
        common::ShowInfo(QStringLiteral("备份帐套数据时失败，制作失败!\r\n请确认是否在服务器备份！!"));
        return;
    }
    lblStatus->setText(QStringLiteral("备份数据完毕！正在拷贝升级程序到Pack目录下。。。。。!"));
    if (!copyPackage())
        return;
    lblStatus->setText(QStringLiteral("制作升级程序完成！"));
    common::ShowInfo(QStringLiteral("制作升级程序完成！"));
}

// Refills Upgrade.dat from the account over a second connection. Emptying and filling share one
// transaction, so a failure midway leaves the file with its former rows. Returns false after
// telling the user the reason.
bool TfrmCreateUpgrade::exportSystemTables()
{
    db::Connection file;
    try {
        file.setConnectionString(UpgradeFileConnectionString(common::programFile(QStringLiteral("Upgrade.dat"))));
        file.open();
        file.beginTrans();
        QStringList present;
        // A table that the upgrade file lacks is skipped, and those found keep the order of
        // PackageTables, on which both loops below rely.
        for (const QString& table : PackageTables)
            if (common::TableExists(file, table))
                present << table;
        // Walks backwards: XTModule is emptied before XTModuleGroup, to which it may refer, and
        // the loop after this one fills XTModuleGroup first.
        for (auto table = present.crbegin(); table != present.crend(); ++table)
            common::DeleteRows(file, *table, {});
        for (const QString& table : present)
            common::CopyTableRows(connection(), file, table, table);
        file.commitTrans();
    } catch (const std::exception& error) {
        errorBox(QStringLiteral("导出系统数据失败，制作失败！原因：") + db::messageOf(error));
        lblStatus->setText(QStringLiteral("导出系统数据失败！"));
        // The error may come from opening the file, before any transaction began, so both states
        // are checked before the rollback.
        if (file.isOpen() && file.inTransaction())
            file.rollbackTrans();
        return false;
    }
    // Closed at this point because copyPackage later copies Upgrade.dat as an ordinary file.
    file.close();
    lblStatus->setText(QStringLiteral("导出系统数据完毕！系统开始备份帐套数据到Data目录。。。。"));
    return true;
}

// Gathers the export, the program and the backup in Pack. It must run last, since it copies what
// the earlier steps have written. The Pack folder itself has to exist already; only Data below it
// is created.
bool TfrmCreateUpgrade::copyPackage()
{
    const QString pack = common::programFile(QStringLiteral("Pack"));
    QString failure;
    bool copied = QDir(pack).exists();
    if (!copied)
        failure = QStringLiteral("目录%1不存在").arg(pack);
    // The chain stops at the first step that fails, so the reason from a failed copy is not
    // overwritten by a later one. Files copied before that point remain in Pack.
    copied = copied && copyOver(common::programFile(QStringLiteral("Upgrade.dat")), pack + QStringLiteral("/Upgrade.dat"), failure)
             && copyOver(common::programFile(QStringLiteral("korvex")), pack + QStringLiteral("/korvex"), failure)
             && QDir().mkpath(pack + QStringLiteral("/Data"))
             && copyOver(common::programFile(QStringLiteral("Data/Korv.dat")), pack + QStringLiteral("/Data/Korv.dat"), failure);
    if (copied)
        return true;
    lblStatus->setText(QStringLiteral("拷贝升级文件时失败，制作失败！"));
    errorBox(QStringLiteral("拷贝升级文件时失败，制作失败！原因：") + failure);
    return false;
}

} // namespace upgrade
