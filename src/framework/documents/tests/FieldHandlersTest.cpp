// The per-field handler map of a data set: a guard detaches the handlers of
// some fields while writes into the others still run theirs, and attaches
// them again on every path; a field is rebound explicitly.

#include "framework/documents/FieldHandlers.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct FieldHandlersTest : ::testing::Test {
    db::DataSet lines;
    QStringList ran;

    void SetUp() override
    {
        lines.addLocalField(QStringLiteral("Quantity"), db::FieldType::Float);
        lines.addLocalField(QStringLiteral("Price"), db::FieldType::Float);
        lines.addLocalField(QStringLiteral("Amount"), db::FieldType::Float);
        lines.addLocalField(QStringLiteral("Unit"), db::FieldType::String, 10);
        lines.open();
        lines.append();
    }

    void set(const char* field, double value) { lines.fieldByName(QString::fromLatin1(field)).setAsFloat(value); }
};

} // namespace

TEST_F(FieldHandlersTest, AGuardSilencesItsFieldsOnlyAndRestoresThemOnEveryPath)
{
    framework::FieldHandlers handlers(lines);
    // The amount handler writes the amount; the price handler is another's.
    handlers.bind(QStringLiteral("Quantity"), QStringLiteral("Recalc"), [&](db::Field f) {
        ran << QStringLiteral("Recalc:") + f.name();
        framework::FieldHandlers::Detached quiet(handlers, {QStringLiteral("Quantity"), QStringLiteral("Amount")});
        set("Amount", 1);                 // detached: nothing runs
        set("Quantity", 2);               // itself: not again
        set("Price", 3);                  // another's handler runs
    });
    handlers.bind(QStringLiteral("amount"), QStringLiteral("Recalc"), [&](db::Field f) { ran << QStringLiteral("Recalc:") + f.name(); });
    handlers.bind(QStringLiteral("Price"), QStringLiteral("Priced"), [&](db::Field) { ran << QStringLiteral("Priced"); });
    EXPECT_FALSE(handlers.bind(QStringLiteral("NoSuchField"), QStringLiteral("X"), [](db::Field) {}));

    set("Quantity", 5);
    EXPECT_EQ(ran, (QStringList{"Recalc:Quantity", "Priced"}));
    EXPECT_EQ(handlers.boundName(QStringLiteral("AMOUNT")), QStringLiteral("Recalc")) << "attached again";

    // A handler that raises leaves every field attached as it was.
    handlers.bind(QStringLiteral("Unit"), QStringLiteral("ApplyUnitChange"), [&](db::Field) {
        framework::FieldHandlers::Detached quiet(handlers, {QStringLiteral("Unit"), QStringLiteral("Price")});
        throw std::runtime_error("the picker failed");
    });
    EXPECT_THROW(lines.fieldByName(QStringLiteral("Unit")).setAsString(QStringLiteral("箱")), std::runtime_error);
    EXPECT_EQ(handlers.boundName(QStringLiteral("Unit")), QStringLiteral("ApplyUnitChange"));
    EXPECT_EQ(handlers.boundName(QStringLiteral("Price")), QStringLiteral("Priced"));

    // Guards nest: the inner one leaves what the outer detached to the outer.
    ran.clear();
    {
        framework::FieldHandlers::Detached outer(handlers, {QStringLiteral("Price")});
        {
            framework::FieldHandlers::Detached inner(handlers, {QStringLiteral("Price"), QStringLiteral("Amount")});
        }
        set("Price", 4);
        set("Amount", 4);
    }
    set("Price", 5);
    EXPECT_EQ(ran, (QStringList{"Recalc:Amount", "Priced"}));
}

TEST_F(FieldHandlersTest, AFieldIsReboundToAnotherHandlerExplicitly)
{
    framework::FieldHandlers handlers(lines);
    handlers.bind(QStringLiteral("Unit"), QStringLiteral("ApplyUnitChange"), [&](db::Field) { ran << QStringLiteral("picker"); });
    handlers.bind(QStringLiteral("Unit"), QStringLiteral("ConvertUnit"), [&](db::Field) { ran << QStringLiteral("convert"); });
    lines.fieldByName(QStringLiteral("Unit")).setAsString(QStringLiteral("箱"));
    EXPECT_EQ(ran, QStringList{"convert"});
    EXPECT_EQ(handlers.boundName(QStringLiteral("Unit")), QStringLiteral("ConvertUnit"));
    handlers.unbind(QStringLiteral("Unit"));
    lines.fieldByName(QStringLiteral("Unit")).setAsString(QStringLiteral("个"));
    EXPECT_EQ(ran, QStringList{"convert"});
    EXPECT_FALSE(handlers.isBound(QStringLiteral("Unit")));

    // A field bound anew while a guard holds it detached gets back what the
    // guard detached when it ends.
    handlers.bind(QStringLiteral("Unit"), QStringLiteral("ApplyUnitChange"), [&](db::Field) { ran << QStringLiteral("picker"); });
    {
        framework::FieldHandlers::Detached quiet(handlers, {QStringLiteral("unit")});
        handlers.bind(QStringLiteral("Unit"), QStringLiteral("ConvertUnit"), [&](db::Field) { ran << QStringLiteral("convert"); });
    }
    lines.fieldByName(QStringLiteral("Unit")).setAsString(QStringLiteral("箱"));
    EXPECT_EQ(ran, (QStringList{"convert", "picker"}));
    EXPECT_EQ(handlers.boundName(QStringLiteral("Unit")), QStringLiteral("ApplyUnitChange"));
}
