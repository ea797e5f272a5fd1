/*
 * Derives a print layout from what a window shows, and lets the user turn it into a stored
 * template. The layout comes from the grid over the printed rows when the form has one, otherwise
 * from the bare fields of the data set. DesignNewReportTemplate asks for a name, hands the
 * designer that layout with captions, fields and report variables, and writes each save to
 * XTReport. The data source and the variables have to outlive the designer, which works on
 * pointers to them.
 */
#include "forms/ReportTemplates.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "forms/RootForm.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportDesigner.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace forms {

namespace {

bool isNumber(db::FieldType type)
{
    return type == db::FieldType::Integer || type == db::FieldType::Float;
}

// The caption each field name has most often among the account's column
// descriptions, by the name in lower case.
QHash<QString, QString> usualCaptions(db::Connection& connection)
{
    // Holds the winning caption per field; uses holds the count it won with.
    QHash<QString, QString> captions;
    QHash<QString, std::int64_t> uses;
    db::forEachRow(connection,
                   QStringLiteral("Select SqFieldName,CClientName,Count(*) From XTSqlField "
                                  "Where IsNull(CClientName,'')<>'' Group By SqFieldName,CClientName"),
                   [&](const db::Row& row) {
                       const QString field = row.toString(0).toLower();
                       const std::int64_t count = row.toInt(2);
                       // A strict comparison, so on a tie the caption read first stays. With
                       // counts 3, 5 and 5 for one field, the second caption is kept. Spellings
                       // that differ only in case compete for one entry, and their counts are not
                       // added together.
                       if (count > uses.value(field, 0)) {
                           uses.insert(field, count);
                           captions.insert(field, row.toString(1));
                       }
                   });
    return captions;
}

} // namespace

std::vector<print::ReportColumn> ReportColumnsOf(const ui::DataGrid& grid)
{
    std::vector<print::ReportColumn> columns;
    const db::DataSet* rows = grid.dataSet();
    for (const ui::GridColumn& c : grid.columnsInViewOrder()) {
        if (!c.visible)
            continue;
        print::ReportColumn column;
        column.fieldName = c.fieldName;
        column.title = c.title;
        column.widthPixels = ui::GridColumn::widthOrDefault(c.width);
        // Stays -1 when the grid has no data set or the column names no field of it. Such a column
        // is still printed, but as text, without a number format or a sum.
        const int field = rows ? rows->fieldIndex(c.fieldName) : -1;
        column.numeric = field >= 0 && isNumber(rows->columnInfo(field).type);
        if (field >= 0)
            column.numberFormat = const_cast<db::DataSet*>(rows)->field(field).displayFormat();
        // A footer sum set on a column that is not numeric is dropped here.
        column.sum = column.numeric && c.footerSum;
        columns.push_back(column);
    }
    return columns;
}

QStringList FieldCaptionsOf(const TfrmRoot& form, const db::DataSet* rows, const QStringList& fields)
{
    QStringList captions;
    const ui::DataGrid* shown = nullptr;
    // If several grids show these rows, the last one found supplies the titles.
    for (const ui::DataGrid* grid : form.findChildren<ui::DataGrid*>())
        if (rows && grid->dataSet() == rows)
            shown = grid;
    for (const QString& field : fields) {
        QString caption;
        if (shown) {
            const int column = shown->columnOfField(field);
            if (column >= 0)
                caption = shown->dataModel()->columns()[column].title;
        }
        if (caption.isEmpty() && rows && rows->fieldIndex(field) >= 0)
            caption = const_cast<db::DataSet*>(rows)->fieldByName(field).displayLabel();
        // A caption that only repeats the field name counts as none, which sends the field to the
        // lookup below.
        captions << (caption == field ? QString() : caption);
    }
    // A field the window's grid does not show (the goods' barcode on a line)
    // takes the caption the account's column descriptions give it most often.
    if (captions.contains(QString())) {
        // The query runs only when at least one caption is lacking. A field unknown there as well
        // keeps its empty string, so the result has one entry per field in the order of fields.
        const QHash<QString, QString> usual = usualCaptions(form.connection());
        for (int i = 0; i < fields.size(); ++i)
            if (captions[i].isEmpty())
                captions[i] = usual.value(fields[i].toLower());
    }
    return captions;
}

print::ReportTemplate DefaultReportLayout(const TfrmRoot& form, const db::DataSet* rows)
{
    if (rows) {
        // The first grid found over the rows decides the layout; the function returns from inside
        // the loop.
        for (const ui::DataGrid* grid : form.findChildren<ui::DataGrid*>())
            if (grid->dataSet() == rows) {
                const TfrmRoot::ReportDocument document = form.ReportDocumentParts();
                std::vector<print::ReportColumn> columns = ReportColumnsOf(*grid);
                if (!document.lineFields.isEmpty()) {
                    // lineFields sets both the choice and the order. With grid columns A, B, C and
                    // lineFields C, A the layout gets C, then A. A name that matches no visible
                    // column adds nothing, since ReportColumnsOf has already dropped the hidden
                    // ones.
                    std::vector<print::ReportColumn> chosen;
                    for (const QString& field : document.lineFields)
                        for (const print::ReportColumn& c : columns)
                            if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                                chosen.push_back(c);
                    columns = std::move(chosen);
                }
                print::DocumentParts parts;
                // Blanks that only space out a caption on screen are removed, so "日 期" becomes
                // "日期". The same text fills both halves of the pair; the value is not put into the
                // layout.
                for (const auto& [caption, value] : document.header)
                    parts.header.push_back({QString(caption).remove(QLatin1Char(' ')), QString(caption).remove(QLatin1Char(' '))});
                parts.capitalsOf = document.capitalsOf;
                return print::makeDefaultTemplate(columns, parts);
            }
    }
    // Without a grid the field names serve as titles, with no widths or sums set. Null rows end
    // the loop at once and leave a layout without columns.
    std::vector<print::ReportColumn> columns;
    for (int i = 0; rows && i < rows->fieldCount(); ++i) {
        const db::ColumnInfo& info = rows->columnInfo(i);
        print::ReportColumn column;
        column.fieldName = info.name;
        column.title = info.name;
        column.numeric = isNumber(info.type);
        columns.push_back(column);
    }
    return print::makeDefaultTemplate(columns);
}

TfrmRepNameInPut::TfrmRepNameInPut(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRepNameInPut"));
    setWindowTitle(QStringLiteral("报表名称输入"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMinimumWidth(edtName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 26);
    btnOK = new QPushButton(QStringLiteral("确  定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取  消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("报表名称"), this));
    nameRow->addWidget(edtName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);

    // Only this path sets ReportName, and it does so before accept, so after a cancel the name is
    // still empty. A name of blanks keeps the dialog open with the cursor in the field.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        const QString name = edtName->text().trimmed();
        if (name.isEmpty()) {
            common::ShowInfo(QStringLiteral("名称不能为空！"));
            edtName->setFocus();
            return;
        }
        ReportName = name;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DesignNewReportTemplate(TfrmRoot& form, const db::DataSet* rows)
{
    TfrmRepNameInPut nameInput(&form);
    if (ui::runModal(nameInput) != QDialog::Accepted || nameInput.ReportName.isEmpty())
        return;

    // Declared before the designer, as are the variables: locals are destroyed in reverse order,
    // so the designer goes first and never holds a dangling pointer to them.
    std::unique_ptr<print::DataSetSource> source;
    if (rows)
        source = std::make_unique<print::DataSetSource>(*rows);
    print::ReportVariables variables;
    form.SetReportVariables(variables);

    const QStringList fields = source ? source->fieldNames() : QStringList();
    print::ReportDesigner designer(DefaultReportLayout(form, rows), nameInput.ReportName, fields, variables.names(),
                                   &form);
    designer.setFieldCaptions(FieldCaptionsOf(form, rows, fields));
    designer.setPreviewData(source.get(), &variables);
    const QString moduleNo = form.ModuleNo;
    std::int64_t reportNo = 0;   // the row this session writes, once saved
    // The handler captures locals by reference, which holds because runModal returns only after
    // the designer is closed.
    designer.setSaveHandler([&](const QByteArray& bytes, const QString& name) {
        db::Connection& connection = form.connection();
        db::Parameters params;
        params.set(QStringLiteral("ReportName"), name);
        params.set(QStringLiteral("Report"), bytes);
        // The first save inserts a row and keeps its number; later saves in this session update
        // that row. Saving as "A" and then as "B" therefore leaves one row, named "B".
        if (reportNo == 0) {
            params.set(QStringLiteral("ModuleNo"), moduleNo);
            connection.execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                              "Values(:ModuleNo,:ReportName,:Report,0)"),
                               &params);
            // Read straight after the insert, before another statement on this connection can
            // change the value.
            reportNo = connection.lastInsertRowId();
        } else {
            params.set(QStringLiteral("ReportNo"), db::Value(reportNo));
            connection.execute(QStringLiteral("Update XTReport Set ReportName=:ReportName,Report=:Report "
                                              "Where ReportNo=:ReportNo"),
                               &params);
        }
    });
    ui::runModal(designer);
}

} // namespace forms
