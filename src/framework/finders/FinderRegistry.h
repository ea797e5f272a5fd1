#pragma once
// The finders by name. A module registers each of its finders once, as a
// setup (the base class on it) or, where its behaviour differs, as a maker
// of its subclass; a document of any area opens a finder by its name without
// including the module that owns it.
//
//   framework::registerFinder(bOrderFinder);          // in the purchase module
//   const QString orderNo = framework::SelectOrder(connection(), QStringLiteral("frmSelectBOrder"),
//                                                  QStringLiteral(" IsNull(a.StopFlag,0)=0 "), this);

#include "framework/finders/FinderSetup.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace db { class Connection; }

namespace framework {

class TfrmRootSelectOrder;
class TfrmRootSelectMutilOrder;

using FinderMaker = std::function<std::unique_ptr<TfrmRootSelectOrder>(QWidget* owner)>;

// A one-document finder that is its setup alone (registered by setup.name).
void registerFinder(const FinderSetup& setup);
// A line picker that is its setup alone.
void registerLinePicker(const FinderSetup& setup);
// A finder with a class of its own. Registering a name again replaces it.
void registerFinder(const QString& name, FinderMaker maker);
bool isFinderRegistered(const QString& name);
// The names of every finder registered, sorted.
QStringList finderNames();

// A new finder of that name, owned by the caller (null for an unknown name).
std::unique_ptr<TfrmRootSelectOrder> createFinder(const QString& name, QWidget* owner);
// A new line picker of that name (null when the name is unknown or no line picker).
std::unique_ptr<TfrmRootSelectMutilOrder> createLinePicker(const QString& name, QWidget* owner);

// The callers' protocol in one call: the finder on the connection with the
// fixed condition (and, when given, the condition its lines shown must
// meet), shown modally; the chosen number, empty when cancelled (or when no
// finder has that name).
QString SelectOrder(db::Connection& connection, const QString& name, const QString& mainCondition, QWidget* owner,
                    const QString& detailCondition = {});

// The condition of the audited source documents a new document may be
// filled from: of the partner (partnerColumn SupplierNo or ClientNo) and the
// store when given, neither finished nor stopped, neither a red copy nor
// reversed. Finished ones too when withFinished.
QString OpenSourceCondition(const QString& partnerColumn, const QString& partnerNo, const QString& storeNo,
                            bool withFinished = false);

} // namespace framework
