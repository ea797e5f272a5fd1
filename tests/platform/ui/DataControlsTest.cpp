// The data-aware memo and date edit, and an edit that writes once the user
// has finished: what they show of the field and what they write into it.

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <gtest/gtest.h>

namespace {

struct DataControls : ::testing::Test {
    db::DataSet record;

    void SetUp() override
    {
        record.addLocalField(QStringLiteral("Memo"), db::FieldType::String, 200);
        record.addLocalField(QStringLiteral("DeliveryDate"), db::FieldType::DateTime);
        record.addLocalField(QStringLiteral("SupplierName"), db::FieldType::String, 50);
        record.open();
        record.append();
        record.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("第一行\n第二行"));
        record.post();
    }
};

} // namespace

TEST_F(DataControls, TheDateEditShowsNoDateForNullAndWritesTheDayOrNull)
{
    ui::DBDateEdit date;
    date.setDataField(&record, QStringLiteral("DeliveryDate"));
    EXPECT_TRUE(date.isNull()) << "a null field shows no date";
    date.setDate(QDate(2024, 3, 9));
    EXPECT_EQ(record.fieldByName(QStringLiteral("DeliveryDate")).asDateTime(), QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    record.post();
    date.setNull();
    EXPECT_TRUE(record.fieldByName(QStringLiteral("DeliveryDate")).isNull());
    record.fieldByName(QStringLiteral("DeliveryDate")).setAsDateTime(QDateTime(QDate(2025, 1, 2), QTime(8, 30)));
    EXPECT_EQ(date.date(), QDate(2025, 1, 2)) << "follows the field";
    EXPECT_EQ(date.text(), QStringLiteral("2025-01-02"));
    date.setReadOnly(true);
    date.setDate(QDate(2025, 5, 5));
    EXPECT_EQ(record.fieldByName(QStringLiteral("DeliveryDate")).asDateTime().date(), QDate(2025, 1, 2)) << "read-only writes nothing";
}

// A date box takes a date typed whole over its text (Ctrl+A first) or into
// an empty box, with or without separators, and typed section by section;
// what is no date is refused with a message and the box keeps its date.
TEST_F(DataControls, TheDateEditTakesATypedDateWholeOrBySection)
{
    const QDate kept(2026, 12, 12);
    struct Case {
        const char* typed;
        bool whole;                     // over the whole text, else from the cursor in the section
        QDateTimeEdit::Section section; // where the cursor stands for a section typed over
        int finish;                     // the key that ends the typing, or 0
        QDate expected;
        const char* refusal = nullptr;
    };
    const Case cases[] = {
        {"2026-12-14", true, {}, 0, QDate(2026, 12, 14)},
        {"20261214", true, {}, 0, QDate(2026, 12, 14)},
        {"2026/12/14", true, {}, 0, QDate(2026, 12, 14)},
        {"2026.12.14", true, {}, 0, QDate(2026, 12, 14)},
        {"2027-1-05", true, {}, 0, QDate(2027, 1, 5)},
        {"2027-1-5", true, {}, Qt::Key_Return, QDate(2027, 1, 5)},
        {"2024/2/29", true, {}, Qt::Key_Tab, QDate(2024, 2, 29)},
        {"2026-13-01", true, {}, Qt::Key_Return, kept, "“2026-13-01”不是日期，请按“年-月-日”输入，例如 2026-12-14。"},
        {"2026", true, {}, Qt::Key_Return, kept, "“2026”不是日期，请按“年-月-日”输入，例如 2026-12-14。"},
        {"14", false, QDateTimeEdit::DaySection, 0, QDate(2026, 12, 14)},
        {"07", false, QDateTimeEdit::MonthSection, 0, QDate(2026, 7, 12)},
        {"2031", false, QDateTimeEdit::YearSection, 0, QDate(2031, 12, 12)},
    };
    QWidget window;
    auto* date = new ui::DBDateEdit(&window);
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    date->setDataField(&record, QStringLiteral("DeliveryDate"));
    window.show();
    const auto key = [&](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QApplication::sendEvent(date, &press);
    };
    testing_support::ScriptedDialogs script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        date->setDate(kept);
        date->setFocus();
        QApplication::processEvents();
        if (c.whole) {
            key(Qt::Key_A, Qt::ControlModifier);
        } else {
            date->setCurrentSection(c.section);
        }
        if (c.refusal)
            script.answer(ui::Answer::Ok, QString::fromUtf8(c.refusal));
        for (const QChar ch : QString::fromLatin1(c.typed))
            key(ch.isDigit() ? Qt::Key_0 + ch.digitValue() : 0, Qt::NoModifier, QString(ch));
        if (c.finish == Qt::Key_Tab)
            next->setFocus();
        else if (c.finish)
            key(c.finish);
        QApplication::processEvents();
        EXPECT_TRUE(script.allUsed());
        EXPECT_FALSE(date->isTyping());
        EXPECT_EQ(date->date(), c.expected);
        EXPECT_EQ(date->text(), c.expected.toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(record.fieldByName(QStringLiteral("DeliveryDate")).asDateTime().date(), c.expected) << "written into the field";
    }
    // An empty box starts a date typed whole at its first digit.
    date->setNull();
    date->setFocus();
    for (const QChar ch : QStringLiteral("20250102"))
        key(Qt::Key_0 + ch.digitValue(), Qt::NoModifier, QString(ch));
    EXPECT_EQ(date->date(), QDate(2025, 1, 2));
}

TEST_F(DataControls, TheMemoShowsAndWritesEveryLine)
{
    ui::DBMemo memo;
    memo.setDataField(&record, QStringLiteral("Memo"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("第一行\n第二行"));
    memo.setPlainText(QStringLiteral("改\n过"));
    EXPECT_EQ(record.fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("改\n过"));
}

TEST_F(DataControls, AnEditThatWritesWhenFinishedShowsWhatItsFieldTookAfterwards)
{
    ui::DBEdit edit;
    edit.setDataField(&record, QStringLiteral("SupplierName"));
    edit.setWritesWhenFinished(true);
    // A handler of the field's change puts the looked-up name in its place.
    int changes = 0;
    record.setOnFieldChange([&](db::Field f) {
        ++changes;
        if (f.asString() == QStringLiteral("S01")) {
            db::FieldEventsBlocker quiet(record);
            f.setAsString(QStringLiteral("华东钢材"));
        }
    });
    edit.setText(QString());
    edit.insert(QStringLiteral("S01"));   // typed: textEdited
    EXPECT_EQ(changes, 0) << "nothing written while typing";
    emit edit.editingFinished();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.text(), QStringLiteral("华东钢材"));
    emit edit.editingFinished();
    EXPECT_EQ(changes, 1) << "the same text again writes nothing";
}

// Each box follows its own field, written by code one field at a time or
// a whole record at once, and a field written leaves the other boxes as
// they are: one the user is typing in keeps what was typed.
TEST_F(DataControls, EachBoxFollowsItsOwnFieldAsCodeWritesTheRecord)
{
    ui::DBEdit supplier;
    supplier.setDataField(&record, QStringLiteral("SupplierName"));
    ui::DBMemo memo;
    memo.setDataField(&record, QStringLiteral("Memo"));
    ui::DBDateEdit date;
    date.setDataField(&record, QStringLiteral("DeliveryDate"));
    supplier.setWritesWhenFinished(true);
    record.edit();
    supplier.setText(QString());
    supplier.insert(QStringLiteral("华东"));   // being typed, not yet written

    record.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("备注"));
    record.fieldByName(QStringLiteral("DeliveryDate")).setAsDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("备注"));
    EXPECT_EQ(date.date(), QDate(2024, 3, 10));
    EXPECT_EQ(supplier.text(), QStringLiteral("华东")) << "another field written leaves the typing alone";

    record.fieldByName(QStringLiteral("SupplierName")).setAsString(QStringLiteral("华东钢材"));
    EXPECT_EQ(supplier.text(), QStringLiteral("华东钢材"));
    {
        db::DataSet::ChangesHeld held(record);
        record.fieldByName(QStringLiteral("SupplierName")).setAsString(QStringLiteral("华南"));
        record.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("另"));
    }
    EXPECT_EQ(supplier.text(), QStringLiteral("华南"));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("另"));

    // A dialog shown while a hold keeps the record back shows over boxes
    // that show the record as it stands.
    testing_support::ScriptedDialogs script;
    QString under;
    script.modal([&](QDialog&) {
        under = supplier.text();
        return 0;
    });
    {
        db::DataSet::ChangesHeld held(record);
        record.fieldByName(QStringLiteral("SupplierName")).setAsString(QStringLiteral("华北"));
        QDialog dialog;
        ui::runModal(dialog);
    }
    EXPECT_EQ(under, QStringLiteral("华北"));
}

TEST_F(DataControls, AnEditShowsTheBeginningOfAValueLongerThanItsBox)
{
    ui::DBEdit edit;
    edit.resize(80, edit.sizeHint().height());
    edit.setDataField(&record, QStringLiteral("Memo"));
    record.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由进货订单《CG20240305-0001》的<货款结清>方式生成"));
    EXPECT_EQ(edit.cursorPosition(), 0) << "the note is read from its start";
}

// A number field's box takes a number: other text stays in the box while it
// is typed, nothing dropped, and when the user has finished it is refused
// with a message naming the box by its caption (else the field's name), the
// field keeping the value it had when the box was entered. A text field
// takes letters, and a validator the form set itself stays.
TEST_F(DataControls, ANumberBoxRefusesWhatIsNoNumberByItsCaptionKeepingTheValue)
{
    db::DataSet numbers;
    numbers.addLocalField(QStringLiteral("Qty"), db::FieldType::Integer);
    numbers.addLocalField(QStringLiteral("Price"), db::FieldType::Float);
    numbers.open();
    numbers.append();
    numbers.fieldByName(QStringLiteral("Qty")).setAsInteger(7);
    numbers.fieldByName(QStringLiteral("Price")).setAsFloat(2.5);
    numbers.post();
    struct Case {
        const char* field;
        bool writesWhenFinished;
        const char* typed;
        double kept;
        const char* refusal;   // null: taken
    };
    const Case cases[] = {
        {"Price", false, "1e20", 2.5, "“单价”只能输入数字，“1e20”不是数字。"},
        {"Price", true, "1e20", 2.5, "“单价”只能输入数字，“1e20”不是数字。"},
        {"Price", false, "abc", 2.5, "“单价”只能输入数字，“abc”不是数字。"},
        {"Price", false, "1.2.3", 2.5, "“单价”只能输入数字，“1.2.3”不是数字。"},
        {"Price", false, "-3.75", -3.75, nullptr},
        {"Qty", true, "1.5", 7, "“Qty”只能输入整数，“1.5”不是整数。"},
        {"Qty", false, "12", 12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        testing_support::ScriptedDialogs script;
        if (c.refusal)
            script.answer(ui::Answer::Ok, QString::fromUtf8(c.refusal));
        ui::DBEdit edit;
        edit.setDataField(&numbers, QString::fromLatin1(c.field));
        if (QLatin1String(c.field) == QLatin1String("Price"))
            edit.setCaption(QStringLiteral("单价"));
        edit.setWritesWhenFinished(c.writesWhenFinished);
        edit.show();
        const QString before = edit.text();
        edit.selectAll();
        testing_support::typeKeys(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.typed)) << "nothing typed is dropped";
        emit edit.editingFinished();
        EXPECT_DOUBLE_EQ(numbers.fieldByName(QString::fromLatin1(c.field)).asFloat(), c.kept);
        EXPECT_EQ(script.shown().size(), c.refusal ? 1u : 0u);
        if (c.refusal)
            EXPECT_EQ(edit.text(), before) << "the box shows the value kept";
        numbers.post();
    }

    ui::DBEdit text;
    text.setDataField(&record, QStringLiteral("SupplierName"));
    testing_support::typeKeys(&text, QStringLiteral("abc"));
    EXPECT_EQ(record.fieldByName(QStringLiteral("SupplierName")).asString(), QStringLiteral("abc")) << "a text field takes letters";

    ui::DBEdit own;
    auto* digits = new QIntValidator(0, 99, &own);
    own.setValidator(digits);
    own.setDataField(&record, QStringLiteral("SupplierName"));
    EXPECT_EQ(own.validator(), digits) << "a validator the form set stays";
}
