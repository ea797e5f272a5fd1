#pragma once
// The bytes of a file a test wrote, for tests that check them.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testing_files {

// Empty when the file cannot be read.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testing_files
