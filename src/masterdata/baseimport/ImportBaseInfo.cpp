/*
 * Leads the user from a source kind through a connection to a column mapping, then hands rows and
 * mapping to ImportRows. ConnectSource opens either fileSource_ or serverSource_, and
 * readSourceTable fills sourceTable_ from whichever is set. cmAimbableChange sets target_ and
 * targetColumns_, which the mapping grid and the automatic mapping rely on, so it has to run
 * before a source table is chosen. Picking a caption in dtsFields sets the column name beside it
 * through the field-change handler, and suibtBeginImportClick reads the mapping back from those
 * rows. Progress reaches the result box through ResultBoxWriter.
 */
#include "masterdata/baseimport/ImportBaseInfo.h"

#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/files/TableSource.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace baseimport {

namespace {

const QString ExcelFilter = QStringLiteral("EXCEL文件(*.xls);;EXCEL文件(*.xlsx);;所有文件(*.*)");
const QString AccessFilter = QStringLiteral("Access文件(*.mdb);;所有文件(*.*)");
// Exists only in the dataset, not in #TImportBase: the user picks a caption here, while DFieldName
// holds the column name the import works with.
const QString CaptionField = QStringLiteral("DCaption");

} // namespace

// The pages must be added in the order of the enum Page, because the handlers compare the stack's
// index with those values.
TfrmImportBaseInfo::TfrmImportBaseInfo(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmImportBaseInfo"), parent)
{
    setWindowTitle(QStringLiteral("基础资料导入"));
    pgcImport = new QStackedWidget(this);
    pgcImport->setObjectName(QStringLiteral("pgcImport"));
    pgcImport->addWidget(withButtons(makeSourcePage(), false, false));
    pgcImport->addWidget(withButtons(makeFilePage(QStringLiteral("从Excel导入"), edtExcelPath, ExcelFilter, nullptr), true, false));
    pgcImport->addWidget(
        withButtons(makeFilePage(QStringLiteral("从Access导入"), edtAccessPath, AccessFilter, &edtAccessPassword), true, false));
    pgcImport->addWidget(withButtons(makeServerPage(), true, false));
    pgcImport->addWidget(withButtons(makeFieldsPage(), true, true));
    pgcImport->setCurrentIndex(SourcePage);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcImport);
    resize(640, 520);
}

// Defined here, where db::Connection and files::TableSource are included in full, as the
// unique_ptr members need in order to delete them.
TfrmImportBaseInfo::~TfrmImportBaseInfo() = default;

QWidget* TfrmImportBaseInfo::makeSourcePage()
{
    auto* page = new QGroupBox(QStringLiteral("选择数据源类型"));
    page->setObjectName(QStringLiteral("tsSource"));
    rbExcel = new QRadioButton(QStringLiteral("Excel 表格"), page);
    rbAccess = new QRadioButton(QStringLiteral("Access 数据库"), page);
    rbServer = new QRadioButton(QStringLiteral("SQL Server 数据库"), page);
    rbExcel->setChecked(true);
    auto* kinds = new QButtonGroup(page);
    auto* layout = new QVBoxLayout(page);
    for (QRadioButton* kind : {rbExcel, rbAccess, rbServer}) {
        kinds->addButton(kind);
        layout->addWidget(kind);
    }
    layout->addStretch(1);
    return page;
}

// Serves both file kinds. The new path box is handed back through path; a null password means the
// page gets no password row, otherwise the box made for it is stored there.
QWidget* TfrmImportBaseInfo::makeFilePage(const QString& caption, QLineEdit*& path, const QString& filter,
                                          QLineEdit** password)
{
    auto* page = new QGroupBox(caption);
    auto* form = new QFormLayout(page);
    path = new QLineEdit(page);
    auto* browse = ui::pushButton(page, "btBrowse", QStringLiteral("......."));
    auto* row = new QHBoxLayout;
    row->addWidget(path, 1);
    row->addWidget(browse);
    form->addRow(QStringLiteral("路径："), row);
    if (password) {
        *password = new QLineEdit(page);
        (*password)->setEchoMode(QLineEdit::Password);
        form->addRow(QStringLiteral("密码："), *password);
    }
    // The lambda holds this pointer by value, so each page's browse button fills the box of its
    // own page.
    QLineEdit* edit = path;
    connect(browse, &QPushButton::clicked, this, [this, edit, filter] { BrowseClick(edit, filter); });
    return page;
}

QWidget* TfrmImportBaseInfo::makeServerPage()
{
    auto* page = new QGroupBox(QStringLiteral("从SQL Server 导入"));
    auto* form = new QFormLayout(page);
    // A dot stands for the SQL Server on this machine.
    edtServer = new QLineEdit(QStringLiteral("."), page);
    edtUser = new QLineEdit(QStringLiteral("sa"), page);
    edtPassword = new QLineEdit(page);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtDatabase = new QLineEdit(page);
    form->addRow(QStringLiteral("服务器名："), edtServer);
    form->addRow(QStringLiteral("用户名："), edtUser);
    form->addRow(QStringLiteral("密码："), edtPassword);
    form->addRow(QStringLiteral("数据库名："), edtDatabase);
    return page;
}

QWidget* TfrmImportBaseInfo::makeFieldsPage()
{
    auto* page = new QGroupBox(QStringLiteral("选择字段"));
    cmOrignTable = new QComboBox(page);
    cmOrignTable->setObjectName(QStringLiteral("cmOrignTable"));
    cmOrignTable->setEditable(true);
    cmAimTable = new QComboBox(page);
    cmAimTable->setObjectName(QStringLiteral("cmAimTable"));
    for (const ImportTarget& target : ImportTargets())
        cmAimTable->addItem(QString::fromUtf8(target.caption));
    auto* tables = new QHBoxLayout;
    tables->addWidget(new QLabel(QStringLiteral("源数据表："), page));
    tables->addWidget(cmOrignTable, 1);
    tables->addWidget(new QLabel(QStringLiteral("目的数据表："), page));
    tables->addWidget(cmAimTable, 1);

    // Starts without a connection; cmbOrignTableChange supplies one before the dataset is opened.
    dtsFields = new db::DataSet(nullptr, this);
    dtsFields->setObjectName(QStringLiteral("dtsFields"));
    dtsFields->addLocalField(CaptionField, db::FieldType::String, 50);
    // Keeps DFieldName in step with the caption, for a pick in the grid and for the automatic
    // mapping alike. A blank or unknown caption leaves column empty and so unmaps the row. The
    // name check also ends the matter when the write to DFieldName raises the event again.
    dtsFields->setOnFieldChange([this](db::Field field) {
        if (field.name() != CaptionField)
            return;
        QString column;
        for (const TargetColumn& target : targetColumns_)
            if (target.caption == field.asString())
                column = target.field;
        dtsFields->fieldByName(QStringLiteral("DFieldName")).setAsString(column);
    });
    dbgFields = new ui::DataGrid(page);
    dbgFields->setObjectName(QStringLiteral("dbgFields"));
    dbgFields->setDataSet(dtsFields);

    memResult = new QPlainTextEdit(page);
    memResult->setObjectName(QStringLiteral("memResult"));
    memResult->setReadOnly(true);
    auto* result = new QGroupBox(QStringLiteral("导入结果"), page);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(memResult);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(tables);
    layout->addWidget(dbgFields, 3);
    layout->addWidget(result, 2);
    // Connected only after the box is filled: adding the first target selects it, and
    // cmAimbableChange would otherwise run inside the constructor, before the wizard has been
    // given a connection.
    connect(cmAimTable, &QComboBox::currentIndexChanged, this, &TfrmImportBaseInfo::cmAimbableChange);
    // textActivated answers to the user's choice, not to changes made by code, so refilling the
    // box in ConnectSource reads no table.
    connect(cmOrignTable, &QComboBox::textActivated, this, &TfrmImportBaseInfo::cmbOrignTableChange);
    return page;
}

// Puts a page body above its button row. With begin the row ends in the import button, which sets
// suibtBeginImport, so just one page may ask for it; the other pages get a Next button, all of
// them tied to the same handler.
QWidget* TfrmImportBaseInfo::withButtons(QWidget* body, bool back, bool begin)
{
    auto* page = new QWidget;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (back) {
        auto* previous = ui::pushButton(page, "suibtBack", QStringLiteral("上一步"));
        buttons->addWidget(previous);
        connect(previous, &QPushButton::clicked, this, &TfrmImportBaseInfo::suibtBackClick);
    }
    if (begin) {
        suibtBeginImport = ui::pushButton(page, "suibtBeginImport", QStringLiteral("开始导入"));
        buttons->addWidget(suibtBeginImport);
        connect(suibtBeginImport, &QPushButton::clicked, this, &TfrmImportBaseInfo::suibtBeginImportClick);
    } else {
        auto* next = ui::pushButton(page, "suibtSourceNext", QStringLiteral("下一步"));
        buttons->addWidget(next);
        connect(next, &QPushButton::clicked, this, &TfrmImportBaseInfo::suibtSourceNextClick);
    }
    auto* cancel = ui::pushButton(page, "suibtCancel", QStringLiteral("取消"));
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &TfrmRoot::Close);
    body->setParent(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
    return page;
}

void TfrmImportBaseInfo::InitForm()
{
    TfrmRootDialog::InitForm();
    cmAimTable->setCurrentIndex(0);
}

void TfrmImportBaseInfo::BrowseClick(QLineEdit* path, const QString& filter)
{
    const QString name = ui::chooseOpenFile(QStringLiteral("打开"), filter);
    // A cancelled dialog gives an empty name, and the path typed before is kept.
    if (!name.isEmpty())
        path->setText(name);
}

// Goes to the source choice from whichever page is shown, not one page back. An open source stays
// open until ConnectSource next runs.
void TfrmImportBaseInfo::suibtBackClick()
{
    pgcImport->setCurrentIndex(SourcePage);
}

// Serves the Next button of four pages and decides by the page shown. On the source page it only
// moves to the page of the chosen kind; on the others it checks, connects and moves on, staying
// put if either step fails.
void TfrmImportBaseInfo::suibtSourceNextClick()
{
    if (pgcImport->currentIndex() == SourcePage) {
        pgcImport->setCurrentIndex(rbAccess->isChecked() ? AccessPage : rbServer->isChecked() ? ServerPage : ExcelPage);
        return;
    }
    // The check comes first, so no connection is tried with a blank path or name.
    if (!CheckSourceInput() || !ConnectSource())
        return;
    pgcImport->setCurrentIndex(FieldsPage);
    // Called outright because the target box may still stand on its first entry: its index has
    // then not changed, no signal came, and target_ would still be null.
    cmAimbableChange();
}

bool TfrmImportBaseInfo::CheckSourceInput()
{
    // Tells an empty path from one that leads to no file. isFile is false for a folder too, so a
    // folder is reported as missing.
    const auto file = [](const QString& path, const QString& empty) {
        if (path.isEmpty()) {
            common::ShowInfo(empty);
            return false;
        }
        if (!QFileInfo(path).isFile()) {
            common::ShowInfo(QStringLiteral("文件'") + path + QStringLiteral("'并不存在！请检查。"));
            return false;
        }
        return true;
    };
    switch (pgcImport->currentIndex()) {
    case ExcelPage: return file(edtExcelPath->text(), QStringLiteral("请选择Execl文件！"));
    case AccessPage: return file(edtAccessPath->text(), QStringLiteral("请选择Access文件！"));
    case ServerPage:
        // Stops at the first blank box, so one message appears at a time. The password is not
        // among them and may be left blank.
        for (const auto& [edit, message] : {std::pair{edtServer, "请选择服务器名！"}, std::pair{edtUser, "请输入用户名！"},
                                            std::pair{edtDatabase, "请输入数据库名！"}})
            if (edit->text().isEmpty()) {
                common::ShowInfo(QString::fromUtf8(message));
                return false;
            }
        return true;
    default: return false;
    }
}

// Opens the source named on the current page and lists its tables. It returns false after showing
// the reason, and the table box is refilled only once the names have been read, so a failure
// leaves the old list standing.
bool TfrmImportBaseInfo::ConnectSource()
{
    // Both are dropped first, so that at most one is set afterwards. Without this, a workbook
    // chosen after a server would still be read from the server, which readSourceTable prefers.
    fileSource_.reset();
    serverSource_.reset();
    QStringList tables;
    try {
        switch (pgcImport->currentIndex()) {
        case ExcelPage:
            fileSource_ = files::TableSource::openWorkbook(edtExcelPath->text());
            tables = fileSource_->tableNames();
            break;
        case AccessPage:
            // Reading an Access file needs no password; the one typed is kept for the file's owner.
            fileSource_ = files::TableSource::openAccess(edtAccessPath->text());
            tables = fileSource_->tableNames();
            break;
        case ServerPage: {
            // CheckSourceInput lets a name of nothing but blanks through; it is refused here.
            if (edtDatabase->text().trimmed().isEmpty()) {
                common::ShowInfo(QStringLiteral("请输入数据库名称！"));
                return false;
            }
            serverSource_ = std::make_unique<db::Connection>();
            serverSource_->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=") + edtPassword->text()
                                               + QStringLiteral(";Persist Security Info=True;User ID=") + edtUser->text()
                                               + QStringLiteral(";Initial Catalog=") + edtDatabase->text()
                                               + QStringLiteral(";Data Source=") + edtServer->text());
            serverSource_->open();
            tables = AccountTables(*serverSource_);
            break;
        }
        default: return false;
        }
    } catch (const files::SourceError& e) {
        common::ShowError(e.message());
        return false;
    } catch (const db::Error& e) {
        // The connection object exists before open is called, so after a failure it has to go, or
        // readSourceTable would take it for a usable source.
        serverSource_.reset();
        common::ShowError(e.message());
        return false;
    }
    cmOrignTable->clear();
    cmOrignTable->addItems(tables);
    // Filling an empty box selects its first entry. Undoing that and clearing the text leaves the
    // choice to the user, and cmbOrignTableChange ignores an empty name.
    cmOrignTable->setCurrentIndex(-1);
    cmOrignTable->setEditText(QString());
    return true;
}

// Looks up the target by its caption and loads its columns through the wizard's connection. With
// no such target, target_ is null and the column list empty, which the automatic mapping and the
// import both take as a reason to do nothing.
void TfrmImportBaseInfo::cmAimbableChange()
{
    target_ = FindImportTarget(cmAimTable->currentText());
    targetColumns_.clear();
    if (!target_)
        return;
    targetColumns_ = TargetColumns(connection(), *target_);
    // The pick list is built from the same columns the field-change handler searches, so each
    // caption offered there leads to a column name.
    QStringList captions;
    for (const TargetColumn& column : targetColumns_)
        captions << column.caption;
    std::vector<ui::GridColumn> columns;
    columns.push_back(ui::GridColumn::fixed(QStringLiteral("SFieldName"), QStringLiteral("源字段名"), 180, true));
    ui::GridColumn target = ui::GridColumn::fixed(CaptionField, QStringLiteral("目的字段名"), 180, false);
    target.pickList = captions;
    columns.push_back(target);
    dbgFields->setColumns(std::move(columns));
}

// Needs an open source: one of the two pointers must be set. If the read throws, the assignment
// does not happen and sourceTable_ keeps its former rows.
void TfrmImportBaseInfo::readSourceTable(const QString& table)
{
    sourceTable_ = serverSource_ ? ReadAccountTable(*serverSource_, table) : fileSource_->read(table);
}

void TfrmImportBaseInfo::cmbOrignTableChange()
{
    const QString table = cmOrignTable->currentText();
    if (table.isEmpty() || (!fileSource_ && !serverSource_))
        return;
    // The read comes before the mapping is touched, so a failed or cancelled read leaves the grid
    // as it was.
    try {
        readSourceTable(table);
    } catch (const files::SourceError& e) {
        common::ShowError(e.message());
        return;
    } catch (const db::Error& e) {
        common::ShowError(e.message());
        return;
    }
    // A # table belongs to the session that made it, so the statements and the dataset must share
    // this one connection. The dataset is closed before its table is dropped and made again.
    db::Connection& shared = connection();
    dtsFields->close();
    shared.execute(QStringLiteral("If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#TImportBase')) "
                                  "drop table #TImportBase"));
    shared.execute(QStringLiteral("Create Table #TImportBase (SFieldName varchar(50) Null, DFieldName varchar(50) Null)"));
    dtsFields->setConnection(&shared);
    dtsFields->setLockType(db::LockType::BatchOptimistic);
    dtsFields->setLocalOnly(true);
    dtsFields->setCommandText(QStringLiteral("select SFieldName,DFieldName from #TImportBase"));
    dtsFields->open();
    {
        // The handler is silent just while the source names go in. The block has to end before
        // AutoMapImportFields, which relies on the handler to fill DFieldName.
        const db::FieldEventsBlocker quiet(*dtsFields);
        for (const QString& column : sourceTable_.columns) {
            dtsFields->append();
            dtsFields->fieldByName(QStringLiteral("SFieldName")).setAsString(column);
            dtsFields->post();
        }
    }
    AutoMapImportFields();
    dtsFields->first();
}

// Fills in the rows whose source name has a counterpart in the target and leaves the others blank.
// It sets only the caption and lets the field-change handler write DFieldName: a source column
// 商品代码 is mapped to GoodsCode, the row gets that column's caption, and the handler turns the
// caption back into GoodsCode.
void TfrmImportBaseInfo::AutoMapImportFields()
{
    if (!target_)
        return;
    // The qualifier is needed, since the bare name would find this member, which takes no
    // arguments. The result has its entries in the order of the source columns, the order in which
    // the rows were appended, so row serves as the index.
    const QStringList mapped = baseimport::AutoMapImportFields(*target_, sourceTable_.columns, targetColumns_);
    int row = 0;
    for (dtsFields->first(); !dtsFields->eof(); dtsFields->next(), ++row) {
        const QString field = mapped.value(row);
        if (field.isEmpty())
            continue;
        for (const TargetColumn& column : targetColumns_)
            if (column.field == field)
                dtsFields->fieldByName(CaptionField).setAsString(column.caption);
        dtsFields->post();
    }
}

ResultBoxWriter::ResultBoxWriter(QPlainTextEdit* box) : box_(box) {}

// Shows the lines still waiting, so the end of a report is not lost when it falls within the last
// tenth of a second.
ResultBoxWriter::~ResultBoxWriter()
{
    flush();
}

// Both functions hold this, so the report must not be used after the writer is gone.
ImportReport ResultBoxWriter::report()
{
    ImportReport report;
    report.clear = [this] {
        pending_.clear();
        box_->clear();
    };
    report.line = [this](const QString& text) {
        pending_ << text;
        // With shownAt_ starting at 0 the first line shows at once. If more follow 40 and 120 ms
        // later, the one at 40 waits and the one at 120 shows both.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - shownAt_ >= 100)
            flush();
    };
    return report;
}

void ResultBoxWriter::flush()
{
    shownAt_ = QDateTime::currentMSecsSinceEpoch();
    if (pending_.isEmpty())
        return;
    // One append for the whole batch; appendPlainText starts a new paragraph itself, so the text
    // needs no line break at its end.
    box_->appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    // The import keeps the event loop from running, so an ordinary update would not be painted
    // until it ended.
    box_->repaint();
}

void TfrmImportBaseInfo::suibtBeginImportClick()
{
    if (!target_ || !dtsFields->isOpen())
        return;
    // Takes in the row still being edited; a caption just picked would otherwise be missing from
    // the mapping.
    if (dtsFields->state() != db::DataSetState::Browse)
        dtsFields->post();
    // Taken from the dataset's rows, where the handler has put the column names; a row without one
    // goes along with an empty second part.
    std::vector<std::pair<QString, QString>> mapping;
    for (int row = 0; row < dtsFields->recordCount(); ++row)
        mapping.emplace_back(dtsFields->value(row, dtsFields->fieldIndex(QStringLiteral("SFieldName"))).toString(),
                             dtsFields->value(row, dtsFields->fieldIndex(QStringLiteral("DFieldName"))).toString());
    try {
        // Reads the table once more, so the import works on this read and not on the one that made
        // the mapping rows.
        readSourceTable(cmOrignTable->currentText());
    } catch (const files::SourceError& e) {
        common::ShowError(e.message());
        return;
    }
    ImportOutcome outcome;
    {
        // The block ends the writer, and so shows its last lines, before a message box can open.
        ResultBoxWriter results(memResult);
        outcome = ImportRows(connection(), *target_, sourceTable_, mapping, results.report());
    }
    // An import that did start brings up no message here, whatever its outcome; what it reported
    // stands in the result box.
    if (!outcome.started && !outcome.error.isEmpty())
        ui::dialogs().message({QString(), outcome.error, ui::MessageIcon::Information});
}

} // namespace baseimport
