#include "support/DatabaseFileEdits.h"

#include <QFile>
#include <cstring>
#include <sqlite3.h>

namespace testing_support {

namespace {
// The account's text columns are declared with this collation; any order
// will do for statements that only change the schema.
int compareText(void*, int leftLength, const void* left, int rightLength, const void* right)
{
    const int common = leftLength < rightLength ? leftLength : rightLength;
    const int order = memcmp(left, right, size_t(common));
    return order != 0 ? order : leftLength - rightLength;
}
} // namespace

QString editDatabaseFile(const QString& file, const QString& sql)
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return QStringLiteral("cannot open ") + file;
    }
    sqlite3_create_collation(handle, "TSQLCI", SQLITE_UTF8, nullptr, compareText);
    char* error = nullptr;
    QString said;
    if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        said = QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    sqlite3_close(handle);
    return said;
}

} // namespace testing_support
