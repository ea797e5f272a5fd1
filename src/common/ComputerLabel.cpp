#include "common/ComputerLabel.h"

#include <QSysInfo>

namespace common {

QString ComputerLabelFrom(const std::optional<QString>& name)
{
    if (!name)
        return QStringLiteral("127.0.0.1");
    if (name->isEmpty())
        return QStringLiteral("未知计算机");
    return name->left(15);
}

QString GetComputerLabel()
{
    // Qt answers a null string when the system cannot tell the name, and an
    // empty one when the name itself is empty.
    const QString name = QSysInfo::machineHostName();
    return ComputerLabelFrom(name.isNull() ? std::nullopt : std::optional<QString>(name));
}

} // namespace common
