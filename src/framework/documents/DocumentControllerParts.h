#pragma once
// What the parts of the document controller (DocumentController*.cpp) share:
// the number column, a data set's pending edit posted, its bound controls
// suspended for a scope, an error's text, and the comparison of a
// document's stored rows with the rows its window shows. Not for other files.

#include "framework/documents/DocumentController.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace framework::controllerparts {

inline const QString OrderNoField = QStringLiteral("OrderNo");
// The audit's refusal of a document another program changed since it was read.
inline const QString ChangedByOtherText = QStringLiteral("该单据已被其他用户修改，请刷新后再操作。");

inline bool editing(const db::DataSet& set)
{
    return set.state() == db::DataSetState::Edit || set.state() == db::DataSetState::Insert;
}

inline void postPending(db::DataSet& set)
{
    if (set.isOpen() && editing(set))
        set.post();
}

// Suspends a data set's bound controls for a scope.
class ControlsSuspended {
public:
    explicit ControlsSuspended(db::DataSet& set) : set_(set) { set_.disableControls(); }
    ~ControlsSuspended() { set_.enableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;
private:
    db::DataSet& set_;
};

inline QString messageOf(const std::exception& error)
{
    if (const auto* provider = dynamic_cast<const db::Error*>(&error))
        return provider->message();
    if (const auto* refusal = dynamic_cast<const DocumentRefusal*>(&error))
        return refusal->text();
    return QString::fromStdString(error.what());
}

inline void zero(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid())
            f.setAsInteger(0);
}

// The stored rows of one of the document's tables, sorted, and their columns.
QStringList storedRows(db::Connection& connection, const QString& table, const QString& keyField,
                       const QString& orderNo, QStringList& columns, bool withRows = true);

// The shown rows of a data set in the table's columns (a column the set
// lacks reads null), sorted; with a line key, lines without it are blank
// and left out.
QStringList shownRows(db::DataSet& set, const QStringList& columns, const QString& lineKey = {});

// Whether the stored rows of one of the document's tables are the rows a
// data set shows (as shownRows takes them) in the order it shows them, each
// value reading as in its row's text. Rows alike in another order read
// false: the sorted texts tell those.
// flag: a column of the table whose stored value is read in passing, with
// whether it is 1 written to *flagSet (false when there is no row); the
// column missing from the table leaves *flagSet unset.
struct StoredFlag {
    QString column;
    std::optional<bool>* set = nullptr;
};
bool storedInShownOrder(db::Connection& connection, const QString& table, const QString& keyField,
                        const QString& orderNo, db::DataSet& set, const QString& lineKey = {}, StoredFlag flag = {});

// The cells a read of `tsql` stores otherwise than `shown` holds them, with
// the stored values, and the rows read (`rows`), where both hold the same
// rows (by their key, in the same order) of the same columns and `shown`
// holds nothing more: no change pending; lines (`blankKey` names their key)
// may be followed by the blank rows an open pads them with, as a read of
// the document pads them. The rows are compared as they arrive, without a
// data set made of them; the text runs as a data set reading only runs it
// (one select of the account's data, nothing written). Nothing where the
// rows are not the rows shown or the read fails.
struct StoredChanges {
    int rows = 0;
    std::vector<std::tuple<int, int, db::Value>> cells;
};
std::optional<StoredChanges> changedCellsRead(db::Connection& connection, const QString& tsql, db::Parameters& params,
                                              db::DataSet& shown, const QString& blankKey = {});

} // namespace framework::controllerparts
