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
#include <unordered_map>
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
    // The bindings are found by the field's name without regard to case,
    // without making a lower-case copy of it: a handler runs on every write.
    struct NoCaseHash {
        std::size_t operator()(const QString& name) const noexcept
        {
            // Field names are mostly ASCII: their letters folded by hand.
            std::size_t h = 0;
            for (QChar c : name) {
                const char16_t u = c.unicode();
                h = h * 31 + (u < 0x80 ? (u >= u'A' && u <= u'Z' ? u + 32 : u) : c.toCaseFolded().unicode());
            }
            return h;
        }
    };
    struct NoCaseEqual {
        bool operator()(const QString& a, const QString& b) const noexcept
        {
            // Mostly written alike: the exact comparison first.
            return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
        }
    };
    using Bindings = std::unordered_map<QString, Binding, NoCaseHash, NoCaseEqual>;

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
        // The detached bindings themselves, taken out of the map whole and
        // put back so (a handler runs on every write: nothing is copied).
        std::vector<Bindings::node_type> saved_;
    };

private:
    static const QString& keyOf(const QString& field) { return field; }
    void dispatch(const db::Field& field);

    db::DataSet& dataSet_;
    Bindings bindings_;
};

} // namespace framework
