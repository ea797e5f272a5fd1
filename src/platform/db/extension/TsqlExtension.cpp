// Entry point of the loadable extension: registers on the loading program's
// connection what the layer registers on its own (the TSQLCI collation, like()
// and the tsql_* functions). GetDate() reads this machine's clock; SysColumns'
// types come from the declared column types.
#include "platform/db/tsql/Translator.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int
sqlite3_korvextsql_init(sqlite3* db, char** /*error*/, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    db::tsql::registerFunctions(db, [] { return QDateTime::currentDateTime(); });
    return SQLITE_OK;
}
