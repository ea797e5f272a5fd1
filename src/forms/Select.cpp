/*
 * Runs a modal picker: it turns a stored SQL template into a list, narrows it by typed text or by
 * category and hands one row back to the caller. InitForm has to build SelectSql before anything
 * can be searched; each search then goes through openRows, which reopens dtsSelect on that text
 * plus one condition. btnSelectClick copies the current row into the Selected fields and sets the
 * modal result. Adding and editing share one editor, made on first use and prepared by
 * setEditorRecord before each showing, and the rows are read again afterwards.
 */
#include "forms/Select.h"
#include "forms/Utf8.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "common/SqlTemplates.h"
#include "forms/CategoryTree.h"
#include "forms/GridLayoutMenu.h"
#include "forms/RootSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace forms {

namespace {

const QString ByCode = QStringLiteral("按编号查询");
const QString ByName = QStringLiteral("按名称查询");

QString pattern(const QString& text)
{
    // "A1" becomes "%A1%", a match anywhere in the column. Empty text becomes "%%", which matches
    // every value except null.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

// The delegated constructor has already made every control, so the setup's values can be applied
// and the buttons hidden here.
TfrmSelect::TfrmSelect(const PickerSetup& setup, QWidget* owner) : TfrmSelect(utf8(setup.formName), owner)
{
    setWindowTitle(utf8(setup.caption));
    DataNo = utf8(setup.dataNo);
    KeyField = utf8(setup.keyField);
    CodeField = utf8(setup.codeField);
    NameField = utf8(setup.nameField);
    TypeTable = utf8(setup.typeTable);
    TypeIdField = utf8(setup.typeIdField);
    TypeCodeField = utf8(setup.typeCodeField);
    TypeNameField = utf8(setup.typeNameField);
    TypeParentField = TypeTable.isEmpty() ? QString() : QStringLiteral("ParentNo");
    TypeTreeCaption = utf8(setup.treeCaption);
    EditModuleNo = utf8(setup.editModuleNo);
    EditDataNo = utf8(setup.editDataNo);
    EditorClass = utf8(setup.editorClass);
    if (!setup.showsAdd)
        btnAdd->setVisible(false);
    if (!setup.showsEdit)
        btnEdit->setVisible(false);
}

TfrmSelect::TfrmSelect(const QString& formName, QWidget* owner) : TfrmRootDialog(formName, nullptr)
{
    ui::setOwner(this, owner);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto* keyLabel = new QLabel(QStringLiteral("关键字"), top);
    edtKey = new QLineEdit(top);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    keyLabel->setBuddy(edtKey);
    cbxKind = new QComboBox(top);
    cbxKind->setObjectName(QStringLiteral("cbxKind"));
    cbxKind->addItems({ByCode, ByName});
    cbxKind->setCurrentIndex(0);
    btnQuery = new QPushButton(QStringLiteral("查询"), top);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    lblHint = new QLabel(QStringLiteral("(说明：输入模糊编号或名称可查询相关信息)"), top);
    lblHint->setVisible(false);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(keyLabel);
    topLayout->addWidget(edtKey, 1);
    topLayout->addWidget(cbxKind);
    topLayout->addWidget(btnQuery);
    topLayout->addWidget(lblHint);

    tvType = new QTreeWidget(this);
    tvType->setObjectName(QStringLiteral("tvType"));
    tvType->setHeaderHidden(true);
    tvType->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvType->setMaximumWidth(180);
    tvType->setVisible(false);

    dtsSelect = new db::DataSet(nullptr, this);
    dtsSelect->setObjectName(QStringLiteral("dtsSelect"));
    dbgSelect = new ui::DataGrid(this);
    dbgSelect->setObjectName(QStringLiteral("dbgSelect"));
    dbgSelect->setReadOnly(true);
    dbgSelect->setRowSelect(true);
    dbgSelect->setDataSet(dtsSelect);
    DrawRowNumber(dbgSelect);
    // The lambda reads DataNo when it is called. At this point DataNo is still empty, because the
    // PickerSetup constructor fills it only after this one returns.
    popGrid = AddGridLayoutMenu(*this, dbgSelect, QStringLiteral("保存界面"), [this] { return DataNo; });

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    btnSelect = new QPushButton(QStringLiteral("选择"), bottom);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnEdit = new QPushButton(QStringLiteral("修 改"), bottom);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnAdd = new QPushButton(QStringLiteral("新 增"), bottom);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnQuit = new QPushButton(QStringLiteral("退出"), bottom);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    // Qt lets Enter click a focused auto-default button; switching that off keeps Enter from
    // setting off one of these four.
    for (QPushButton* b : {btnSelect, btnEdit, btnAdd, btnQuit}) {
        b->setAutoDefault(false);
        bottomLayout->addWidget(b);
    }
    bAdd->setText(btnAdd->text());
    bEdit->setText(btnEdit->text());

    auto* body = new QHBoxLayout;
    body->addWidget(tvType, 0);
    body->addWidget(dbgSelect, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addLayout(body, 1);
    layout->addWidget(bottom);

    connect(btnQuery, &QPushButton::clicked, this, &TfrmSelect::btnQueryClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelect::btnSelectClick);
    // The buttons trigger the actions instead of calling the handlers, so a click and a triggered
    // action take the same path, including the rights check in the handler.
    connect(btnAdd, &QPushButton::clicked, bAdd, &QAction::trigger);
    connect(btnEdit, &QPushButton::clicked, bEdit, &QAction::trigger);
    connect(bAdd, &QAction::triggered, this, &TfrmSelect::bAddClick);
    connect(bEdit, &QAction::triggered, this, &TfrmSelect::bEditClick);
    connect(btnQuit, &QPushButton::clicked, this, &TfrmRoot::Close);
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, &TfrmSelect::btnSelectClick);
    connect(tvType, &QTreeWidget::itemClicked, this, &TfrmSelect::TypeTreeClick);
    resize(680, 460);
    // Installed after the form's key handling, so it sees Enter first.
    qApp->installEventFilter(this);
}

TfrmSelect::~TfrmSelect()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // This also releases an editor that a descendant put into EditForm. Code that deletes the
    // editor earlier has to null the pointer, or it would be deleted twice.
    delete EditForm;
}

void TfrmSelect::CheckRights()
{
    // The picker itself is open to everyone; 新增 and 修改 ask about the
    // edited list's rights when clicked.
    NoRight = false;
}

void TfrmSelect::InitForm()
{
    TfrmRootDialog::InitForm();
    const std::optional<QString> sql = common::GetModuleSql(connection(), DataNo);
    // Without a template a new picker keeps SelectSql empty, and btnQueryClick and TypeTreeClick
    // then return at once.
    if (!sql || sql->isEmpty())
        return;
    SelectSql = *sql;
    // Looked up only when the setup named no key column. btnSelectClick, bEditClick and
    // setEditorRecord all depend on this name.
    if (KeyField.isEmpty())
        KeyField = common::GetModuleKeyField(connection(), DataNo);
    if (ExtraWhere.isEmpty())
        ExtraWhere = QStringLiteral(" 1=1");
    SelectSql = common::FormatTemplate(SelectSql, ExtraWhere);
    if (SelectSql.contains(QLatin1String("where")))
        SelectSql += QStringLiteral(" where 1=1 ");
    if (!TypeTable.isEmpty() && !TypeTreeCaption.isEmpty()) {
        topNode(tvType, TypeTreeCaption);
        BuildTypeTree(tvType);
        tvType->setVisible(true);
    }

    // The caller's presets choose the first rows. With CodeText "A1", no NameText and CodeField
    // "No", the condition is " and (No like :Code)" with :Code bound to "%A1%"; with neither
    // preset no condition is added.
    const bool code = !CodeText.isEmpty();
    const bool name = !NameText.isEmpty();
    if (code && name) {
        edtKey->setText(CodeText);
        cbxKind->setCurrentIndex(0);
        // The brackets around the Or are needed because And binds tighter in SQL: without them a
        // row matching by name alone would slip past the conditions in front. Only the code is
        // shown in the search box, though both texts are searched.
        openRows(QStringLiteral(" and (") + CodeField + QStringLiteral(" like :Code Or ") + NameField
                     + QStringLiteral(" like :Name)"),
                 CodeText, NameText);
    } else if (code) {
        edtKey->setText(CodeText);
        cbxKind->setCurrentIndex(0);
        openRows(QStringLiteral(" and ") + likeCondition(CodeField, QStringLiteral("Code")), CodeText);
    } else if (name) {
        edtKey->setText(NameText);
        cbxKind->setCurrentIndex(1);
        openRows(QStringLiteral(" and ") + likeCondition(NameField, QStringLiteral("Name")), {}, NameText);
    } else {
        edtKey->clear();
        cbxKind->setCurrentIndex(0);
        openRows(QString());
    }
    LoadGridLayout(dbgSelect, DataNo);
    // Only the flag is cleared; SelectedKey, SelectedCode and SelectedName keep their former
    // texts, so a caller has to test Selected before reading them.
    Selected = false;
}

void TfrmSelect::FormShow()
{
    TfrmRootDialog::FormShow();
    // With the focus in the grid, a fresh Enter takes the current row straight away through
    // eventFilter.
    dbgSelect->setFocus();
}

QString TfrmSelect::likeCondition(const QString& field, const QString& parameter) const
{
    // A column name cannot be a bound parameter, so it goes into the statement as plain text. It
    // has to come from the picker's setup, never from what the user types.
    return QStringLiteral("(") + field + QStringLiteral(" like :") + parameter + QStringLiteral(")");
}

void TfrmSelect::openRows(const QString& condition, const QString& code, const QString& name)
{
    if (dtsSelect->isOpen())
        dtsSelect->close();
    dtsSelect->setConnection(&connection());
    dtsSelect->setLockType(db::LockType::ReadOnly);
    dtsSelect->setFetchOnDemand(true);   // a long list shows its first screen at once
    dtsSelect->setReadingOnly(true);      // a template only reads
    // The condition is appended as it stands, so SelectSql must end where " and ..." may follow; a
    // template closing with Order By would make invalid SQL here.
    dtsSelect->setCommandText(SelectSql + condition);
    // Starting from an empty set drops the values of the previous search. After a search by name,
    // a search by code would otherwise still carry :Name. Below, a value is bound only if the
    // condition mentions its parameter.
    dtsSelect->parameters() = db::Parameters();
    if (condition.contains(QLatin1String(":Code")))
        dtsSelect->parameters().set(QStringLiteral("Code"), pattern(code));
    if (condition.contains(QLatin1String(":Name")))
        dtsSelect->parameters().set(QStringLiteral("Name"), pattern(name));
    dtsSelect->open();
}

// ---- Searching -------------------------------------------------------------------------

void TfrmSelect::btnQueryClick()
{
    if (SelectSql.isEmpty())
        return;
    const QString text = edtKey->text().trimmed();
    // The choice is compared by its text, so the combo box items and this test must go on using
    // the same constants.
    if (cbxKind->currentText() == ByName)
        openRows(QStringLiteral(" and ") + likeCondition(NameField, QStringLiteral("Name")), {}, text);
    else
        openRows(QStringLiteral(" and ") + likeCondition(CodeField, QStringLiteral("Code")), text);
}

void TfrmSelect::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node || SelectSql.isEmpty())
        return;
    // The category replaces the previous search; text standing in the key box is not combined with
    // it.
    openRows(QStringLiteral(" And ") + CategoryCondition(node));
}

void TfrmSelect::AddTypeNodes(QTreeWidget* tree, QTreeWidgetItem* node, const QString& parentNo)
{
    Q_UNUSED(tree);
    AddCategoryNodes(node, {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()}, parentNo);
}

void TfrmSelect::BuildTypeTree(QTreeWidget* tree)
{
    BuildCategoryTree(topNode(tree, TypeTreeCaption), {TypeTable, TypeIdField, TypeNameField, TypeParentField, &connection()});
}

// ---- Choosing -----------------------------------------------------------------------------

void TfrmSelect::btnSelectClick()
{
    if (!dtsSelect->isOpen() || dtsSelect->isEmpty())
        return;
    // A column that is absent or null gives an empty text, so SelectedCode or SelectedName can be
    // empty although Selected is true.
    auto text = [this](const QString& field) {
        const db::Field f = dtsSelect->findField(field);
        return f.isValid() && !f.isNull() ? f.asString() : QString();
    };
    SelectedKey = text(KeyField);
    SelectedCode = text(CodeField);
    SelectedName = text(NameField);
    Selected = true;
    setModalResult(1);
    // A picker that is not on screen still delivers its result; there is just no window to close.
    if (isVisible())
        Close();
}

void TfrmSelect::GridEnter()
{
    // The call is virtual, so a descendant that overrides btnSelectClick changes Enter as well as
    // the button and the double click.
    btnSelectClick();
}

bool TfrmSelect::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application and sees the events of every object, so whatever is not
    // an Enter key has to pass on with false.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // An Enter held down in the cell that opened the picker repeats into it:
    // as presses marked repeated, or, the first repeat reaching this window,
    // as a release and a press of the same moment. Only a fresh press
    // chooses, or the first row would be taken unseen.
    if (event->type() == QEvent::KeyRelease) {
        // Noted for whichever object receives the release, as the key may have gone down in
        // another window.
        enterReleasedAt_ = press->timestamp();
        return false;
    }
    // With a release stored at 5000, a press also stamped 5000 is a repeat, while one at 5120
    // without the auto-repeat mark is fresh. Zero means that no release has been seen yet, so it
    // is left out of the comparison.
    const bool repeated = press->isAutoRepeat() || (enterReleasedAt_ != 0 && press->timestamp() == enterReleasedAt_);
    if (repeated && (watched == edtKey || watched == dbgSelect))
        return true;
    // Enter in the key box only searches; returning true stops the key there, so the same press
    // cannot go on to choose a row.
    if (watched == edtKey && edtKey->hasFocus()) {
        btnQueryClick();
        return true;
    }
    if (watched == dbgSelect && dbgSelect->hasFocus()) {
        GridEnter();
        return true;
    }
    return false;
}

// ---- Adding and editing through the list's editor ---------------------------------------------

TfrmRootSet* TfrmSelect::Editor()
{
    // An editor already in EditForm wins over EditorClass. With neither the result is null, and
    // bAddClick and bEditClick then end without a message.
    if (!EditForm && !EditorClass.isEmpty())
        EditForm = CreateEditor(EditorClass, this);
    return EditForm;
}

// EditForm must exist by now; both callers make sure of it through Editor(). Since the editor is
// reused, every field is set again so that nothing of the previous record remains.
void TfrmSelect::setEditorRecord(int mode, const QString& key)
{
    const QString condition = mode == TfrmRootSet::AddMode ? QStringLiteral("1=2") : QStringLiteral("1=1");
    QString recordSql = SelectSql;
    if (!EditDataNo.isEmpty()) {
        const std::optional<QString> sql = common::GetModuleSql(connection(), EditDataNo);
        if (sql)
            recordSql = *sql;
    }
    EditForm->WorkOn(connection());
    // The table comes from the picker's own SELECT even when EditDataNo supplies another template
    // for the record.
    EditForm->RecordTable = common::TableFromSql(SelectSql);
    EditForm->KeyField = KeyField;
    EditForm->KeyValue = key;
    EditForm->RecordSql = common::FormatTemplate(recordSql, condition);
    EditForm->DefaultTypeNo.clear();
    EditForm->DefaultTypeName.clear();
    EditForm->EditMode = mode;
}

void TfrmSelect::bAddClick()
{
    if (!common::HasRight(connection(), common::CurrentUserNo, EditModuleNo, QStringLiteral("bAdd"))) {
        common::ShowInfo(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    // Only adding needs the organisation mark; bEditClick does not ask for it.
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请在本单位信息中设置机构标志号！"));
        return;
    }
    if (!Editor())
        return;
    setEditorRecord(TfrmRootSet::AddMode, QString());
    EditForm->ShowModal();
    // The rows are read again whether the editor saved or was cancelled, as its result is not
    // looked at.
    if (dtsSelect->isOpen())
        dtsSelect->requery();
}

void TfrmSelect::bEditClick()
{
    if (!common::HasRight(connection(), common::CurrentUserNo, EditModuleNo, QStringLiteral("bEdit"))) {
        common::ShowInfo(QStringLiteral("对不起，你没有权限使用该功能！"));
        return;
    }
    if (!Editor() || !dtsSelect->isOpen() || dtsSelect->isEmpty())
        return;
    // Without a key value the editor could not find the record, so a missing or null key ends the
    // edit here.
    const db::Field keyField = dtsSelect->findField(KeyField);
    if (!keyField.isValid() || keyField.isNull())
        return;
    // A shipped row carries SysFlag 1 (an operator's SystemFlag is no refusal here).
    const db::Field shipped = dtsSelect->findField(QStringLiteral("SysFlag"));
    // A list without the SysFlag column, or a row where it is null, counts as not shipped and may
    // be edited.
    if (shipped.isValid() && !shipped.isNull() && shipped.asInteger() == 1) {
        common::ShowError(QStringLiteral("系统默认，不能修改"));
        return;
    }
    // The key is copied before the editor opens because the requery below replaces the rows;
    // locate then uses the copy to return to the edited record.
    const QString key = keyField.asString();
    setEditorRecord(TfrmRootSet::ChangeMode, key);
    EditForm->ShowModal();
    dtsSelect->requery();
    dtsSelect->locate(KeyField, db::Value(key));
}

} // namespace forms
