#pragma once
// Print templates a window has before anyone designed one, and the making of
// a new one from the print menu's "报表设计器".
//
// A template row whose layout is still empty (created, never saved in the
// designer) prints with the default layout: the report title, the grid's
// visible columns in screen order under their titles, one line per row and
// the sums of the columns whose footer sums them.

#include "platform/print/DefaultTemplate.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QPushButton;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace forms {

class TfrmRoot;

// The grid's visible columns in screen order as the default layout prints
// them: title, width, numbers (integer and real fields) aligned right, summed
// when the grid's footer sums them.
std::vector<print::ReportColumn> ReportColumnsOf(const ui::DataGrid& grid);

// The default layout for the rows a form prints: the columns of the form's
// grid that shows those rows, or else one column per field.
print::ReportTemplate DefaultReportLayout(const TfrmRoot& form, const db::DataSet* rows);

// What the designer's field list shows for the fields: the title of the
// column that shows each field in the form's grid over those rows, else the
// field's display label, else the caption the account's column descriptions
// give the field most often; empty where there is none but the name itself.
QStringList FieldCaptionsOf(const TfrmRoot& form, const db::DataSet* rows, const QStringList& fields);

// "报表名称输入": the name of a new template. 确定 with a blank name says
// "名称不能为空！" and stays; otherwise the trimmed text is the name.
class TfrmRepNameInPut : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRepNameInPut(QWidget* parent = nullptr);

    QString ReportName;   // set when 确定 closed the dialog
    QLineEdit* edtName;
    QPushButton* btnOK;       // 确  定
    QPushButton* btnCancel;   // 取  消
};

// What "报表设计器" does until a template manager is registered: asks for a
// name, opens the designer on the default layout with the form's fields and
// report variables, and stores each save as one new XTReport row of the
// form's module (later saves of the same session update that row, under the
// name saved with). Nothing is stored when the designer is left unsaved.
void DesignNewReportTemplate(TfrmRoot& form, const db::DataSet* rows);

} // namespace forms
