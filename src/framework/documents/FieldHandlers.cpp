#include "framework/documents/FieldHandlers.h"

#include "platform/db/DataSet.h"

namespace framework {

FieldHandlers::FieldHandlers(db::DataSet& dataSet) : dataSet_(dataSet)
{
    dataSet_.setOnFieldChange([this](db::Field field) { dispatch(field); });
}

FieldHandlers::~FieldHandlers()
{
    dataSet_.setOnFieldChange({});
}

bool FieldHandlers::bind(const QString& field, const QString& name, Handler handler)
{
    if (dataSet_.fieldIndex(field) < 0)
        return false;
    bindings_[keyOf(field)] = Binding{name, std::move(handler)};
    return true;
}

void FieldHandlers::unbind(const QString& field)
{
    bindings_.erase(keyOf(field));
}

QString FieldHandlers::boundName(const QString& field) const
{
    const auto it = bindings_.find(keyOf(field));
    return it == bindings_.end() ? QString() : it->second.name;
}

void FieldHandlers::dispatch(const db::Field& field)
{
    const auto it = bindings_.find(keyOf(field.name()));
    if (it == bindings_.end())
        return;
    // A copy: the handler may rebind its own field while it runs.
    const Handler handler = it->second.handler;
    handler(field);
}

FieldHandlers::Detached::Detached(FieldHandlers& handlers, const QStringList& fields) : handlers_(handlers)
{
    for (const QString& field : fields) {
        const auto it = handlers_.bindings_.find(keyOf(field));
        if (it == handlers_.bindings_.end())
            continue;
        if (saved_.empty())
            saved_.reserve(std::size_t(fields.size()));
        saved_.push_back(handlers_.bindings_.extract(it));
    }
}

FieldHandlers::Detached::~Detached()
{
    // What was bound to a field in the meantime gives way to what it had.
    for (Bindings::node_type& binding : saved_) {
        const auto put = handlers_.bindings_.insert(std::move(binding));
        if (!put.inserted)
            put.position->second = std::move(put.node.mapped());
    }
}

} // namespace framework
