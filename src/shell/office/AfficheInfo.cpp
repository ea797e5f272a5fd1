/*
 * Lists the notices, shows the current one below the list and guards changing and deleting. The
 * bound controls follow dtsBaseData by themselves, while the date box is written by hand whenever
 * the data set is reset or its row changes. Both button handlers ask MayChangeNotice before they
 * hand over to the base class, and DeleteRecord puts the author into the statement once more.
 */
#include "shell/office/AfficheInfo.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/office/AfficheEdit.h"
#include "shell/office/TextBinding.h"

#include <QFormLayout>
#include <QLayout>
#include <QPlainTextEdit>

namespace office {

// An administrator passes without a look at the notice, so for him even a number that no longer
// exists gives true. For others a missing notice gives false. Both names are trimmed, so padding
// around a stored name does not shut its author out.
bool MayChangeNotice(db::Connection& connection, const QString& afficheNo)
{
    if (common::IsSystemUser(connection, common::CurrentUserCode))
        return true;
    db::DataSet notice(&connection);
    notice.setLockType(db::LockType::ReadOnly);
    notice.setCommandText(QStringLiteral("Select AfficheMan From FZAffiche Where AfficheNo=:AfficheNo"));
    notice.parameters().set(QStringLiteral("AfficheNo"), afficheNo);
    notice.open();
    return !notice.isEmpty() && notice.field(0).asString().trimmed() == common::CurrentUserName.trimmed();
}

TfrmAfficheInfo::TfrmAfficheInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmAfficheInfo"), parent)
{
    setWindowTitle(QStringLiteral("公告栏"));
    DataNo = QStringLiteral("SQLFZAffiche");
    MainTable = QStringLiteral("FZAffiche");
    EditForm = new TfrmAfficheEdit(this);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlAffiche"));
    auto* form = new QFormLayout(panel);
    auto readOnlyEdit = [&](const char* name, const QString& field) {
        auto* edit = new ui::DBEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDataField(dtsBaseData, field);
        edit->setReadOnly(true);
        return edit;
    };
    // Left out of readOnlyEdit because it must not be bound to the field: showDate writes its
    // text.
    edtAfficheDate = new ui::DBEdit(panel);
    edtAfficheDate->setObjectName(QStringLiteral("edtAfficheDate"));
    edtAfficheDate->setReadOnly(true);
    edtAfficheMan = readOnlyEdit("edtAfficheMan", QStringLiteral("AfficheMan"));
    edtAfficheSubject = readOnlyEdit("edtAfficheSubject", QStringLiteral("AfficheSubject"));
    memAfficheContent = new QPlainTextEdit(panel);
    memAfficheContent->setObjectName(QStringLiteral("memAfficheContent"));
    memAfficheContent->setReadOnly(true);
    memAfficheContent->setMaximumHeight(120);
    bindText(memAfficheContent, dtsBaseData, QStringLiteral("AfficheContent"));
    form->addRow(QStringLiteral("公告日期"), edtAfficheDate);
    form->addRow(QStringLiteral("公告人"), edtAfficheMan);
    form->addRow(QStringLiteral("公告主题"), edtAfficheSubject);
    form->addRow(QStringLiteral("公告内容"), memAfficheContent);
    layout()->addWidget(panel);

    // The publication day only, without its time.
    auto showDate = [this] {
        // With the data set closed or empty there is no row to read, and the invalid field leads
        // to an empty box, so the date of an earlier notice does not stay behind.
        const db::Field date = dtsBaseData->isOpen() && !dtsBaseData->isEmpty()
                                   ? dtsBaseData->findField(QStringLiteral("AfficheDate"))
                                   : db::Field();
        edtAfficheDate->setText(date.isValid() && !date.isNull() ? date.asDateTime().toString(QStringLiteral("yyyy-MM-dd"))
                                                                 : QString());
    };
    connect(dtsBaseData, &db::DataSet::reset, this, showDate);
    connect(dtsBaseData, &db::DataSet::currentRowChanged, this, showDate);
}

void TfrmAfficheInfo::FormShow()
{
    // A board opened on one notice shows only that notice while it lives.
    ListCondition = QStringLiteral("1=1");
    // The 1=1 gives the drill condition something to follow: a condition on AfficheNo is simply
    // joined to it with And, and without one the list is unlimited.
    if (!request().drillCondition.isEmpty())
        ListCondition += QStringLiteral(" And ") + request().drillCondition;
    TfrmRootBaseInfo::FormShow();
}

void TfrmAfficheInfo::bEditClick()
{
    const QString key = CurrentKey();
    if (!EditForm || key.isEmpty())
        return;
    if (!MayChangeNotice(connection(), key)) {
        common::ShowInfo(QStringLiteral("只有公告人本人才可以修改！"));
        return;
    }
    TfrmRootBaseInfo::bEditClick();
}

void TfrmAfficheInfo::bDeleteOrderClick()
{
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    if (!MayChangeNotice(connection(), key)) {
        common::ShowInfo(QStringLiteral("只有公告人本人才可以删除！"));
        return;
    }
    TfrmRootBaseInfo::bDeleteOrderClick();
}

void TfrmAfficheInfo::DeleteRecord(const QString& key)
{
    db::Parameters params;
    params.set(QStringLiteral("AfficheNo"), key);
    QString sql = QStringLiteral("Delete FZAffiche Where AfficheNo=:AfficheNo");
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        // The author's name in the Where makes the statement itself keep the rule: if the notice
        // was given another author after the button's check, no row matches and nothing is
        // deleted.
        sql += QStringLiteral(" And AfficheMan=:AfficheMan");
        params.set(QStringLiteral("AfficheMan"), common::CurrentUserName);
    }
    connection().execute(sql, &params);
}

} // namespace office
