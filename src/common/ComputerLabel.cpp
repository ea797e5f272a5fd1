#include "common/ComputerLabel.h"

#include <QSysInfo>

namespace common {

QString GetComputerLabel()
{
    QString name;
    try {
        name = QSysInfo::machineHostName();
    } catch (...) {
        return QStringLiteral("127.0.0.1");
    }
    name = name.left(15);
    return name.isEmpty() ? QStringLiteral("未知计算机") : name;
}

} // namespace common
