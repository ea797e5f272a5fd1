// The postings' registries keep the first registration of a key and say so
// when a module registers the same key again, naming the registry and the key.
#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/OpeningStockReset.h"
#include "framework/posting/OrderProgress.h"
#include "framework/posting/Reservations.h"
#include "platform/db/Registrations.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace postingtest {
namespace {

QStringList* warnings = nullptr;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (warnings && type == QtWarningMsg)
        *warnings << text;
}

// The warnings of body, with the reporting on as in a debug build.
QStringList warningsOf(const std::function<void()>& body)
{
    QStringList kept;
    const bool was = registry::reportsDuplicates();
    registry::setReportsDuplicates(true);
    warnings = &kept;
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    body();
    qInstallMessageHandler(previous);
    warnings = nullptr;
    registry::setReportsDuplicates(was);
    return kept;
}

TEST(Registrations, ASecondRegistrationOfAKeyIsReportedAndTheFirstStands)
{
    struct Case {
        const char* key;
        std::function<void()> registration;
    };
    using posting::Party;
    const std::vector<Case> cases = {
        {"TestKind.WillInQty",
         [] { posting::registerReservationRule({.kind = QStringLiteral("TestKind"), .column = QStringLiteral("WillInQty")}); }},
        {"TESTSTOCKIN", [] { posting::registerGeneratedStockDocument({.table = QStringLiteral("TestStockIn")}); }},
        {"TESTPAYMENT", [] { posting::registerGeneratedPayment({.table = QStringLiteral("TestPayment")}); }},
        {"TestSettled", [] { posting::registerSettledDocument(Party::Client, 97, QStringLiteral("TestSettled")); }},
        {"TestAdvance", [] { posting::registerAdvanceSource(Party::Supplier, QStringLiteral("TestAdvance"), {}); }},
        {"TestOrderLines", [] { posting::registerReturnedOrderLines(97, QStringLiteral("TestOrderLines"), QStringLiteral("TestReturns")); }},
        {"P_TestProgress @Flag=3", [] { posting::registerProgressTarget(QStringLiteral("P_TestProgress"), 3, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(warningsOf(c.registration).isEmpty()) << "the first registration";
        const QStringList second = warningsOf(c.registration);
        ASSERT_EQ(second.size(), 1);
        EXPECT_TRUE(second.front().contains(QStringLiteral("'%1'").arg(QString::fromUtf8(c.key)))) << second.front().toStdString();
    }
}

TEST(Registrations, AOneOfAKindRegistrationIsReportedOnceTaken)
{
    // The stock module's reset may have come first: then this one is reported too.
    warningsOf([] { posting::registerOpeningStockReset([](db::Connection&, bool) {}); });
    const QStringList second = warningsOf([] { posting::registerOpeningStockReset([](db::Connection&, bool) {}); });
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second.front().startsWith(QStringLiteral("opening stock reset: "))) << second.front().toStdString();
}

} // namespace
} // namespace postingtest
