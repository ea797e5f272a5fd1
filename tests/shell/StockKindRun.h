#pragma once
// Each declared stock document, stored with two lines of two goods in stock
// (one in a lot), opened as a report's drill opens it and audited,
// un-audited, audited again and reversed through its window's actions: the
// stores, lots and cost prices move as its declaration's rows say, and come
// back as they were. Failures are the running test's. The stores S1 and S2
// are added where the account lacks them.

#include "support/AccountFixture.h"

namespace stockkinds {

void auditEachStockKind(testing_support::AccountFixture& account);

// Each declared stock document's audit through its window, and the un-audit
// and red reversal of one audited before, refused with `message` before
// anything is written: its flags, its stores, lots and cost prices stay.
void expectEachStockKindRefused(testing_support::AccountFixture& account, const QString& message);

} // namespace stockkinds
