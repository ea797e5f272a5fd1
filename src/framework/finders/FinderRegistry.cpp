/*
 * Keeps one process-wide table from finder name to maker and opens finders through it.
 * createFinder looks a maker up and runs it; createLinePicker and SelectOrder both build on
 * createFinder. One mutex guards the table and is held for the lookup or insert alone, not while a
 * maker or a dialog runs. An unknown name ends in a null finder or an empty order number.
 */
#include "framework/finders/FinderRegistry.h"

#include "framework/finders/RootSelectMutilOrder.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/SqlQuote.h"

#include <QHash>
#include <mutex>

namespace framework {

namespace {

QHash<QString, FinderMaker>& makers()
{
    // Built on the first call, so a module may register from a static initialiser whatever order
    // the source files are initialised in.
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
    // The lambda copies the setup, but the copy holds the same char pointers, so the texts must
    // live as long as the registration; string literals do.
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

QStringList finderNames()
{
    QStringList names;
    {
        const std::lock_guard<std::mutex> lock(guard());
        names = makers().keys();
    }
    names.sort();
    return names;
}

std::unique_ptr<TfrmRootSelectOrder> createFinder(const QString& name, QWidget* owner)
{
    FinderMaker maker;
    {
        const std::lock_guard<std::mutex> lock(guard());
        // The maker is copied out and run after the lock is gone: the mutex is not recursive, so a
        // maker that used the registry would block on it.
        maker = makers().value(name);
    }
    return maker ? maker(owner) : nullptr;
}

std::unique_ptr<TfrmRootSelectMutilOrder> createLinePicker(const QString& name, QWidget* owner)
{
    std::unique_ptr<TfrmRootSelectOrder> finder = createFinder(name, owner);
    if (auto* picker = dynamic_cast<TfrmRootSelectMutilOrder*>(finder.get())) {
        // Released only after the cast succeeded; a finder of another class stays in its pointer
        // and is destroyed on return.
        finder.release();
        return std::unique_ptr<TfrmRootSelectMutilOrder>(picker);
    }
    return nullptr;
}

QString SelectOrder(db::Connection& connection, const QString& name, const QString& mainCondition, QWidget* owner,
                    const QString& detailCondition)
{
    std::unique_ptr<TfrmRootSelectOrder> finder = createFinder(name, owner);
    if (!finder)
        return {};
    finder->WorkOn(connection);
    if (!mainCondition.isEmpty())
        finder->MainCondition = mainCondition;
    if (!detailCondition.isEmpty())
        finder->DetailCondition = detailCondition;
    finder->ConditionText.clear();
    finder->ShowModal();
    return finder->SelectedOrderNo;
}

QString OpenSourceCondition(const QString& partnerColumn, const QString& partnerNo, const QString& storeNo,
                            bool withFinished)
{
    // Starting from a true condition lets each part begin with And and be left out freely.
    // partnerColumn enters the SQL unquoted, so it must be a column name fixed in code.
    QString condition = QStringLiteral(" 1=1 ");
    if (!partnerNo.isEmpty())
        condition += QStringLiteral(" And a.") + partnerColumn + QStringLiteral("=") + db::quoted(partnerNo);
    if (!storeNo.isEmpty())
        condition += QStringLiteral(" And a.StoreNo=") + db::quoted(storeNo);
    if (!withFinished)
        condition += QStringLiteral(" And IsNull(FinishFlag,0)=0");
    return condition + QStringLiteral(" And ISNull(a.StopFlag,0)=0 And CheckFlag=1 And "
                                      "isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 ");
}

} // namespace framework
