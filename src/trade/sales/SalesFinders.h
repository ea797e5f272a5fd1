#pragma once
// The finders of the sales documents: 选择销售订单 (frmSelectSOrder, whose
// lines a caller may narrow with a condition of its own), 选择销售退回单
// (frmSelectReSOrder) and 选择销售出库单 (frmSelectCKXSOrder).

#include "framework/finders/RootSelectOrder.h"

namespace db { class Connection; }

namespace sales {

void registerSalesFinders();

// Audited source documents a new document may be filled from: of the client
// and the store when given, neither finished nor stopped, neither a red copy
// nor reversed. Finished ones too when withFinished.
QString openSourceCondition(const QString& clientNo, const QString& storeNo, bool withFinished = false);

// The finder of that name opened with the condition and the line condition;
// the chosen number, empty when none.
QString selectSourceDocument(db::Connection& connection, const QString& finder, const QString& condition,
                             const QString& detailCondition, QWidget* owner);

} // namespace sales
