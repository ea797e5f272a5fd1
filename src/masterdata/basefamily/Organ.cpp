/*
 * Shows and saves the company row through edits bound to dtsOrgan. The constructor only builds and
 * binds the inputs; FormShow gives the data set its connection, loads the row and decides whether
 * the mark may be typed. A save passes the required fields, then checkMark, then one transaction
 * over the registry row and the company row. The process-wide mark changes and the window closes
 * only after the commit, so a failure leaves the window open.
 */
#include "masterdata/basefamily/Organ.h"

#include "platform/db/Connection.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "masterdata/basefamily/MainMenuItems.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace basefamily {

TfrmOrgan::TfrmOrgan(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmOrgan"), parent)
{
    setWindowTitle(QStringLiteral("本单位信息"));
    dtsOrgan = new db::DataSet(nullptr, this);
    dtsOrgan->setObjectName(QStringLiteral("dtsOrgan"));

    auto* fields = new QGridLayout;
    int row = 0;
    // Adds one labelled edit in the next grid row; row is captured by reference, so the calls
    // below set the order on screen: suidbOrganNO lands in row 0, suidbTelephone in row 3.
    // Captions go through fromUtf8 because they hold Chinese text, while field and object names
    // are plain ASCII.
    auto bind = [&](const char* caption, const char* field, const char* name) {
        auto* edit = new ui::DBEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDataField(dtsOrgan, QString::fromLatin1(field));
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(edit, row++, 1);
        return edit;
    };
    suidbOrganNO = bind("单位编号", "OrganNO", "suidbOrganNO");
    suidbOrganCode = bind("机构标识", "OrganCode", "suidbOrganCode");
    suidbOrganName = bind("单位名称", "OrganName", "suidbOrganName");
    suidbTelephone = bind("电话", "Telephone", "suidbTelephone");
    suidbFax = bind("传真", "Fax", "suidbFax");
    suidbLegMan = bind("法人", "LegMan", "suidbLegMan");
    suidbAddress = bind("地址", "Address", "suidbAddress");
    suidbEmail = bind("Email", "Email", "suidbEmail");
    suidbUrl = bind("网址", "Url", "suidbUrl");
    suidbMemo = bind("备注", "Memo", "suidbMemo");
    // The limit also cuts pasted text to four characters; the filter sees typed keys before the
    // edit does.
    suidbOrganCode->setMaxLength(4);
    suidbOrganCode->installEventFilter(this);

    suidbSave = makeButton("suidbSave", "确  定");
    suidbCancel = makeButton("suidbCancel", "取 消");
    auto* buttons = ui::buttonRow({suidbSave, suidbCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(420, 420);

    connect(suidbSave, &QPushButton::clicked, this, &TfrmOrgan::suidbSaveClick);
    connect(suidbCancel, &QPushButton::clicked, this, &TfrmOrgan::suidbCancelClick);
}

void TfrmOrgan::FormShow()
{
    TfrmRootDialog::FormShow();
    // The window may be shown again: an open set is closed first, so the row is read afresh.
    if (dtsOrgan->isOpen())
        dtsOrgan->close();
    dtsOrgan->setConnection(&connection());
    dtsOrgan->setLockType(db::LockType::BatchOptimistic);
    dtsOrgan->setCommandText(QStringLiteral("Select* From JBOrgan"));
    dtsOrgan->open();
    db::DataSet used(&connection());
    used.setLockType(db::LockType::ReadOnly);
    used.setCommandText(QStringLiteral("Select* From V_CheckUsedFlag"));
    used.open();
    // Read-only stops typing only: a save still runs checkMark and writes the unchanged mark to
    // both rows.
    suidbOrganCode->setReadOnly(!used.isEmpty());
}

bool TfrmOrgan::eventFilter(QObject* watched, QEvent* event)
{
    // The mark takes digits only; editing and moving keys pass.
    if (watched == suidbOrganCode && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrow keys carry no text, and Backspace or Ctrl+V carry a control character, so they
        // count as not printable and pass. A typed "5" passes too, while "a" is swallowed by
        // returning true.
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        if (printable && !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
            return true;
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

// Accepts 1000 to 1999 and nothing else. "999" fails on length, "0123" on its first digit and
// "2000" on the upper bound, each with its message; "12a4" is refused without one. Each refusal
// selects the text and puts the focus back on it.
bool TfrmOrgan::checkMark()
{
    const QString mark = suidbOrganCode->text();
    auto refuse = [this](const QString& text) {
        if (!text.isEmpty())
            ui::dialogs().message({QString(), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
        suidbOrganCode->selectAll();
        suidbOrganCode->setFocus();
        return false;
    };
    if (mark.size() != 4)
        return refuse(QStringLiteral("机构标志应为4位数！"));
    if (mark.startsWith(QLatin1Char('0')))
        return refuse(QStringLiteral("机构标志第一位数不能为0 ！"));
    // Pasted text may hold anything: only four digits make a mark.
    const bool whole = std::all_of(mark.begin(), mark.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Four ASCII digits cannot overflow an int; the 0 for other text is not used, as both tests
    // below look at whole.
    const int value = whole ? mark.toInt() : 0;
    if (whole && value > 1999)
        return refuse(QStringLiteral("机构标志不能大于1999！"));
    if (!whole)
        return refuse(QString());
    return true;
}

void TfrmOrgan::suidbSaveClick()
{
    const std::pair<ui::DBEdit*, const char*> required[] = {{suidbOrganNO, "单位编号不能为空"},
                                                            {suidbOrganCode, "机构标志不能为空"},
                                                            {suidbOrganName, "单位名称不能为空"}};
    // Stops at the first empty input in the listed order, so the user sees one message at a time.
    for (const auto& [edit, message] : required) {
        if (edit->text().trimmed().isEmpty()) {
            common::ShowInfo(QString::fromUtf8(message));
            edit->setFocus();
            return;
        }
    }
    if (!checkMark())
        return;
    const QString mark = suidbOrganCode->text();
    db::Connection& connection = this->connection();
    try {
        // Stands outside the inner try, so a failed begin is reported without a rollback. Later
        // failures are rolled back there and rethrown to the outer handler, which shows the
        // message.
        connection.beginTrans();
        try {
            // The registry first: when it refuses, the company row has not been
            // touched and the data set still holds the user's changes.
            db::Parameters params;
            params.set(QStringLiteral("Mark"), mark);
            params.set(QStringLiteral("AccountNo"), common::CurrentAccountNo);
            connection.execute(QStringLiteral("Update MSDB.dbo.AccountInfo Set OrgDptNo=:Mark Where AccountNo=:AccountNo"),
                               &params);
            ui::beginEditing(*dtsOrgan);
            dtsOrgan->post();
            dtsOrgan->updateBatch();
            connection.commitTrans();
        } catch (...) {
            connection.rollbackTrans();
            throw;
        }
    } catch (const std::exception&) {
        common::ShowError(QStringLiteral("保存失败"));
        return;
    }
    // Set only after the commit, so a failed save leaves the process on its former mark.
    common::OrganisationMark = mark;
    Close();
}

void TfrmOrgan::suidbCancelClick()
{
    Close();
}

void TfrmOrgan::keyPressEvent(QKeyEvent* event)
{
    TfrmRootDialog::keyPressEvent(event);
    // Plain F2 only: with Shift, Ctrl or Alt held the menu stays as it is.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleDevelopmentMenu();
        event->accept();
    }
}

} // namespace basefamily
