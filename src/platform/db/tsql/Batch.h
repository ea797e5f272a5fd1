#pragma once
// What the T-SQL translator hands to the connection: a batch of steps that
// the connection runs in order on SQLite. Plain SQL steps carry SQLite text;
// control flow, procedure calls and server commands are steps of their own.

#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db::tsql {

// Type a result column should read as when SQLite cannot tell
// (cast(0 as bit) as btSelect, GetDate() As ServerTime, sums, converts).
enum class ColumnHint : std::uint8_t { None, Boolean, Integer, Numeric, DateTime, Text };

struct SqlStep {
    std::string sql;                 // SQLite text; :Name parameters kept as :Name
    bool returnsRows = false;        // a SELECT (or other row-returning statement)
    std::vector<ColumnHint> hints;   // per result column, when known; may be shorter
    QStringList parameterNames;      // the :Name parameters the text uses, in order of first use
    // Set for SELECT ... INTO: the table it fills, normalised as the Catalog
    // sees names ("#T"); `hints` then describe that table's columns. When the
    // types of all its columns are known, a CreateTable step with T-SQL DDL
    // comes first and this step is an INSERT ... SELECT; otherwise this step
    // is a CREATE TEMP TABLE ... AS SELECT.
    QString createsTable;
};

// Exec/Execute name args. An argument is a literal, a :Name parameter of the
// caller, or a :Name/@var marked OUTPUT.
struct ExecArgument {
    QString name;                    // "@GoodsNo" when passed by name, else empty
    std::optional<Value> literal;    // set for a literal argument
    QString parameter;               // set for a :Name argument (without the colon)
    bool output = false;
};

struct ExecStep {
    QString procedure;
    std::vector<ExecArgument> arguments;
};

// Commands that the server layer carries out itself.
struct ServerStep {
    enum class Kind : std::uint8_t {
        Use,                  // args: database
        BackupDatabase,       // args: database, file
        RestoreDatabase,      // args: database, file, then pairs of (logical name, target file) from MOVE
        RestoreFileListOnly,  // args: file
        DropDatabase,         // args: database
        CreateDatabase,       // args: database
        AttachDatabase,       // sp_attach_db: args: database, file1[, file2]
        Who,                  // sp_who
        Kill,                 // args: session id
        AlterColumn,          // args: table, column, T-SQL type text ("numeric(18,4)")
        CreateTable,          // args: the T-SQL CREATE TABLE text (DDL translator of the server layer)
        AlterTableAdd,        // args: table, the T-SQL column definition text
        NoOp                  // Set NoCount and the like
    };
    Kind kind = Kind::NoOp;
    QStringList args;
};

struct Step;
using Steps = std::vector<Step>;

// If [Not] Exists (select ...) <then> [Else <else>]
struct IfStep {
    SqlStep probe;                   // a SELECT whose having any row means "exists"
    bool negate = false;
    std::shared_ptr<Steps> thenSteps;
    std::shared_ptr<Steps> elseSteps; // may be empty
};

struct Step {
    enum class Kind : std::uint8_t { Sql, Exec, Server, If };
    Kind kind = Kind::Sql;
    SqlStep sql;
    ExecStep exec;
    ServerStep server;
    IfStep branch;
};

struct Batch {
    Steps steps;
};

} // namespace db::tsql
