#include "framework/finders/FinderRegistry.h"

#include "framework/finders/RootSelectMutilOrder.h"
#include "framework/finders/RootSelectOrder.h"

#include <QHash>
#include <mutex>

namespace framework {

namespace {

QHash<QString, FinderMaker>& makers()
{
    static QHash<QString, FinderMaker> registered;
    return registered;
}

std::mutex& guard()
{
    static std::mutex m;
    return m;
}

} // namespace

void registerFinder(const QString& name, FinderMaker maker)
{
    const std::lock_guard<std::mutex> lock(guard());
    makers().insert(name, std::move(maker));
}

void registerFinder(const FinderSetup& setup)
{
    registerFinder(QString::fromUtf8(setup.name), [setup](QWidget* owner) {
        return std::make_unique<TfrmRootSelectOrder>(setup, owner);
    });
}

void registerLinePicker(const FinderSetup& setup)
{
    registerFinder(QString::fromUtf8(setup.name), [setup](QWidget* owner) -> std::unique_ptr<TfrmRootSelectOrder> {
        return std::make_unique<TfrmRootSelectMutilOrder>(setup, owner);
    });
}

bool isFinderRegistered(const QString& name)
{
    const std::lock_guard<std::mutex> lock(guard());
    return makers().contains(name);
}

std::unique_ptr<TfrmRootSelectOrder> createFinder(const QString& name, QWidget* owner)
{
    FinderMaker maker;
    {
        const std::lock_guard<std::mutex> lock(guard());
        maker = makers().value(name);
    }
    return maker ? maker(owner) : nullptr;
}

std::unique_ptr<TfrmRootSelectMutilOrder> createLinePicker(const QString& name, QWidget* owner)
{
    std::unique_ptr<TfrmRootSelectOrder> finder = createFinder(name, owner);
    if (auto* picker = dynamic_cast<TfrmRootSelectMutilOrder*>(finder.get())) {
        finder.release();
        return std::unique_ptr<TfrmRootSelectMutilOrder>(picker);
    }
    return nullptr;
}

QString SelectOrder(db::Connection& connection, const QString& name, const QString& mainCondition, QWidget* owner)
{
    std::unique_ptr<TfrmRootSelectOrder> finder = createFinder(name, owner);
    if (!finder)
        return {};
    finder->WorkOn(connection);
    if (!mainCondition.isEmpty())
        finder->MainCondition = mainCondition;
    finder->ConditionText.clear();
    finder->ShowModal();
    return finder->SelectedOrderNo;
}

} // namespace framework
