#pragma once
// Which handler runs when a field of a data set changes, field by field.
//
// A line-editing document attaches a named handler to each field it serves
// (GoodsCode → ResolveGoods, Quantity → RecalcLineAmounts, …). A handler that
// writes into the fields it serves detaches their handlers for its run with a
// Detached guard, so it never runs itself again, while its writes into fields
// another handler serves run that handler, in the order of the writes. The
// guard attaches every field it detached again, to the handler it had, when
// it goes out of scope on any path, an exception included. A field can be
// bound to another handler explicitly (bind replaces what it had).
//
// Field names compare without regard to case, as the data set finds them. A
// field the data set does not have is not bound.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class DataSet;
class Field;
}

namespace framework {

class FieldHandlers {
public:
    using Handler = std::function<void(db::Field)>;

    // Installs itself as the data set's field-change handler.
    explicit FieldHandlers(db::DataSet& dataSet);
    ~FieldHandlers();
    FieldHandlers(const FieldHandlers&) = delete;
    FieldHandlers& operator=(const FieldHandlers&) = delete;

    db::DataSet& dataSet() const { return dataSet_; }

    // Attaches the handler, known by its name, to the field; false (and
    // nothing bound) when the data set has no such field.
    bool bind(const QString& field, const QString& name, Handler handler);
    void unbind(const QString& field);
    // The name of the field's handler; empty when none is attached (or it is
    // detached).
    QString boundName(const QString& field) const;
    bool isBound(const QString& field) const { return !boundName(field).isEmpty(); }

private:
    struct Binding {
        QString name;
        // Shared: a handler runs from a copy of it, since it may rebind its
        // own field while it runs.
        std::shared_ptr<const Handler> handler;
    };
    // A document binds a few dozen fields and a handler runs on every
    // write: a write finds its field's binding by the field's column, and a
    // guard silences a binding where it stands (`detached`) instead of taking
    // it out of the list.
    struct Entry {
        QString field;
        Binding binding;
        int detached = 0;                 // the guards holding it
        std::optional<Binding> displaced; // what it had when a guard first held it, where bound anew since
    };
    Entry* find(const QString& field) const;
    Entry* entryOfColumn(int column) const;
    // The entries of the fields a guard names, the same list being named
    // again and again (the amount columns at every figure typed): the last
    // few lists are kept with what they found while the bindings and the
    // data set's fields stay as they were. A list kept is held by a copy, so
    // the same data is the same list.
    const std::vector<Entry*>& entriesOf(const QStringList& fields);
    struct Found {
        QStringList fields;
        std::uint64_t bindings = 0;
        std::uint64_t fieldsStamp = 0;
        std::vector<Entry*> entries;
    };

public:
    // Detaches the handlers of the fields for its scope.
    class Detached {
    public:
        Detached(FieldHandlers& handlers, const QStringList& fields);
        ~Detached();
        Detached(const Detached&) = delete;
        Detached& operator=(const Detached&) = delete;

    private:
        // A field held by a guard keeps its entry: an unbind waits for the guard.
        std::vector<Entry*> held_;
    };

private:
    void dispatch(const db::Field& field);

    db::DataSet& dataSet_;
    std::vector<std::unique_ptr<Entry>> bindings_;
    // The entry of each column of the data set, made again when the bindings
    // or the data set's fields change.
    mutable std::vector<Entry*> byColumn_;
    mutable bool byColumnStale_ = true;
    mutable std::uint64_t fieldsStamp_ = 0;
    std::uint64_t bindingsVersion_ = 0;   // moves on when an entry comes or goes
    std::vector<Found> found_;
    std::size_t nextFound_ = 0;
};

} // namespace framework
