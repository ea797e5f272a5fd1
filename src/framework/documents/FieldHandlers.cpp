/*
 * Routes a data set's field changes to the handler bound to the changed field. The hook set in the
 * constructor leads to dispatch, which looks the entry up by column in a table rebuilt once the
 * bindings or the fields have changed. A guard takes its entries from a small cache and raises
 * their count; dispatch, bind, unbind and boundName read that count, so an entry keeps its address
 * until the last guard on it ends.
 */
#include "framework/documents/FieldHandlers.h"

#include "platform/db/DataSet.h"

#include <algorithm>

namespace framework {

FieldHandlers::FieldHandlers(db::DataSet& dataSet) : dataSet_(dataSet)
{
    dataSet_.setOnFieldChange([this](db::Field field) { dispatch(field); });
}

FieldHandlers::~FieldHandlers()
{
    // The hook holds this, so it is emptied before the object goes.
    dataSet_.setOnFieldChange({});
}

FieldHandlers::Entry* FieldHandlers::find(const QString& field) const
{
    const int column = dataSet_.fieldIndex(field);
    if (column >= 0)
        return entryOfColumn(column);
    // A field the data set no longer has (opened again without it).
    for (const auto& e : bindings_)
        if (e->field.compare(field, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

FieldHandlers::Entry* FieldHandlers::entryOfColumn(int column) const
{
    if (byColumnStale_ || fieldsStamp_ != dataSet_.fieldsStamp()) {
        // Unbound columns stay null: with fields A, B, C and C alone bound, the table is {null,
        // null, C's entry}.
        byColumn_.assign(std::size_t(std::max(0, dataSet_.fieldCount())), nullptr);
        for (const auto& e : bindings_)
            if (const int c = dataSet_.fieldIndex(e->field); c >= 0)
                byColumn_[std::size_t(c)] = e.get();
        byColumnStale_ = false;
        fieldsStamp_ = dataSet_.fieldsStamp();
    }
    return column >= 0 && std::size_t(column) < byColumn_.size() ? byColumn_[std::size_t(column)] : nullptr;
}

bool FieldHandlers::bind(const QString& field, const QString& name, Handler handler)
{
    if (dataSet_.fieldIndex(field) < 0)
        return false;
    Binding binding{name, std::make_shared<const Handler>(std::move(handler))};
    // A rebind keeps the entry, so the column table and cached guard lists stay valid. Under a
    // guard, binding X, then Y, then Z puts X aside once, and X comes back.
    if (Entry* e = find(field)) {
        // Held by a guard: the guard gives the field back what it had.
        if (e->detached > 0 && !e->displaced)
            e->displaced = std::move(e->binding);
        e->binding = std::move(binding);
        return true;
    }
    auto e = std::make_unique<Entry>();
    e->field = field;
    e->binding = std::move(binding);
    bindings_.push_back(std::move(e));
    byColumnStale_ = true;
    ++bindingsVersion_;
    return true;
}

void FieldHandlers::unbind(const QString& field)
{
    Entry* e = find(field);
    // Held by a guard, the field gets back what it had when the guard ends.
    if (!e || e->detached > 0)
        return;
    // This frees the entry while byColumn_ and found_ may still point to it; the two marks below
    // keep those pointers from being used.
    std::erase_if(bindings_, [e](const std::unique_ptr<Entry>& held) { return held.get() == e; });
    byColumnStale_ = true;
    ++bindingsVersion_;
}

QString FieldHandlers::boundName(const QString& field) const
{
    const Entry* e = find(field);
    return e && e->detached == 0 ? e->binding.name : QString();
}

void FieldHandlers::dispatch(const db::Field& field)
{
    const Entry* e = entryOfColumn(field.index());
    if (!e || e->detached > 0)
        return;
    // A copy: the handler may rebind its own field while it runs.
    const std::shared_ptr<const Handler> handler = e->binding.handler;
    (*handler)(field);
}

const std::vector<FieldHandlers::Entry*>& FieldHandlers::entriesOf(const QStringList& fields)
{
    const std::uint64_t stamp = dataSet_.fieldsStamp();
    for (const Found& f : found_)
        if (f.bindings == bindingsVersion_ && f.fieldsStamp == stamp && f.fields == fields)
            return f.entries;
    constexpr std::size_t Kept = 4;
    Found* kept = nullptr;
    if (found_.size() < Kept) {
        kept = &found_.emplace_back();
    } else {
        // With four lists kept, the slots are overwritten in turn: 0, 1, 2, 3, then 0 again.
        kept = &found_[nextFound_];
        nextFound_ = (nextFound_ + 1) % Kept;
    }
    Found& f = *kept;
    f.fields = fields;
    f.bindings = bindingsVersion_;
    f.fieldsStamp = stamp;
    f.entries.clear();
    for (const QString& field : fields)
        if (Entry* e = find(field))
            f.entries.push_back(e);
    return f.entries;
}

// The list is copied because a later call may overwrite or move the slot it came from.
FieldHandlers::Detached::Detached(FieldHandlers& handlers, const QStringList& fields) : held_(handlers.entriesOf(fields))
{
    for (Entry* e : held_)
        ++e->detached;
}

FieldHandlers::Detached::~Detached()
{
    // With nested guards the count goes 2, 1, 0, and the displaced binding returns at 0.
    for (Entry* e : held_) {
        if (--e->detached == 0 && e->displaced) {
            e->binding = std::move(*e->displaced);
            e->displaced.reset();
        }
    }
}

} // namespace framework
