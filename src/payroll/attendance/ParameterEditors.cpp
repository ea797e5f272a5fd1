/*
 * Holds the input fields for one roster: on and off times, minutes allowed, absence limits and
 * fines. setValues fills them from a RosterValues and values() reads them back, with a blank field
 * standing for no value in both directions. The validators only steer the typing, so a caller runs
 * invalidTime before values(), which turns a half-typed time into an empty one without any
 * message.
 */
#include "payroll/attendance/ParameterEditors.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace attendance {

// The pattern has to admit every stage of typing, such as 0, 08 and 08:, so it also lets 29:75
// through; isValid decides on the finished text.
TimeBox::TimeBox(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^([0-9]{0,2}(:[0-9]{0,2})?)?$")), this));
    setPlaceholderText(QStringLiteral("HH:MM"));
    setMaxLength(5);
    setFixedWidth(70);
    setAlignment(Qt::AlignCenter);
}

// Blank is valid and means no time. 8:30 and 08:30 both pass; 08 lacks its minutes and 25:10 is no
// time of day, so both fail.
bool TimeBox::isValid() const
{
    return text().trimmed().isEmpty() || QTime::fromString(text().trimmed(), QStringLiteral("H:mm")).isValid();
}

db::Value TimeBox::value() const
{
    const QTime time = QTime::fromString(text().trimmed(), QStringLiteral("H:mm"));
    if (!time.isValid())
        return {};
    // All times get the same date, so comparing two of them compares the time of day alone: 08:30
    // becomes 1900-01-01 08:30.
    return db::Value(QDateTime(QDate(1900, 1, 1), time));
}

void TimeBox::setValue(const db::Value& value)
{
    setText(value.isNull() || value.toString().isEmpty() ? QString()
                                                          : value.toDateTime().time().toString(QStringLiteral("HH:mm")));
}

ParameterEditors::ParameterEditors(QWidget* parent) : QWidget(parent)
{
    // Minutes are whole numbers up to 1440, a full day; money has two decimals. Standard notation
    // keeps entries such as 1e3 out of the fines.
    auto number = [this](const char* name, bool money) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(70);
        if (money) {
            auto* validator = new QDoubleValidator(0, 1e9, 2, edit);
            validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
        } else {
            edit->setValidator(new QIntValidator(0, 1440, edit));
        }
        return edit;
    };
    auto time = [this](const char* name) {
        auto* box = new TimeBox(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    dtOnDutyTime = time("dtOnDutyTime");
    dtOffDutyTime = time("dtOffDutyTime");
    suidbLateOnDuty = number("suidbLateOnDuty", false);
    suidbBeforeOffDuty = number("suidbBeforeOffDuty", false);
    dtAbsentAfter = time("dtAbsentAfter");
    dtAbsentBefore = time("dtAbsentBefore");
    suiDBEdit1 = number("suiDBEdit1", true);
    suiDBEdit2 = number("suiDBEdit2", true);
    suiDBEdit3 = number("suiDBEdit3", true);
    suiDBEdit4 = number("suiDBEdit4", true);

    auto* times = new QGridLayout;
    auto line = [&](int row, int column, const char* before, QWidget* edit, const char* after) {
        auto* box = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(before), this);
        label->setBuddy(edit);
        box->addWidget(label);
        box->addWidget(edit);
        if (after)
            box->addWidget(new QLabel(QString::fromUtf8(after), this));
        box->addStretch();
        times->addLayout(box, row, column);
    };
    line(0, 0, "上班时间", dtOnDutyTime, nullptr);
    line(0, 1, "下班时间", dtOffDutyTime, nullptr);
    line(1, 0, "上班后", suidbLateOnDuty, "分钟计迟到");
    line(1, 1, "下班前", suidbBeforeOffDuty, "分钟计早退");
    line(2, 0, "上班", dtAbsentAfter, "后打卡计旷工");
    line(2, 1, "下班", dtAbsentBefore, "前打卡计旷工");

    auto* fines = new QGroupBox(QStringLiteral("考勤扣款"), this);
    auto* fineGrid = new QGridLayout(fines);
    // A caption and its edit take two grid columns, so column 1 lands in grid columns 2 and 3.
    auto fine = [&](int row, int column, const char* caption, QLineEdit* edit) {
        auto* label = new QLabel(QString::fromUtf8(caption), fines);
        label->setBuddy(edit);
        fineGrid->addWidget(label, row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
        fineGrid->addWidget(edit, row, column * 2 + 1);
    };
    fine(0, 0, "每次迟到扣款", suiDBEdit1);
    fine(0, 1, "每次早退扣款", suiDBEdit2);
    fine(1, 0, "1/2天旷工扣款", suiDBEdit3);
    fine(1, 1, "1/2天请假扣款", suiDBEdit4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(times);
    layout->addWidget(fines);
}

namespace {

// A Real value gets two decimals, any other type none: 12.5 shows as 12.50, an integer 50 as 50.
// Null gives blank text, not 0.
QString numberText(const db::Value& value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', value.type() == db::Value::Type::Real ? 2 : 0);
}

// A blank field gives an empty value, so that nothing entered stays distinct from an entered 0.
db::Value numberValue(const QLineEdit* edit, bool money)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return {};
    return money ? db::Value(text.toDouble()) : db::Value(text.toInt());
}

} // namespace

void ParameterEditors::setValues(const RosterValues& v)
{
    dtOnDutyTime->setValue(v.OnDutyTime);
    dtOffDutyTime->setValue(v.OffDutyTime);
    suidbLateOnDuty->setText(v.LateOnDuty.isNull() ? QString() : QString::number(v.LateOnDuty.toInt()));
    suidbBeforeOffDuty->setText(v.BeforeOffDuty.isNull() ? QString() : QString::number(v.BeforeOffDuty.toInt()));
    dtAbsentAfter->setValue(v.AbsentAfter);
    dtAbsentBefore->setValue(v.AbsentBefore);
    suiDBEdit1->setText(numberText(v.LaterAmerce));
    suiDBEdit2->setText(numberText(v.AheadAmerce));
    suiDBEdit3->setText(numberText(v.AwayAmerce));
    suiDBEdit4->setText(numberText(v.LeaveAmerce));
}

// The list has to follow the member order of RosterValues. Every entry is a db::Value, so two
// swapped ones would still compile and put a figure in the wrong place.
RosterValues ParameterEditors::values() const
{
    return {dtOnDutyTime->value(),          dtOffDutyTime->value(),
            numberValue(suidbLateOnDuty, false), numberValue(suidbBeforeOffDuty, false),
            dtAbsentAfter->value(),         dtAbsentBefore->value(),
            numberValue(suiDBEdit1, true),  numberValue(suiDBEdit2, true),
            numberValue(suiDBEdit3, true),  numberValue(suiDBEdit4, true)};
}

// Returns the first field in this order that holds a malformed time, so the caller can focus it,
// or null when all four are blank or valid.
TimeBox* ParameterEditors::invalidTime() const
{
    for (TimeBox* box : {dtOnDutyTime, dtOffDutyTime, dtAbsentAfter, dtAbsentBefore})
        if (!box->isValid())
            return box;
    return nullptr;
}

QString ParameterEditors::InvalidTimeMessage()
{
    return QStringLiteral("请输入正确的时间（时:分）！");
}

} // namespace attendance
