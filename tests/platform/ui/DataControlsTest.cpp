// The data-aware memo and date edit, and an edit that writes once the user
// has finished: what they show of the field and what they write into it.

#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QApplication>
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

TEST_F(DataControls, AnEditShowsTheBeginningOfAValueLongerThanItsBox)
{
    ui::DBEdit edit;
    edit.resize(80, edit.sizeHint().height());
    edit.setDataField(&record, QStringLiteral("Memo"));
    record.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由进货订单《CG20240305-0001》的<货款结清>方式生成"));
    EXPECT_EQ(edit.cursorPosition(), 0) << "the note is read from its start";
}

// A number field's edit takes digits only; bound to a text field after, the
// same edit takes any text again, and bound from an integer field to a
// decimal one it takes a decimal point.
TEST_F(DataControls, AnEditTakesTheKeysItsCurrentFieldTakes)
{
    db::DataSet numbers;
    numbers.addLocalField(QStringLiteral("Qty"), db::FieldType::Integer);
    numbers.addLocalField(QStringLiteral("Price"), db::FieldType::Float);
    numbers.open();
    numbers.append();
    const auto takes = [](const ui::DBEdit& edit, const char* typed) {
        QString text = QString::fromUtf8(typed);
        int position = int(text.size());
        return !edit.validator() || edit.validator()->validate(text, position) != QValidator::Invalid;
    };
    ui::DBEdit edit;
    edit.setDataField(&numbers, QStringLiteral("Qty"));
    EXPECT_FALSE(takes(edit, "abc")) << "a number field takes digits only";
    EXPECT_FALSE(takes(edit, "1.5")) << "an integer takes no decimal point";
    edit.setDataField(&numbers, QStringLiteral("Price"));
    EXPECT_TRUE(takes(edit, "1.5"));
    edit.setDataField(&record, QStringLiteral("SupplierName"));
    EXPECT_TRUE(takes(edit, "abc")) << "a text field takes letters";

    ui::DBEdit own;
    auto* digits = new QIntValidator(0, 99, &own);
    own.setValidator(digits);
    own.setDataField(&record, QStringLiteral("SupplierName"));
    EXPECT_EQ(own.validator(), digits) << "a validator the form set stays";
}
