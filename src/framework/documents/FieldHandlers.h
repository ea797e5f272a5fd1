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
#include <functional>
#include <utility>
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
    // The name of the field's handler; empty when none is attached.
    QString boundName(const QString& field) const;
    bool isBound(const QString& field) const { return !boundName(field).isEmpty(); }

private:
    struct Binding {
        QString name;
        Handler handler;
    };
    // A document binds a few dozen fields and a handler runs on every
    // write: the bindings are a short list, each with its field's name
    // folded to a number, found by that number and then by the name
    // without regard to case, without making a lower-case copy of it.
    struct Entry {
        QString field;
        std::size_t folded;
        Binding binding;
    };
    using Bindings = std::vector<Entry>;
    static std::size_t foldedHash(const QString& name) noexcept;
    Bindings::iterator find(const QString& field);
    Bindings::const_iterator find(const QString& field) const;

public:
    // Detaches the handlers of the fields for its scope.
    class Detached {
    public:
        Detached(FieldHandlers& handlers, const QStringList& fields);
        ~Detached();
        Detached(const Detached&) = delete;
        Detached& operator=(const Detached&) = delete;

    private:
        FieldHandlers& handlers_;
        // The detached bindings themselves, taken out of the list whole and
        // put back so (a handler runs on every write: nothing is copied).
        std::vector<Entry> saved_;
    };

private:
    void dispatch(const db::Field& field);

    db::DataSet& dataSet_;
    Bindings bindings_;
};

} // namespace framework
