#pragma once
// The document windows a detail report opens by the document type name of
// its row ("进货订单" -> TfrmBuyOrder). The window is opened through the form
// registry, so a document not built yet opens its "not built yet" window.

#include <QString>

namespace framework {

// The form class of the document type name; empty for a name outside the table.
QString DocumentFormOf(const QString& typeName);

} // namespace framework
