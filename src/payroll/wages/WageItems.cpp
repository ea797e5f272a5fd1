/*
 * Lists the wage items and edits one of them, including its formula. The editor shows the formula
 * in display form and keeps the (column, name) pairs in Fields, which FormShow fills and every
 * rewriting uses. CheckFormula turns the text into its stored form, tests it on a rebuilt TextGX
 * and leaves it in TestedFormula. CheckInputs has to pass before SaveRecord, because SaveRecord
 * stores TestedFormula and not the text on the page.
 */
#include "payroll/wages/WageItems.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Text.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wages {

using common::qs;

namespace {

// A message box captioned "错误" with the error icon.
void errorBox(const QString& text)
{
    ui::ask(qs("错误"), text, ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok);
}

const forms::BaseListSetup ListSetup{.formName = "frmGZWageItem",
                                     .caption = "工资项目",
                                     .dataNo = "SQLGZWageItem",
                                     .mainTable = "GZWageItem",
                                     .editorClass = "TfrmGZWageItemEdit"};

// The constructor of the editor finds some of these inputs by the object names given here;
// renaming one breaks that lookup without a compile error.
forms::RecordEditorSetup editorSetup()
{
    return {.formName = "frmGZWageItemEdit",
            .caption = "工资项目编辑",
            .inputs = {forms::edit("项目编号", "WageCode", "suidbWageCode"), forms::edit("项目名称", "WageName", "suidbWageName"),
                       forms::check("是否停用", "CLOSED", "suidbClosed"), forms::check("是否计算", "ISCALC", "suidbIsCalc"),
                       forms::check("是否固定", "ISBase", "suidbIsBase")},
            // A copy of the saved item would carry its key and column name.
            .closesAfterSave = true,
            .width = 560};
}

} // namespace

// ---- The list ------------------------------------------------------------------------------

TfrmGZWageItem::TfrmGZWageItem(QWidget* parent) : TfrmRootBaseInfo(ListSetup, parent)
{
    // The key is the item's id, which currentItem compares with CurrentKey.
    KeyField = qs("WAGEITEMID");
}

// Reads the items from the database again instead of trusting the grid row, which may be out of
// date. Without a match it returns an empty item with id 0.
WageItem TfrmGZWageItem::currentItem()
{
    const int id = CurrentKey().toInt();
    for (const WageItem& item : allItems(connection()))
        if (item.id == id)
            return item;
    return {};
}

void TfrmGZWageItem::bEditClick()
{
    if (CurrentKey().isEmpty())
        return;
    // The flag is checked before the base class opens the editor, so a fixed item never gets that
    // far.
    if (currentItem().isBase) {
        common::ShowInfo(qs("固定工资项目,不能修改"));
        return;
    }
    TfrmRootBaseInfo::bEditClick();
}

void TfrmGZWageItem::bDeleteOrderClick()
{
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    const WageItem item = currentItem();
    // Asked before the question, so that the user is not made to confirm a deletion that would be
    // refused anyway.
    if (const QString refusal = itemDeleteRefusal(connection(), item); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    if (ui::ask(qs("询问"), qs("确实要删除该资料吗？"), ui::MessageIcon::Question, ui::MessageButtons::YesNo, ui::Answer::No)
        != ui::Answer::Yes)
        return;
    db::Connection& c = connection();
    try {
        c.beginTrans();
        // Under the write lock: a wage document saved or a formula written
        // since the question holds the item now.
        if (const QString refusal = itemDeleteRefusal(c, item); !refusal.isEmpty()) {
            // The transaction ends before the message box opens, so no lock is held while the user
            // reads it.
            c.rollbackTrans();
            common::ShowInfo(refusal);
            return;
        }
        deleteItem(c, item);
        c.commitTrans();
    } catch (const std::exception& e) {
        // The error may have come from beginTrans itself, with no transaction open to roll back.
        if (c.inTransaction())
            c.rollbackTrans();
        errorBox(qs("错误！原因：") + QString::fromStdString(e.what()));
        return;
    }
    // The log entry and the reload come after the commit, so a failed or refused deletion leaves
    // neither.
    WriteUserLog(common::CurrentUserName, qs("删除") + ModuleCaption + key);
    OpenList(ListCondition);
    ReturnToRow(key, true);
}

// ---- The editor ----------------------------------------------------------------------------

TfrmGZWageItemEdit::TfrmGZWageItemEdit(QWidget* owner) : TfrmRootSet(editorSetup(), owner)
{
    chkCalc_ = pnlBody->findChild<ui::DBCheckBox*>(qs("suidbIsCalc"));
    // The user cannot change the fixed flag here; SaveRecord stores 0 for it when it is null.
    if (auto* fixed = pnlBody->findChild<ui::DBCheckBox*>(qs("suidbIsBase")))
        fixed->hide();

    rgAddFlag = new QGroupBox(qs("增减项"));
    rgAddFlag->setObjectName(qs("rgAddFlag"));
    addFlagButtons = new QButtonGroup(this);
    auto* flags = new QHBoxLayout(rgAddFlag);
    for (const char* caption : {"增项", "减项"}) {
        auto* button = new QRadioButton(qs(caption), rgAddFlag);
        // The button count before adding becomes the id: 增项 gets 0 and 减项 gets 1. FormShow and
        // SaveRecord use these ids as the values of ADDFLAG, so the order of the captions matters.
        addFlagButtons->addButton(button, addFlagButtons->buttons().size());
        flags->addWidget(button);
    }
    addInput(QString(), rgAddFlag);

    // The pages: 基本设置 holds the inputs, 计算工式 the formula.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // The base class has placed the panel in the window's layout; it is taken out there before it
    // moves onto the first page.
    layout->removeWidget(pnlBody);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(qs("pcMain"));
    auto* settings = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(pnlBody);
    settingsLayout->addStretch(1);
    pcMain->addTab(settings, qs("基本设置"));

    tsFormula = new QWidget;
    tsFormula->setObjectName(qs("tsFormula"));
    auto* formula = new QGridLayout(tsFormula);
    txtSql = new QPlainTextEdit(tsFormula);
    txtSql->setObjectName(qs("txtSql"));
    formula->addWidget(txtSql, 0, 0, 1, 2);
    dbgFields = new QTableWidget(0, 2, tsFormula);
    dbgFields->setObjectName(qs("dbgFields"));
    dbgFields->setHorizontalHeaderLabels({qs("字段"), qs("名称")});
    dbgFields->verticalHeader()->hide();
    dbgFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgFields->horizontalHeader()->setStretchLastSection(true);
    dbgFields->setMaximumWidth(220);
    auto* fieldsBox = new QGroupBox(qs("工资项目"), tsFormula);
    (new QVBoxLayout(fieldsBox))->addWidget(dbgFields);
    formula->addWidget(fieldsBox, 0, 2, 2, 1);
    auto* buttons = new QWidget(tsFormula);
    auto* keys = new QGridLayout(buttons);
    keys->setContentsMargins(0, 0, 0, 0);
    // Each pair is the caption and the text it inserts: ≠ inserts <>, while 并且 and 或者 go in as
    // words and are left to rewriteFormula.
    const std::pair<const char*, const char*> inserted[] = {{"+", "+"},   {"-", "-"},   {"×", "*"},   {"÷", "/"},    {"(", "("},
                                                            {")", ")"},   {"=", "="},   {"＜", "<"},  {"＞", ">"},   {"≤", "<="},
                                                            {"≥", ">="}, {"≠", "<>"}, {"并且", "并且"}, {"或者", "或者"}};
    int slot = 0;
    // Seven buttons to a row: the fourteen operators fill rows 0 and 1, and the four wider
    // commands take slots 14 to 17, that is row 2, columns 0 to 3.
    const auto place = [&](QPushButton* button) {
        button->setAutoDefault(false);
        keys->addWidget(button, slot / 7, slot % 7);
        ++slot;
    };
    for (const auto& [caption, text] : inserted) {
        auto* button = new QPushButton(qs(caption), buttons);
        place(button);
        // The text is captured by value because the handler outlives the loop and its table.
        connect(button, &QPushButton::clicked, this, [this, t = qs(text)] { InsertAtCaret(t); });
    }
    auto* ifThen = new QPushButton(qs("如果...则..."), buttons);
    auto* ifElse = new QPushButton(qs("如果...否则..."), buttons);
    auto* clear = new QPushButton(qs("清空"), buttons);
    auto* test = new QPushButton(qs("检测"), buttons);
    test->setObjectName(qs("btCheck"));
    for (QPushButton* b : {ifThen, ifElse, clear, test})
        place(b);
    connect(ifThen, &QPushButton::clicked, this, [this] { InsertCondition(false); });
    connect(ifElse, &QPushButton::clicked, this, [this] { InsertCondition(true); });
    connect(clear, &QPushButton::clicked, txtSql, &QPlainTextEdit::clear);
    connect(test, &QPushButton::clicked, this, &TfrmGZWageItemEdit::CheckFormulaClick);
    formula->addWidget(buttons, 1, 0, 1, 2);
    formula->setColumnStretch(0, 1);
    pcMain->addTab(tsFormula, qs("计算工式"));
    // Position 0 puts the pages above whatever else the base class has in the layout.
    layout->insertWidget(0, pcMain, 1);
    resize(620, 420);

    // The name is inserted and not the column, since the page holds the display form. The grid row
    // is also the index into Fields.
    connect(dbgFields, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < int(Fields.size()))
            InsertAtCaret(Fields[std::size_t(row)].second);
    });
    // A name being typed is the item's word in formulas at once.
    if (auto* name = pnlBody->findChild<ui::DBEdit*>(qs("suidbWageName")))
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (EditMode == ViewMode)
                return;
            // The pair is found by its column, because the name is what is changing. Fields and
            // the grid cell are updated together, so that CheckFormula recognises the name as it
            // is now typed.
            const QString column = field(qs("SFieldName"));
            for (std::size_t i = 0; i < Fields.size(); ++i)
                if (Fields[i].first == column) {
                    Fields[i].second = text;
                    if (auto* cell = dbgFields->item(int(i), 1))
                        cell->setText(text);
                }
        });
    // The clicked signal comes from the user's click and not from setChecked, so loading a record
    // does not overwrite its formula.
    if (chkCalc_)
        connect(chkCalc_, &QCheckBox::clicked, this, [this](bool checked) {
            // The formula starts with the item's own name and an equals sign, which rewriteFormula
            // turns into the column that formulaStartRefusal asks for: 奖金= becomes User3= for an
            // item in User3. Unticking the box discards the text.
            txtSql->setPlainText(checked ? field(qs("WageName")) + qs("=") : QString());
            showFormulaPage(checked);
        });
}

QString TfrmGZWageItemEdit::field(const QString& name) const
{
    return fieldText(name);
}

void TfrmGZWageItemEdit::showFormulaPage(bool calculated)
{
    pcMain->setTabVisible(pcMain->indexOf(tsFormula), calculated);
}

// Row i shows Fields[i]; the double click and the name handler both depend on this, so the grid
// must not be sorted or filtered on its own.
void TfrmGZWageItemEdit::fillFieldGrid()
{
    dbgFields->setRowCount(int(Fields.size()));
    for (int row = 0; row < int(Fields.size()); ++row) {
        dbgFields->setItem(row, 0, new QTableWidgetItem(Fields[std::size_t(row)].first));
        dbgFields->setItem(row, 1, new QTableWidgetItem(Fields[std::size_t(row)].second));
    }
}

void TfrmGZWageItemEdit::FormShow()
{
    txtSql->clear();
    // The base class goes first; what follows reads the edit mode and the record's fields.
    TfrmRootSet::FormShow();
    tsFormula->setEnabled(EditMode != ViewMode);
    rgAddFlag->setEnabled(EditMode != ViewMode);
    // Any value of ADDFLAG other than 0 shows as 减项, the same split that sumLine makes.
    addFlagButtons->button(field(qs("ADDFLAG")).toInt() != 0 ? 1 : 0)->setChecked(true);
    // A test made for a record shown earlier must not count for this one.
    FormulaTested = false;
    TestedFormula.clear();
    TestedText.clear();
    Fields.clear();
    // Closed items and the three sums are included, so a new column name cannot repeat one of
    // theirs and a formula that names them can still be rewritten.
    for (const WageItem& item : allItems(connection()))
        Fields.emplace_back(item.field, item.name);
    if (EditMode == AddMode) {
        QStringList names;
        for (const auto& f : Fields)
            names << f.first;
        const QString column = nextUserColumnName(names);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(qs("SFieldName")).setAsString(column);
        dtsBaseInfo->fieldByName(qs("WageItemId")).setAsInteger(nextWageItemId(connection()));
        // The new item's name is empty until it is typed; the name handler fills it in, and
        // rewriteFormula skips the pair until then.
        Fields.emplace_back(column, QString());
    }
    const bool calculated = dtsBaseInfo->fieldByName(qs("ISCALC")).value().toBool();
    if (calculated) {
        const QString expr = field(qs("EXPR"));
        // A calculated item without a stored formula starts with its column and an equals sign,
        // which is already the stored form and needs no rewriting.
        txtSql->setPlainText(expr.isEmpty() ? field(qs("SFieldName")) + qs("=") : rewriteFormula(true, expr, formulaWords(connection(), Fields)));
    }
    showFormulaPage(calculated);
    fillFieldGrid();
}

void TfrmGZWageItemEdit::InsertAtCaret(const QString& text)
{
    QTextCursor cursor = txtSql->textCursor();
    // Text that is selected is replaced by the insertion.
    cursor.insertText(text);
    txtSql->setTextCursor(cursor);
    txtSql->setFocus();
}

void TfrmGZWageItemEdit::InsertCondition(bool withElse)
{
    const QString text = txtSql->toPlainText();
    const int caret = txtSql->textCursor().position();
    // The text is split at the caret and put together again around the condition. With the caret
    // at the end of 奖金= and an else part, the first line is 奖金=如果 … 则, then come a blank line, 否则,
    // another blank line and 结束. Whatever stood behind the caret follows 结束.
    const QString before = text.left(caret), after = text.mid(caret);
    QStringList lines{before + qs("如果    则  "), qs(" ")};
    if (withElse)
        lines << qs("否则 ") << qs(" ");
    lines << qs("结束") + after;
    txtSql->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TfrmGZWageItemEdit::RebuildScratchTable()
{
    // Fields already contains the column of a new item, so its formula can be tested before the
    // item is saved.
    QStringList names;
    for (const auto& f : Fields)
        names << f.first;
    try {
        rebuildScratchTable(connection(), names);
    } catch (const std::exception& e) {
        errorBox(qs("创建表失败：") + QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

bool TfrmGZWageItemEdit::CheckFormula()
{
    // Set first and taken back on every failing path. A failed test leaves its text in
    // TestedFormula, but the flag makes CheckInputs test again before anything is saved.
    FormulaTested = true;
    TestedText = txtSql->toPlainText();
    TestedFormula = rewriteFormula(false, TestedText, formulaWords(connection(), Fields));
    const QString column = field(qs("SFieldName"));
    if (const QString refusal = formulaStartRefusal(TestedFormula, column); !refusal.isEmpty()) {
        errorBox(refusal);
        FormulaTested = false;
        return false;
    }
    // testFormula selects from TextGX, so the table must first have a column for every item in
    // Fields.
    if (!RebuildScratchTable()) {
        FormulaTested = false;
        return false;
    }
    // An empty formula passes without a test and leaves CALCID as it is.
    if (TestedFormula.isEmpty())
        return true;
    try {
        testFormula(connection(), TestedFormula);
        // The order is worked out from the stored form, where items appear as columns. It is put
        // into the record here and written to the table when SaveRecord posts it.
        const int order = calcOrder(connection(), TestedFormula, field(qs("WageItemId")).toInt(), field(qs("CALCID")).toInt());
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(qs("CALCID")).setAsInteger(order);
    } catch (const std::exception& e) {
        errorBox(qs("公式错误原因：") + QString::fromStdString(e.what()));
        FormulaTested = false;
    }
    return FormulaTested;
}

void TfrmGZWageItemEdit::CheckFormulaClick()
{
    if (CheckFormula())
        common::ShowInfo(qs("公式正确"));
}

bool TfrmGZWageItemEdit::CheckInputs()
{
    // The formula is tested after the base class accepts the other inputs, so TextGX is not
    // rebuilt for a record that is refused anyway.
    if (!TfrmRootSet::CheckInputs())
        return false;
    if (chkCalc_ && chkCalc_->isChecked()) {
        // A formula edited since its test is tested again.
        if (!FormulaTested || TestedText != txtSql->toPlainText())
            return CheckFormula();
        return true;
    }
    // Not calculated: no formula, and its column in the scratch table.
    FormulaTested = false;
    // An empty TestedFormula makes SaveRecord clear EXPR, so an item that is no longer calculated
    // loses its old formula.
    TestedFormula.clear();
    return RebuildScratchTable();
}

void TfrmGZWageItemEdit::SaveRecord()
{
    db::Connection& c = connection();
    // The new column and the item's row belong in one transaction: a row without its column would
    // break the queries that name it.
    RunInTransaction([&] {
        if (EditMode == AddMode)
            addItemColumn(c, field(qs("SFieldName")));
        ui::beginEditing(*dtsBaseInfo);
        // The ids of the buttons are the values of ADDFLAG; with no button checked, checkedId is
        // -1 and 0 is stored.
        dtsBaseInfo->fieldByName(qs("ADDFLAG")).setAsInteger(addFlagButtons->checkedId() == 1 ? 1 : 0);
        db::Field expr = dtsBaseInfo->fieldByName(qs("EXPR"));
        if (TestedFormula.isEmpty())
            expr.clear();
        else
            expr.setAsString(TestedFormula);
        // Boxes that were never touched can leave null, which is stored as 0, while a value
        // already set is kept.
        for (const char* flag : {"ISCALC", "CLOSED", "ISBase"})
            if (db::Field f = dtsBaseInfo->fieldByName(qs(flag)); f.isNull())
                f.setAsInteger(0);
        dtsBaseInfo->post();
        dtsBaseInfo->updateBatch();
    });
    // Sent once the transaction is over, so a window that reloads on this message can read the
    // saved row.
    ui::sendFormMessage(ui::ownerOf(this), ui::RecordSaved);
    WriteUserLog(common::CurrentUserName, (EditMode == AddMode ? qs("新增完毕") : qs("修改完毕")) + ModuleCaption);
}

void TfrmGZWageItemEdit::ShowSaveError(const std::exception& error)
{
    errorBox(qs("错误！原因：") + QString::fromStdString(error.what()));
}

} // namespace wages
