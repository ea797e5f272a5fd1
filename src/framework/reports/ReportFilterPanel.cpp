// The report's filter panel: its controls made from the setup, the pickers
// wired to its edits by picker code, and the panel turned into filter rows.
#include "framework/reports/RootReport.h"

#include "forms/TypeBase.h"
#include "forms/registry/FormRegistry.h"
#include "masterdata/goods/GoodsLookup.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <vector>

namespace framework {

namespace {

// What each panel control carries: the column it compares, the column's
// caption, the operator code and the picker code.
const char* const FieldProperty = "FieldsName";
const char* const CaptionProperty = "CFieldName";
const char* const TagProperty = "Tag";
const char* const PickerProperty = "HelpContext";
// Set to true on an edit whose text is a date. On other controls the property is absent, which
// reads as false.
const char* const DateBoxProperty = "DateBox";
// Marks a control kept off the screen, so that clearHiddenFills can tell it from one the user
// sees.
const char* const HiddenProperty = "HiddenFilter";

int pickerOf(const QObject* control)
{
    // A control without the property gives 0, which is no picker code.
    return control->property(PickerProperty).toInt();
}

bool isDateBox(const QObject* control)
{
    return control->property(DateBoxProperty).toBool();
}

// The date a plain date box holds: typed as a date editor takes it (with or
// without separators), or a date with its time of day.
QDate dateOfText(const QString& text)
{
    // The second format is tried only when the first reading fails: "2024-03-05 00:00:00" then
    // gives 2024-03-05. Text that fits neither gives an invalid date, which callers must test for.
    QDate day = ui::DateEdit::parseTyped(text);
    if (!day.isValid())
        day = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
    return day;
}

// A lookup picker: the lookup, the column it is opened on and written from,
// and its extra condition.
struct LookupPicker {
    int code;
    // The shared signature lets RunPicker call the lookups through one loop. A lookup with other
    // arguments, like the department's, needs its own branch there and in isPickerCode.
    bool (*lookup)(db::Connection&, const QString&, const QString&, const QString&, db::DataSet&);
    const char* column;
    const char* extraWhere;
};

// Store appears under 3, 31 and 32 because RunPicker fills all edits with the same code at once;
// separate codes keep two store edits independent of each other.
const LookupPicker kLookups[] = {
    {1, &masterdata::LookupSupplier, "SupplierName", ""},
    {2, &masterdata::LookupClient, "ClientName", ""},
    {3, &masterdata::LookupStore, "StoreName", ""},
    {4, &masterdata::LookupSettleAccount, "AccSubjectName", ""},
    {6, &masterdata::LookupSalesman, "EmployeeName", ""},
    {7, &goods::LookupGoods, "GoodsName", ""},
    {11, &masterdata::LookupExpense, "ExpenseName", "1=1"},
    {12, &masterdata::LookupShop, "ShopName", ""},
    {13, &masterdata::LookupCashier, "CashierName", ""},
    {31, &masterdata::LookupStore, "StoreName", ""},
    {32, &masterdata::LookupStore, "StoreName", ""},
    {33, &masterdata::LookupProcess, "ProcessName", ""},
    {34, &masterdata::LookupWorkCenter, "WCenterName", ""},
    {60, &masterdata::LookupEmployee, "EmployeeName", ""},
};

// The category dialogs: their class, by picker code 8, 9 and 10.
QString categoryDialogOf(int code)
{
    // The empty result doubles as the test for "not a category code" in isPickerCode, RunPicker,
    // BuildFilterRows and ParameterValues. A new category code also needs its path member chosen
    // in the last three.
    switch (code) {
    case 8: return QStringLiteral("TfrmSupplierType");
    case 9: return QStringLiteral("TfrmClientTpye");
    case 10: return QStringLiteral("TfrmGoodsType");
    default: return {};
    }
}

bool isPickerCode(int code)
{
    // Codes 5 and 8 to 10 are tested apart because they have no row in kLookups. A code that fails
    // here gets no button, tooltip or event filter.
    if (code == 5 || !categoryDialogOf(code).isEmpty())
        return true;
    for (const LookupPicker& p : kLookups)
        if (p.code == code)
            return true;
    return false;
}

// One filter condition: the panel's operator code, the DataType written to the filter row (1 text,
// 2 number, 3 date, 4 category path) and the operator word written beside it.
struct Operator {
    int code;
    int dataType;
    const char* word;
};
// Codes 31 and 32 share a word because they are the two ends of one range row. Code 4 has the same
// word as 26, and only its data type tells them apart.
const Operator kOperators[] = {
    {11, 2, "等于"}, {12, 2, "不等于"}, {13, 2, "大于"}, {14, 2, "小于"}, {15, 2, "大于等于"}, {16, 2, "小于等于"},
    {21, 1, "等于"}, {22, 1, "不等于"}, {23, 1, "包含"}, {24, 1, "不包含"}, {25, 1, "左包含"}, {26, 1, "右包含"},
    {4, 4, "右包含"}, {31, 3, "属于"}, {32, 3, "属于"}, {33, 3, "等于"},
};

// Null means the code sets no condition, as with 0; BuildFilterRows skips such a control.
const Operator* operatorOf(int code)
{
    for (const Operator& op : kOperators)
        if (op.code == code)
            return &op;
    return nullptr;
}

} // namespace

// Lays the setup's controls out in a grid, four label and control pairs to a row, and puts the
// query button after the last row's pairs. Hidden controls are created and registered like the
// others but take no place in the grid.
void TfrmRootReport::buildFilterPanel()
{
    auto* layout = new QGridLayout(pnlSimpleQuery);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(3);
    constexpr int PairsPerRow = 4;
    // Counts shown controls only. Place 5 falls in row 5 / 4 = 1, with its label in column 2 * (5
    // % 4) = 2 and its control in column 3.
    int place = 0;
    for (const FilterControl& f : setup_.filters) {
        QWidget* control = nullptr;
        switch (f.kind) {
        case FilterControl::Edit:
        case FilterControl::DateBox: {
            auto* edit = new QLineEdit(pnlSimpleQuery);
            if (f.kind == FilterControl::DateBox) {
                edit->setProperty(DateBoxProperty, true);
                edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
            }
            control = edit;
            break;
        }
        case FilterControl::Combo: {
            auto* combo = new QComboBox(pnlSimpleQuery);
            combo->setEditable(true);
            combo->addItems(f.items);
            // Adding items to an empty combo selects the first one, which would then filter from
            // the start; -1 leaves the combo blank.
            combo->setCurrentIndex(-1);
            control = combo;
            break;
        }
        case FilterControl::DatePicker: {
            auto* date = new ui::DateEdit(pnlSimpleQuery);
            if (!f.format.isEmpty())
                date->setDisplayFormat(f.format);
            control = date;
            break;
        }
        case FilterControl::CheckBox:
            // The tick carries its own text, so no separate label is made for it below.
            control = new QCheckBox(f.label, pnlSimpleQuery);
            break;
        }
        // The name has to be set before pickerButton runs, which builds the button's name from it.
        control->setObjectName(f.objectName.isEmpty() ? QStringLiteral("filter%1").arg(place) : f.objectName);
        // This stores the picker code on the control, and pickerButton reads it from there, so the
        // call must come first.
        addFilterControl(control, f);
        if (f.hidden) {
            // On the panel, filtering when filled by code, but not shown.
            control->setVisible(false);
            control->setProperty(HiddenProperty, true);
            continue;
        }
        control->setMinimumWidth(110);
        if (f.kind != FilterControl::CheckBox) {
            auto* label = new QLabel(f.label, pnlSimpleQuery);
            label->setBuddy(control);
            layout->addWidget(label, place / PairsPerRow, 2 * (place % PairsPerRow), Qt::AlignRight);
        }
        const int row = place / PairsPerRow;
        const int column = 2 * (place % PairsPerRow) + 1;
        if (QToolButton* button = pickerButton(control)) {
            auto* cell = new QHBoxLayout;
            cell->setSpacing(1);
            cell->addWidget(control, 1);
            cell->addWidget(button);
            layout->addLayout(cell, row, column);
        } else {
            layout->addWidget(control, row, column);
        }
        ++place;
    }
    // Rounds up to whole rows: 5 controls give (5 + 3) / 4 = 2, so the button goes to row 1. With
    // no shown control the count is 0, and qMax keeps the button in row 0.
    const int rows = (place + PairsPerRow - 1) / PairsPerRow;
    layout->addWidget(suiBtQuery, qMax(rows - 1, 0), 2 * PairsPerRow, Qt::AlignLeft);
    // The empty column after the button takes the spare width, so the pairs stay together on the
    // left.
    layout->setColumnStretch(2 * PairsPerRow + 1, 1);
    pnlSimpleQuery->setVisible(!setup_.filters.empty());
}

// Stores a control's settings as properties, which the filter, parameter and drill-down code reads
// back instead of going to the setup again.
void TfrmRootReport::addFilterControl(QWidget* control, const FilterControl& f)
{
    control->setProperty(FieldProperty, f.field);
    control->setProperty(CaptionProperty, f.caption);
    control->setProperty(TagProperty, f.tag);
    control->setProperty(PickerProperty, f.picker);
    if (f.kind == FilterControl::DateBox)
        control->setProperty(DateBoxProperty, true);
    // The order here is the panel's order. It decides the order of the filter rows and which
    // control wins where several match a parameter.
    filterControls_.push_back(control);
    // An edit with a picker opens it on a double click and on Enter.
    if (qobject_cast<QLineEdit*>(control) && isPickerCode(f.picker)) {
        control->installEventFilter(this);
        static_cast<QLineEdit*>(control)->setToolTip(QStringLiteral("双击或回车选择"));
    }
}

// Makes the small button beside an edit that has a picker; null for any other control, which then
// fills its grid cell alone. The button belongs to the panel but isn't in filterControls_, so it
// never counts as a condition.
QToolButton* TfrmRootReport::pickerButton(QWidget* control)
{
    const int code = control->property(PickerProperty).toInt();
    if (!qobject_cast<QLineEdit*>(control) || !isPickerCode(code))
        return nullptr;
    auto* button = new QToolButton(pnlSimpleQuery);
    button->setObjectName(control->objectName() + QStringLiteral("Button"));
    button->setText(QStringLiteral("......."));
    button->setProperty(PickerProperty, code);
    // Clicking the button leaves the keyboard focus where it was and keeps the button out of the
    // tab order.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, code] { RunPicker(code); });
    return button;
}

// Opens the picker from inside an edit. Only edits given this filter by addFilterControl arrive
// here for that purpose; other events go on to the base class.
bool TfrmRootReport::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && edit->parent() == pnlSimpleQuery) {
        // Key_Return is the main key and Key_Enter the one on the number pad, so both are tested.
        const bool enter = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (event->type() == QEvent::MouseButtonDblClick || enter) {
            RunPicker(pickerOf(edit));
            // Returning true ends the event here, so the double click doesn't also select a word
            // and Enter isn't handled a second time.
            return true;
        }
    }
    return TfrmRootMDI::eventFilter(watched, event);
}

// Finds a control by its object name, taking the first match in panel order; null when there is
// none, so callers must check.
QWidget* TfrmRootReport::filterControl(const QString& objectName) const
{
    for (QWidget* control : filterControls_)
        if (control->objectName() == objectName)
            return control;
    return nullptr;
}

// Runs the dialog or lookup of a picker code and writes the chosen name into the edits that carry
// the code. Category codes are handled first, then department, then the lookup table; an unknown
// code does nothing. When nothing is picked the edits are emptied, which removes their condition.
void TfrmRootReport::RunPicker(int pickerCode)
{
    std::vector<QLineEdit*> edits;
    for (QWidget* control : filterControls_)
        if (auto* edit = qobject_cast<QLineEdit*>(control); edit && pickerOf(edit) == pickerCode)
            edits.push_back(edit);
    auto fill = [&edits](const QString& text) {
        for (QLineEdit* edit : edits)
            edit->setText(text);
    };

    if (const QString dialogClass = categoryDialogOf(pickerCode); !dialogClass.isEmpty()) {
        // A reference to the member itself, because the picked path is stored beside the visible
        // name and read later by BuildFilterRows and ParameterValues.
        QString& path = pickerCode == 8 ? SupplierTypeCode : pickerCode == 9 ? ClientTypeCode : GoodsTypeCode;
        // The unique_ptr owns the form and deletes it when this block is left, so the picked
        // values must be copied out before the return.
        const std::unique_ptr<QWidget> form(
            forms::createForm(dialogClass, forms::FormRequest{.connection = &connection()}));
        auto* dialog = qobject_cast<forms::TfrmTypeBase*>(form.get());
        if (!dialog)
            return;
        // Passing the window flags again keeps the dialog a window of its own; setParent without
        // them would turn it into a child widget inside the report.
        dialog->setParent(this, dialog->windowFlags());
        dialog->ShowModal();
        if (!dialog->PickedNo.isEmpty()) {
            fill(dialog->PickedName);
            path = dialog->PickedAutoCode;
        } else {
            fill(QString());
            // The path is cleared along with the name, so no old category stays behind an empty
            // edit.
            path.clear();
        }
        return;
    }

    db::DataSet picked(&connection());
    if (pickerCode == 5) {
        masterdata::LookupDepartment(connection(), picked);
        fill(picked.isOpen() && !picked.isEmpty() ? picked.fieldByName(QStringLiteral("DepartMentName")).asString()
                                                  : QString());
        return;
    }
    for (const LookupPicker& p : kLookups) {
        if (p.code != pickerCode)
            continue;
        const QString column = QString::fromLatin1(p.column);
        // The returned flag isn't used; whether something was picked is judged from the data set
        // being open and holding a row.
        p.lookup(connection(), column, QString(), QString::fromLatin1(p.extraWhere), picked);
        fill(picked.isOpen() && !picked.isEmpty() ? picked.fieldByName(column).asString() : QString());
        return;
    }
}

// Turns the panel into rows of a filter table, one for each condition. A control adds nothing when
// its column or value is empty or its operator code is unknown. The two ends of a date range on
// one column are joined in one row.
void TfrmRootReport::BuildFilterRows(db::DataSet& rows)
{
    if (rows.isOpen())
        rows.close();
    rows.setConnection(&connection());
    rows.setLockType(db::LockType::BatchOptimistic);
    rows.setLocalOnly(true);   // the rows live in memory only
    // The condition is never true, so the query brings the table's columns without rows, and the
    // loop below can append to that layout.
    rows.setCommandText(QStringLiteral("select * from XTFilterTemp where 1=2"));
    rows.open();

    for (QWidget* control : filterControls_) {
        QString column = control->property(FieldProperty).toString().trimmed();
        const QString caption = control->property(CaptionProperty).toString();
        // The code is a local copy, since the branches below may replace it: with 4 for a
        // category, or with 0 for a control that can't filter.
        int code = control->property(TagProperty).toInt();
        QString value;
        if (auto* date = qobject_cast<ui::DateEdit*>(control)) {
            const QDate day = date->dateOrNull();
            value = day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            value = edit->text();
            const int picker = pickerOf(edit);
            if (!categoryDialogOf(picker).isEmpty()) {
                // A category filters by the path picked, as long as its edit shows a name.
                const QString& path = picker == 8 ? SupplierTypeCode : picker == 9 ? ClientTypeCode : GoodsTypeCode;
                // The edit shows the category's name, but the path is what gets compared. Testing
                // the edit's text means that emptying it by hand drops the condition even though
                // the path member is still set.
                value = edit->text().isEmpty() ? QString() : path;
                code = 4;
            } else if (isDateBox(edit)) {
                const QDate day = dateOfText(value);
                value = day.toString(QStringLiteral("yyyy-MM-dd"));
                // Text that isn't a date makes the control count as unfilled, so it is left out
                // instead of being compared as typed.
                if (!day.isValid())
                    column.clear();
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            value = combo->currentText();
        } else {
            code = 0;
        }
        const Operator* op = operatorOf(code);
        if (column.isEmpty() || value.isEmpty() || !op)
            continue;
        // Number and text conditions each get a row, so "greater than 10" and "less than 20" on
        // one column both apply. Date conditions first look for a row of the same column to
        // complete.
        if (op->dataType != 3) {
            rows.append();
        } else if (!rows.locate(QStringLiteral("FieldsName"), db::Value(column))) {
            rows.append();
        } else {
            rows.edit();
        }
        rows.fieldByName(QStringLiteral("FieldsName")).setAsString(column);
        rows.fieldByName(QStringLiteral("CFieldName")).setAsString(caption);
        rows.fieldByName(QStringLiteral("DataType")).setAsInteger(op->dataType);
        rows.fieldByName(QStringLiteral("Operator")).setAsString(QString::fromUtf8(op->word));
        if (code == 33) {
            // A single day: the converter compares the first value, so both hold the day.
            rows.fieldByName(QStringLiteral("CValue1")).setAsString(value);
            rows.fieldByName(QStringLiteral("CValue2")).setAsString(value);
            rows.fieldByName(QStringLiteral("CValue")).setAsString(value);
        } else if (op->dataType == 3) {
            // Code 31 fills the first value and 32 the second, and the shown text is rebuilt each
            // time. With 2024-01-01 and 2024-01-31 the second pass leaves "2024-01-01至2024-01-31"
            // in CValue.
            rows.fieldByName(code == 31 ? QStringLiteral("CValue1") : QStringLiteral("CValue2")).setAsString(value);
            rows.fieldByName(QStringLiteral("CValue")).setAsString(
                rows.fieldByName(QStringLiteral("CValue1")).asString() + QStringLiteral("至")
                + rows.fieldByName(QStringLiteral("CValue2")).asString());
        } else {
            rows.fieldByName(QStringLiteral("CValue1")).setAsString(value);
            rows.fieldByName(QStringLiteral("CValue")).setAsString(value);
        }
        rows.post();
    }
}

namespace {

// The table is created on first use, so a pass can be registered during static initialisation,
// whichever source file is initialised first.
QHash<QString, ReportPostPass>& postPasses()
{
    static QHash<QString, ReportPostPass> passes;
    return passes;
}

} // namespace

// Registering a name again replaces the earlier pass.
void registerReportPostPass(const QString& name, ReportPostPass pass)
{
    postPasses().insert(name, std::move(pass));
}

// Runs the named pass on the loaded rows in place. An unregistered name throws, so a report never
// goes on with rows that missed their pass.
void TfrmRootReport::runPostPass(const QString& name, db::DataSet& rows)
{
    const auto pass = postPasses().constFind(name);
    if (pass == postPasses().constEnd())
        throw std::runtime_error(QStringLiteral("no post-pass %1 is registered").arg(name).toStdString());
    (*pass)(rows);
}

// Gives each of the setup's parameters a value from the panel. A date range end is found by its
// operator code, 31 or 32, the other kinds by their column without regard to case. A parameter
// with no matching control, or whose text can't be read as its kind, is still set, with an empty
// Value.
db::Parameters TfrmRootReport::ParameterValues() const
{
    db::Parameters values;
    for (const ReportParameter& p : setup_.parameters) {
        db::Value value;
        const bool date = p.kind == ReportParameter::BeginDate || p.kind == ReportParameter::EndDate;
        const int tag = p.kind == ReportParameter::BeginDate ? 31 : 32;
        for (QWidget* control : filterControls_) {
            if (date ? control->property(TagProperty).toInt() != tag
                     : control->property(FieldProperty).toString().compare(p.field, Qt::CaseInsensitive) != 0)
                continue;
            QString text;
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                text = edit->text();
            else if (auto* combo = qobject_cast<QComboBox*>(control))
                text = combo->currentText();
            else if (auto* picker = qobject_cast<ui::DateEdit*>(control))
                text = picker->dateOrNull().toString(QStringLiteral("yyyy-MM-dd"));
            switch (p.kind) {
            case ReportParameter::BeginDate:
            case ReportParameter::EndDate:
            case ReportParameter::Date:
                // Both ends of a range become midnight at the start of their day, so the end date
                // 2024-01-31 is passed as 2024-01-31 00:00.
                if (const QDate day = dateOfText(text); day.isValid())
                    value = db::Value(QDateTime(day, QTime(0, 0)));
                break;
            case ReportParameter::Text: value = db::Value(text); break;
            case ReportParameter::Trimmed: value = db::Value(text.trimmed()); break;
            case ReportParameter::Number:
            case ReportParameter::NumberOrStop: {
                // Empty text and text such as "12a" both leave the value Null. For NumberOrStop
                // the two cases are told apart by ParameterNumbersRead, not here.
                bool ok = false;
                const double number = text.trimmed().toDouble(&ok);
                if (ok)
                    value = db::Value(number);
                break;
            }
            case ReportParameter::Check: {
                auto* box = qobject_cast<QCheckBox*>(control);
                value = db::Value(QString::fromLatin1(box && box->isChecked() ? "1" : "0"));
                break;
            }
            case ReportParameter::Category: {
                const int picker = pickerOf(control);
                const QString& path = picker == 8 ? SupplierTypeCode : picker == 9 ? ClientTypeCode : GoodsTypeCode;
                // The picker test matters because the choice above falls back to the goods path
                // for any code other than 8 and 9; a control without a category picker gets an
                // empty string instead.
                value = db::Value(text.isEmpty() || categoryDialogOf(picker).isEmpty() ? QString() : path);
                break;
            }
            }
            // Leaves the control loop, not the switch: the first matching control decides, even
            // when its text gave no value.
            break;
        }
        values.set(p.name, value);
    }
    return values;
}

// Tells whether the NumberOrStop parameters can be read as numbers. It has to be asked separately,
// since ParameterValues turns unreadable text into Null without a sign. "12.5" and an empty edit
// pass, "12a" fails.
bool TfrmRootReport::ParameterNumbersRead() const
{
    for (const ReportParameter& p : setup_.parameters) {
        if (p.kind != ReportParameter::NumberOrStop)
            continue;
        for (QWidget* control : filterControls_) {
            auto* edit = qobject_cast<QLineEdit*>(control);
            if (!edit || control->property(FieldProperty).toString().compare(p.field, Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const QString text = edit->text().trimmed();
            text.toDouble(&ok);
            if (!text.isEmpty() && !ok)
                return false;
            // Only the first edit on the column is checked, the same one ParameterValues would
            // read from among the edits.
            break;
        }
    }
    return true;
}

// Puts a period into the controls with codes 31 and 32. A single-day control, code 33, keeps its
// date, and so does a plain edit not marked as a date box.
void TfrmRootReport::setPanelDates(const QDate& first, const QDate& last)
{
    for (QWidget* control : filterControls_) {
        const int tag = control->property(TagProperty).toInt();
        if (tag != 31 && tag != 32)
            continue;
        const QDate day = tag == 31 ? first : last;
        if (auto* date = qobject_cast<ui::DateEdit*>(control))
            date->setDateOrNull(day);
        else if (auto* edit = qobject_cast<QLineEdit*>(control); edit && isDateBox(edit))
            edit->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// Carries the other report's conditions into this panel for a drill-down. Category paths come
// first, then the copied controls, then the values from the current row, which therefore replace a
// copied text on the same column. The other report must still stand on the row drilled from.
void TfrmRootReport::copyPanelFrom(const TfrmRootReport& other)
{
    // A category edit filters by its path, not its name, so copying the name alone would pair it
    // with whatever path this window held.
    if (other.setup().drillCopiesCategoryPaths) {
        SupplierTypeCode = other.SupplierTypeCode;
        ClientTypeCode = other.ClientTypeCode;
        GoodsTypeCode = other.GoodsTypeCode;
    }
    // The date controls ("dates") and the controls of the columns the other
    // report's drill-down copies, each into this panel's control of the same
    // column and operator.
    const QStringList& copies = other.setup().drillCopies;
    auto copied = [&copies](const QWidget* control) {
        const int tag = control->property(TagProperty).toInt();
        return (copies.contains(QLatin1String("dates")) && (tag == 31 || tag == 32))
            || copies.contains(control->property(FieldProperty).toString(), Qt::CaseInsensitive);
    };
    // The same column is the same name, or failing that the same name
    // without its table alias (OrderNo here, a.OrderNo there); each control
    // takes one value, so a panel's second edit on a column fills the
    // other's second.
    std::vector<const QWidget*> filled;
    auto sameControl = [this, &filled](const QWidget* from) -> QWidget* {
        // "a.OrderNo" becomes "OrderNo". Without a dot indexOf gives -1, so mid starts at 0 and
        // keeps the whole name.
        const auto bare = [](const QString& field) { return field.mid(field.indexOf(QLatin1Char('.')) + 1); };
        const QString field = from->property(FieldProperty).toString();
        // The full names are compared across the whole panel before the bare ones, so b.OrderNo
        // isn't given a value meant for a.OrderNo when both are present.
        for (const bool qualified : {true, false})
            for (QWidget* to : filterControls_) {
                const QString toField = to->property(FieldProperty).toString();
                if ((qualified ? toField.compare(field, Qt::CaseInsensitive)
                               : bare(toField).compare(bare(field), Qt::CaseInsensitive)) == 0
                    && to->property(TagProperty) == from->property(TagProperty)
                    && std::find(filled.begin(), filled.end(), to) == filled.end()) {
                    filled.push_back(to);
                    return to;
                }
            }
        return nullptr;
    };
    for (QWidget* from : other.filterControls_) {
        QWidget* to = copied(from) ? sameControl(from) : nullptr;
        if (!to)
            continue;
        // A value passes only between controls of the same kind; a pair of different kinds is left
        // as it is.
        if (auto* date = qobject_cast<ui::DateEdit*>(from); date && qobject_cast<ui::DateEdit*>(to))
            static_cast<ui::DateEdit*>(to)->setDateOrNull(date->dateOrNull());
        else if (auto* edit = qobject_cast<QLineEdit*>(from); edit && qobject_cast<QLineEdit*>(to))
            static_cast<QLineEdit*>(to)->setText(edit->text());
        else if (auto* combo = qobject_cast<QComboBox*>(from); combo && qobject_cast<QComboBox*>(to))
            static_cast<QComboBox*>(to)->setCurrentText(combo->currentText());
    }
    // The edits the drill-down fills from the other report's current row.
    db::DataSet& row = *other.dtsReport;
    // Here the column must match with its alias, and each edit on it is filled. An empty report
    // clears these edits instead of leaving an earlier row's value.
    for (const DrillFill& fill : other.setup().drillFills)
        for (QWidget* to : filterControls_)
            if (auto* edit = qobject_cast<QLineEdit*>(to);
                edit && to->property(FieldProperty).toString().compare(fill.field, Qt::CaseInsensitive) == 0)
                edit->setText(row.isEmpty() ? QString() : row.fieldByName(fill.column).asString());
}

// Empties the hidden edits that a drill-down from the other report filled. BuildFilterRows reads
// hidden controls as well, so a value left there would go on narrowing the rows unseen. Visible
// edits keep theirs, since the user can see and change them.
void TfrmRootReport::clearHiddenFills(const TfrmRootReport& other)
{
    for (const DrillFill& fill : other.setup().drillFills)
        for (QWidget* to : filterControls_)
            if (auto* edit = qobject_cast<QLineEdit*>(to); edit && to->property(HiddenProperty).toBool()
                && to->property(FieldProperty).toString().compare(fill.field, Qt::CaseInsensitive) == 0)
                edit->clear();
}

} // namespace framework
