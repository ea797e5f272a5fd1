/*
 * Lists the print templates stored in XTReport for one module and lets the user add, edit, rename,
 * delete, export and import them. The manager's handlers share one dataset, dtsRept, and mostly
 * act on its current row; InitForm loads it by ReportModuleNo, which must be set by then. Adding
 * asks for a name, offers a model to copy in a second dialog, posts the row and only then opens
 * the designer. The designer's save handler finds that row again by its number. Rows flagged
 * IsDefault can't be edited, renamed or deleted, but can be exported or serve as a model.
 */
#include "admin/metadata/ReportDesign.h"

#include "common/Messages.h"
#include "forms/ReportTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace metadata {

namespace {

// A null IsDefault counts as 0 and shows 否, any other value shows 是. The star also brings in
// ReportNo and the Report blob, which the handlers read from the list itself.
const QString ListSql = QStringLiteral("Select*, (Case IsNull(IsDefault,0) When 0 then '否' Else '是' End ) As SysDefault "
                                       "From XTReport Where ModuleNo=:ModuleNo");
const QString FileFilter = QStringLiteral("打印报表(*.frf)");

std::vector<ui::GridColumn> listColumns()
{
    return {ui::GridColumn::fixed(QStringLiteral("ReportName"), QStringLiteral("报表名称"), 220, true),
            ui::GridColumn::fixed(QStringLiteral("SysDefault"), QStringLiteral("是否系统默认"), 90, true)};
}

// Closes first, so it also works on a dataset that is already open; the parameter must be in place
// before open() runs the query.
void openList(db::DataSet& rows, const QString& moduleNo)
{
    rows.close();
    rows.setCommandText(ListSql);
    rows.parameters().set(QStringLiteral("ModuleNo"), moduleNo);
    rows.open();
}

QPushButton* dialogButton(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void tip(const QString& text)
{
    ui::ask(QStringLiteral("提示"), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok);
}

} // namespace

// ---- 选择模板 ----------------------------------------------------------------------------------

TfrmReptModel::TfrmReptModel(db::Connection& connection, const QString& moduleNo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReptModel"));
    setWindowTitle(QStringLiteral("选择模板"));
    // A dataset separate from the manager's, so browsing for a model doesn't move the manager's
    // current row.
    dtsModel = new db::DataSet(&connection, this);
    dtsModel->setLockType(db::LockType::ReadOnly);
    openList(*dtsModel, moduleNo);
    dbgModel = new ui::DataGrid(this);
    dbgModel->setObjectName(QStringLiteral("dbgModel"));
    dbgModel->setReadOnly(true);
    dbgModel->setColumns(listColumns());
    dbgModel->setDataSet(dtsModel);
    btnOK = dialogButton(this, "btnOK", "确  定");
    btnCancel = dialogButton(this, "btnCancel", "取  消");
    auto* buttons = ui::buttonRow({btnOK, btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgModel, 1);
    layout->addLayout(buttons);
    resize(380, 300);
    connect(btnOK, &QPushButton::clicked, this, &TfrmReptModel::take);
    connect(dbgModel, &QAbstractItemView::doubleClicked, this, &TfrmReptModel::take);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Accepts even when the list is empty. ReportNo is then an empty string, which bAddClick treats as
// no model chosen.
void TfrmReptModel::take()
{
    ReportNo = dtsModel->isEmpty() ? QString() : dtsModel->fieldByName(QStringLiteral("ReportNo")).asString();
    accept();
}

// ---- New name ------------------------------------------------------------------------------

TfrmUpdateRptName::TfrmUpdateRptName(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateRptName"));
    setWindowTitle(QString());
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Wide enough for 22 capital Ms in the current font, so the width follows the font size.
    edtName->setMinimumWidth(edtName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 22);
    btnOK = dialogButton(this, "btnOK", "确 定");
    btnOK->setDefault(true);
    btnCancel = dialogButton(this, "btnCancel", "取 消");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报表名称："), this));
    row->addWidget(edtName);
    auto* buttons = ui::buttonRow({btnOK, btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // An empty name is accepted here too; bRenameClick checks the text afterwards.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- The manager -------------------------------------------------------------------------------

TfrmReportDesign::TfrmReportDesign(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmReportDesign"), parent)
{
    setWindowTitle(QStringLiteral("报表设计"));
    dtsRept = new db::DataSet(&connection(), this);
    dtsRept->setLockType(db::LockType::Optimistic);
    // The list query has a computed column, so the table that posted changes go to is named
    // outright.
    dtsRept->setUpdateTable(QStringLiteral("XTReport"));
    dbgRept = new ui::DataGrid(this);
    dbgRept->setObjectName(QStringLiteral("dbgRept"));
    // Cells can't be typed into, so changes have to go through the handlers, where shipped rows
    // are refused.
    dbgRept->setReadOnly(true);
    dbgRept->setColumns(listColumns());
    dbgRept->setDataSet(dtsRept);

    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Builds one text button, adds it to the toolbar and connects it to a handler of this form.
    // The captures by reference are fine because the lambda is used only inside this constructor.
    auto tool = [&](const char* name, const char* caption, void (TfrmReportDesign::*handler)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        b->setAutoRaise(true);
        toolbar->addWidget(b);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    btnAdd = tool("btnAdd", "新 增", &TfrmReportDesign::bAddClick);
    btnEdit = tool("btnEdit", "修 改", &TfrmReportDesign::bEditClick);
    btnRename = tool("btnRename", "改名", &TfrmReportDesign::bRenameClick);
    btnDelete = tool("btnDelete", "删 除", &TfrmReportDesign::bDeleteClick);
    btnExport = tool("btnExport", "导 出", &TfrmReportDesign::bExportClick);
    btnImport = tool("btnImport", "导 入", &TfrmReportDesign::bImportClick);
    btnQuit = tool("btnQuit", "退 出", &TfrmReportDesign::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addWidget(dbgRept, 1);
    resize(460, 360);
}

void TfrmReportDesign::InitForm()
{
    TfrmRootDialog::InitForm();
    // The query waits until here because the module number is assigned after construction.
    openList(*dtsRept, ReportModuleNo);
}

// Moves the list's cursor to the row as a side effect; false means that no row has this number.
bool TfrmReportDesign::toReport(qint64 reportNo)
{
    return dtsRept->locate(QStringLiteral("ReportNo"), db::Value(static_cast<std::int64_t>(reportNo)));
}

// True means the current row is shipped and the user has been told, so the caller must stop. An
// empty list gives false, so callers check for that themselves.
bool TfrmReportDesign::refusesShipped(const QString& message)
{
    if (dtsRept->isEmpty() || !dtsRept->fieldByName(QStringLiteral("IsDefault")).asBoolean())
        return false;
    tip(message);
    return true;
}

void TfrmReportDesign::openDesigner(const print::ReportTemplate& layout, const QString& name, qint64 reportNo)
{
    // Stays null when the window passed no rows; the designer then gets no fields and no preview
    // source. The source and the variables are handed over as pointers, so both are declared
    // before the designer and outlive it.
    std::unique_ptr<print::DataSetSource> source;
    if (ReportRows)
        source = std::make_unique<print::DataSetSource>(*ReportRows);
    print::ReportVariables variables;
    if (ReportOwner)
        ReportOwner->SetReportVariables(variables);
    const QStringList fields = source ? source->fieldNames() : QStringList();
    print::ReportDesigner designer(layout, name, fields, variables.names(), this);
    if (ReportOwner)
        designer.setFieldCaptions(forms::FieldCaptionsOf(*ReportOwner, ReportRows, fields));
    designer.setPreviewData(source.get(), &variables);
    // The number is captured by value, so each save goes to the row the session began with.
    designer.setSaveHandler([this, reportNo](const QByteArray& bytes, const QString& savedName) {
        // The session's own row, wherever the list's cursor stands.
        if (!toReport(reportNo))
            throw db::Error(db::ErrorCode::General, QStringLiteral("报表已被删除，不能保存！"));
        dtsRept->edit();
        dtsRept->fieldByName(QStringLiteral("Report")).setValue(db::Value(bytes));
        dtsRept->fieldByName(QStringLiteral("ReportName")).setAsString(savedName);
        dtsRept->fieldByName(QStringLiteral("ModuleNo")).setAsString(ReportModuleNo);
        dtsRept->post();
    });
    ui::runModal(designer);
}

void TfrmReportDesign::bAddClick()
{
    forms::TfrmRepNameInPut nameInput(this);
    // Cancelling or leaving the name empty ends here, before anything is written.
    if (ui::runModal(nameInput) != QDialog::Accepted || nameInput.ReportName.isEmpty())
        return;
    const QString name = nameInput.ReportName;
    TfrmReptModel model(connection(), ReportModuleNo, this);
    QString modelNo;
    // Cancelling the model dialog doesn't cancel the add; it only means starting from the default
    // layout.
    if (ui::runModal(model) == QDialog::Accepted)
        modelNo = model.ReportNo;

    // The layout to start from: the model's, else the window's default one.
    print::ReportTemplate layout = ReportOwner ? forms::DefaultReportLayout(*ReportOwner, ReportRows) : print::ReportTemplate();
    // toReport makes the model's row current so that its blob can be read, which has to happen
    // before append() moves on to the new row. A model with an empty blob leaves the default
    // layout in place.
    if (!modelNo.isEmpty() && toReport(modelNo.toLongLong())) {
        const QByteArray bytes = dtsRept->fieldByName(QStringLiteral("Report")).asBlob();
        if (!bytes.isEmpty())
            layout = print::ReportTemplate::fromBytes(bytes);
    }
    // The row is posted before designing because the save handler needs its ReportNo. Report isn't
    // filled yet, so closing the designer without saving leaves a named row with no layout, which
    // bEditClick opens with the default one.
    dtsRept->append();
    dtsRept->fieldByName(QStringLiteral("ReportName")).setAsString(name);
    dtsRept->fieldByName(QStringLiteral("ModuleNo")).setAsString(ReportModuleNo);
    dtsRept->fieldByName(QStringLiteral("IsDefault")).setAsBoolean(false);
    dtsRept->post();
    const qint64 reportNo = dtsRept->fieldByName(QStringLiteral("ReportNo")).asInteger();
    openDesigner(layout, name, reportNo);
}

void TfrmReportDesign::bEditClick()
{
    if (dtsRept->isEmpty() || dtsRept->fieldByName(QStringLiteral("ReportName")).asString().isEmpty())
        return;
    if (refusesShipped(QStringLiteral("系统默认样式不能修改，如需修改请新增一个样式再修改！ ")))
        return;
    const QByteArray bytes = dtsRept->fieldByName(QStringLiteral("Report")).asBlob();
    // Stored bytes come first, then the owner window's default layout, and a blank template when
    // there is no owner.
    const print::ReportTemplate layout = !bytes.isEmpty() ? print::ReportTemplate::fromBytes(bytes)
                                         : ReportOwner   ? forms::DefaultReportLayout(*ReportOwner, ReportRows)
                                                         : print::ReportTemplate();
    openDesigner(layout, dtsRept->fieldByName(QStringLiteral("ReportName")).asString(),
                 dtsRept->fieldByName(QStringLiteral("ReportNo")).asInteger());
}

void TfrmReportDesign::bRenameClick()
{
    // The empty test comes first because refusesShipped lets an empty list pass.
    if (dtsRept->isEmpty() || refusesShipped(QStringLiteral("系统默认样式不能改名！ ")))
        return;
    TfrmUpdateRptName rename(this);
    if (ui::runModal(rename) != QDialog::Accepted || rename.edtName->text().isEmpty())
        return;
    dtsRept->edit();
    dtsRept->fieldByName(QStringLiteral("ReportName")).setAsString(rename.edtName->text());
    dtsRept->post();
}

void TfrmReportDesign::bDeleteClick()
{
    // Checked before the question, so nobody is asked to confirm a deletion that would be refused.
    if (refusesShipped(QStringLiteral("系统默认样式不能删除！ ")))
        return;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("您确实要删除该报表吗？ ")) == ui::Answer::No)
        return;
    // refusesShipped also returns false for an empty list, so this test keeps deleteRecord from
    // running without a row.
    if (!dtsRept->isEmpty())
        dtsRept->deleteRecord();
}

void TfrmReportDesign::bExportClick()
{
    // Needs a current cell in the grid as well as a row. Shipped templates aren't refused, since
    // exporting changes nothing.
    if (dtsRept->isEmpty() || dbgRept->currentColumn() < 0)
        return;
    const QString chosen = ui::chooseSaveFile(QString(), FileFilter, dtsRept->fieldByName(QStringLiteral("ReportName")).asString());
    if (chosen.isEmpty())
        return;
    QFile file(chosen + QStringLiteral(".frf"));
    // The blob is written only if the file opened, and either failure is reported with the file's
    // own error text. A row without a layout writes zero bytes, which counts as success.
    if (!file.open(QIODevice::WriteOnly) || file.write(dtsRept->fieldByName(QStringLiteral("Report")).asBlob()) < 0) {
        common::ShowError(QStringLiteral("导出失败！") + file.errorString());
        return;
    }
    file.close();
    common::ShowInfo(QStringLiteral("导出成功！"));
}

void TfrmReportDesign::bImportClick()
{
    const QString chosen = ui::chooseOpenFile(QString(), FileFilter);
    if (chosen.isEmpty())
        return;
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        common::ShowError(QStringLiteral("导入失败！") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    QString name = QFileInfo(chosen).fileName();
    // Cuts the extension in either case to get the report name: for "Order.FRF" the index is 5,
    // four characters go and "Order" remains.
    const int extension = name.indexOf(QStringLiteral(".frf"), 0, Qt::CaseInsensitive);
    if (extension >= 0)
        name.remove(extension, 4);
    // Adds a new row each time and doesn't look for one of the same name.
    dtsRept->append();
    dtsRept->fieldByName(QStringLiteral("ModuleNo")).setAsString(ReportModuleNo);
    dtsRept->fieldByName(QStringLiteral("ReportName")).setAsString(name);
    dtsRept->fieldByName(QStringLiteral("Report")).setValue(db::Value(bytes));
    // The flag isn't part of the file, so a shipped template that is exported and imported again
    // comes back as an ordinary row that can be edited.
    dtsRept->fieldByName(QStringLiteral("IsDefault")).setAsBoolean(false);
    dtsRept->post();
}

} // namespace metadata
