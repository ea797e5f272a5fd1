#pragma once
// What a document moves besides its own rows: stock, cost, order progress,
// balances, generated documents. A document's postings part knows no window:
// it gets the connection and the document's number (and the red copy's) and
// works on the rows stored under them, so its tests drive it on a connection
// alone. The base's standard frames call it inside their transaction, on the
// window's connection; an exception rolls the whole frame back and its
// message is shown as the frame's failure.

#include <QString>

namespace db {
class Connection;
class DataSet;
}

namespace framework {

// The red copy a reversal has just stored: the reversed document's number,
// the copy's, and the copy's master row and goods lines as written (amounts
// and quantities negated, progress cleared), for the follow-ups and
// postings a document writes from them.
struct RedCopy {
    QString orderNo;                 // the reversed document
    QString redNo;                   // the red copy
    db::DataSet* master = nullptr;   // one row
    db::DataSet* lines = nullptr;    // null when the document has no lines
};

class DocumentPostings {
public:
    virtual ~DocumentPostings() = default;

    // The save wrote the document's rows: what it reserves (expected
    // quantities, inspection marks).
    virtual void saved(db::Connection&, const QString& /*orderNo*/) {}
    // The stored rows are about to go (a delete, or the edit-mode save before
    // it writes them again): what saved() reserved is given back.
    virtual void deleting(db::Connection&, const QString& /*orderNo*/) {}
    // Why the stored document may not be deleted (other documents have
    // worked against its rows); empty: it may. Read inside the delete's
    // transaction, under the write lock; an edit-save's deleting() does not
    // ask it.
    virtual QString deleteRefusal(db::Connection&, const QString& /*orderNo*/) { return {}; }
    // Audit: the document's movements, before it is marked audited.
    virtual void audit(db::Connection&, const QString& /*orderNo*/) {}
    // Why the audited document may not be un-audited (already received,
    // already inspected…); empty: it may. Read before the transaction and
    // again inside it, under the write lock.
    virtual QString unauditRefusal(db::Connection&, const QString& /*orderNo*/) { return {}; }
    // The same for what is tested before whether the document is audited at
    // all (a document already worked on says so even when it is not audited);
    // read before the transaction and again inside it.
    virtual QString unauditRefusalFirst(db::Connection&, const QString& /*orderNo*/) { return {}; }
    // Un-audit: the audit's movements undone, before it is marked un-audited.
    virtual void unaudit(db::Connection&, const QString& /*orderNo*/) {}
    // Red reversal: the red copy of the document is stored (negated,
    // audited); its movements and the reversal of the follow-ups the
    // document generated.
    virtual void reverse(db::Connection&, const RedCopy& /*red*/) {}
};

} // namespace framework
