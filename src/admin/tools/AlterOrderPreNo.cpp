/*
 * Changes the number prefix that JBBill keeps for one document type. btnPickClick finds the row
 * through LookupBillType, which tries an exact match and then the picker window, and copies the
 * row into the boxes. btnOKClick writes the new prefix to the row named in edtBillName. A pick has
 * to come first, because that disabled box is filled nowhere else and btnOKClick does nothing
 * while it is empty.
 */
#include "admin/tools/AlterOrderPreNo.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tools {

namespace {

// The column name becomes part of the SQL text, so only BillName and Memo are let through; the
// value travels as a parameter. Any other column gives the same empty result as a missing row. If
// several rows match, the first one counts.
std::optional<BillType> billBy(db::Connection& connection, const QString& column, const QString& value)
{
    static const QStringList columns = {QStringLiteral("BillName"), QStringLiteral("Memo")};
    if (!columns.contains(column, Qt::CaseInsensitive))
        return std::nullopt;
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(QStringLiteral("Select BillName,Memo,PreNo From JBBill Where %1=:Value").arg(column));
    query.parameters().set(QStringLiteral("Value"), value);
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    // The fields are read by position, so the Select list must keep the order of BillType's
    // members.
    return BillType{query.field(0).asString(), query.field(1).asString(), query.field(2).asString()};
}

} // namespace

// KeyField decides what SelectedKey holds. LookupBillType looks that key up in BillName, so the
// two have to stay in step.
TfrmSelectBillType::TfrmSelectBillType(QWidget* owner) : TfrmSelect(QStringLiteral("frmSelectBillType"), owner)
{
    setWindowTitle(QStringLiteral("选择单据类型"));
    DataNo = QStringLiteral("SQLSelectBillType");
    KeyField = QStringLiteral("BillName");
    CodeField = QStringLiteral("BillName");
    NameField = QStringLiteral("Memo");
}

std::optional<BillType> LookupBillType(db::Connection& connection, const QString& column, const QString& text, QWidget* owner)
{
    if (auto exact = billBy(connection, column, text))
        return exact;
    TfrmSelectBillType picker(owner);
    // The preset goes to the box of the field that was searched: Memo is the picker's NameField,
    // BillName its CodeField.
    if (column.compare(QLatin1String("Memo"), Qt::CaseInsensitive) == 0)
        picker.NameText = text;
    else
        picker.CodeText = text;
    picker.ShowModal();
    if (!picker.Selected || picker.SelectedKey.isEmpty())
        return std::nullopt;
    // The picker returns only a key, so the row is read again to get its memo and prefix.
    return billBy(connection, QStringLiteral("BillName"), picker.SelectedKey);
}

TfrmAlterOrderPreNo::TfrmAlterOrderPreNo(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmAlterOrderPreNo"), parent)
{
    setWindowTitle(QStringLiteral("修改单据前缀"));
    auto box = [this](const char* name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edtMemo = box("edtMemo");
    btnPick = new QPushButton(QStringLiteral("......."), this);
    btnPick->setObjectName(QStringLiteral("btnPick"));
    // Keeps Enter in one of the edit boxes from pressing this button, as a dialog does with
    // auto-default buttons.
    btnPick->setAutoDefault(false);
    edtBillName = box("edtBillName");
    edtBillName->setEnabled(false);
    edtOldPreNo = box("edtOldPreNo");
    edtOldPreNo->setReadOnly(true);
    edtNewPreNo = box("edtNewPreNo");
    edtNewPreNo->setMaxLength(10);
    // The pattern also accepts an empty text, which is why btnOKClick tests for that itself.
    edtNewPreNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), edtNewPreNo));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOK, btnCancel})
        b->setAutoDefault(false);

    auto* fields = new QGridLayout;
    auto* memoRow = new QHBoxLayout;
    memoRow->addWidget(edtMemo, 1);
    memoRow->addWidget(btnPick);
    const std::pair<const char*, QWidget*> rows[] = {
        {"表名:", edtBillName}, {"旧前缀:", edtOldPreNo}, {"新前缀:", edtNewPreNo}};
    fields->addWidget(new QLabel(QStringLiteral("表中文名:"), this), 0, 0, Qt::AlignRight);
    fields->addLayout(memoRow, 0, 1);
    // Row 0 already holds the memo box and its button.
    int row = 1;
    for (const auto& [caption, input] : rows) {
        fields->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0, Qt::AlignRight);
        fields->addWidget(input, row++, 1);
    }
    auto* buttons = ui::buttonRow({btnOK, btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btnPick, &QPushButton::clicked, this, &TfrmAlterOrderPreNo::btnPickClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAlterOrderPreNo::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRoot::Close);
}

// Clears the last pick as well, so a reopened window cannot change the earlier document type by a
// mere press of OK.
void TfrmAlterOrderPreNo::FormShow()
{
    for (QLineEdit* b : {edtMemo, edtBillName, edtOldPreNo, edtNewPreNo})
        b->clear();
    edtMemo->setFocus();
}

// When nothing is chosen the boxes keep their contents, including an earlier pick.
void TfrmAlterOrderPreNo::btnPickClick()
{
    const std::optional<BillType> bill = LookupBillType(connection(), QStringLiteral("Memo"), edtMemo->text(), this);
    if (!bill)
        return;
    edtMemo->setText(bill->memo);
    edtBillName->setText(bill->billName);
    edtOldPreNo->setText(bill->preNo);
}

// The target row comes from edtBillName, so text typed into edtMemo after the pick has no effect
// on it. The window closes after a failure as well as after a success.
void TfrmAlterOrderPreNo::btnOKClick()
{
    if (edtBillName->text().isEmpty() || edtNewPreNo->text().isEmpty())
        return;
    db::Parameters params;
    params.set(QStringLiteral("PreNo"), edtNewPreNo->text());
    params.set(QStringLiteral("BillName"), edtBillName->text());
    try {
        connection().execute(QStringLiteral("Update JBBill Set PreNo=:PreNo where BillName=:BillName "), &params);
        common::ShowInfo(QStringLiteral("修改成功！"));
    } catch (const db::Error& error) {
        common::ShowError(QStringLiteral("修改出错!原因:") + error.message());
    }
    Close();
}

} // namespace tools
