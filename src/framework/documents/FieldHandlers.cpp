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
    dataSet_.setOnFieldChange({});
}

std::size_t FieldHandlers::foldedHash(const QString& name) noexcept
{
    // Field names are mostly ASCII: their letters folded by hand.
    std::size_t h = 0;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        h = h * 31 + (u < 0x80 ? (u >= u'A' && u <= u'Z' ? u + 32 : u) : c.toCaseFolded().unicode());
    }
    return h;
}

FieldHandlers::Bindings::iterator FieldHandlers::find(const QString& field)
{
    const std::size_t folded = foldedHash(field);
    return std::find_if(bindings_.begin(), bindings_.end(), [&](const Entry& e) {
        return e.folded == folded && e.field.size() == field.size()
               && (e.field == field || e.field.compare(field, Qt::CaseInsensitive) == 0);
    });
}

FieldHandlers::Bindings::const_iterator FieldHandlers::find(const QString& field) const
{
    return const_cast<FieldHandlers*>(this)->find(field);
}

bool FieldHandlers::bind(const QString& field, const QString& name, Handler handler)
{
    if (dataSet_.fieldIndex(field) < 0)
        return false;
    if (const auto it = find(field); it != bindings_.end())
        it->binding = Binding{name, std::move(handler)};
    else
        bindings_.push_back({field, foldedHash(field), Binding{name, std::move(handler)}});
    return true;
}

void FieldHandlers::unbind(const QString& field)
{
    if (const auto it = find(field); it != bindings_.end())
        bindings_.erase(it);
}

QString FieldHandlers::boundName(const QString& field) const
{
    const auto it = find(field);
    return it == bindings_.end() ? QString() : it->binding.name;
}

void FieldHandlers::dispatch(const db::Field& field)
{
    const auto it = find(field.name());
    if (it == bindings_.end())
        return;
    // A copy: the handler may rebind its own field while it runs.
    const Handler handler = it->binding.handler;
    handler(field);
}

FieldHandlers::Detached::Detached(FieldHandlers& handlers, const QStringList& fields) : handlers_(handlers)
{
    for (const QString& field : fields) {
        const auto it = handlers_.find(field);
        if (it == handlers_.bindings_.end())
            continue;
        if (saved_.empty())
            saved_.reserve(std::size_t(fields.size()));
        saved_.push_back(std::move(*it));
        // The order of the list means nothing: the last entry fills the gap.
        if (it != handlers_.bindings_.end() - 1)
            *it = std::move(handlers_.bindings_.back());
        handlers_.bindings_.pop_back();
    }
}

FieldHandlers::Detached::~Detached()
{
    // What was bound to a field in the meantime gives way to what it had.
    for (Entry& entry : saved_) {
        if (const auto it = handlers_.find(entry.field); it != handlers_.bindings_.end())
            it->binding = std::move(entry.binding);
        else
            handlers_.bindings_.push_back(std::move(entry));
    }
}

} // namespace framework
