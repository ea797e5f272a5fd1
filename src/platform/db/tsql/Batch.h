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

struct CatalogColumn;

// Type a result column should read as when SQLite cannot tell
// (cast(0 as bit) as btSelect, GetDate() As ServerTime, sums, converts).
enum class ColumnHint : std::uint8_t { None, Boolean, Integer, Numeric, DateTime, Text };

// A table as SQLite sees it.
struct TableName {
    QString schema;   // "main" (the current database), "temp", "MSDB", or another database's name
    QString name;     // as written, unquoted ("JBGoods", "#T")
    bool operator==(const TableName&) const = default;
};

// What a value bound for a column must be for the column to store it as
// given (isStoredAsGiven): the column's kind, scale, length and limit read
// once from its type, not for every value bound.
struct StoredRule {
    enum class Kind : std::uint8_t { Never, Numeric, Integer, BoundedText };
    Kind kind = Kind::Never;
    bool limitHeld = false;   // the limit itself is a value of the type (money, smallmoney)
    int scale = 0;            // Numeric: the places kept
    int length = 0;           // BoundedText: the characters held
    double limit = 0;         // Numeric: the magnitude its values stay below (or up to)
};

// What the connection needs to know about a statement besides its text:
// what it reaches and what it changes in the schema. Gathered while the
// statement is translated, so that nothing reads the SQL text again.
struct StatementFacts {
    enum class Ddl : std::uint8_t { None, DropTable, DropView, DropColumn, CreateView };
    std::vector<TableName> tables;      // tables and catalogue views it names (SysObjects of temp: {temp, SysObjects})
    std::vector<TableName> objectIds;   // names object_id('...') resolved
    Ddl ddl = Ddl::None;
    TableName object;                   // the table or view the DDL creates or drops
    QString column;                     // DropColumn: the column
    QString text;                       // CreateView: the statement's T-SQL, which the database keeps
                                        // (__views) so that another server can make the view again

    // Whether it names a table or object of that schema (case-insensitively).
    bool touches(const QString& schema) const;
    void addTable(const TableName& table);
};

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
    StatementFacts facts;
    // A SELECT that ends in an ORDER BY (with no LIMIT after it): its text
    // without that ORDER BY, for a query over every row that needs no order
    // (footer sums). Empty otherwise.
    std::string sqlWithoutFinalOrder;
    // The :Name parameters written straight into a column that stores
    // values in a form of its own (storedForm), with that column; and the
    // text with those parameters written as they are. Where every such value
    // is in its column's form already (isStoredAsGiven), the connection runs
    // that text: no form to work out for each row.
    struct StoredParameter {
        QString name;
        std::shared_ptr<const CatalogColumn> column;
        StoredRule rule;   // of the column, worked out once (storedRule)
    };
    std::vector<StoredParameter> storedParameters;
    std::string sqlAsGiven;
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
    QString database;   // of a three-part name ("Acc2.dbo.P"); empty: the current one
    std::vector<ExecArgument> arguments;
};

// Commands that the server layer carries out itself, with their arguments.
struct ServerStep {
    enum class Kind : std::uint8_t {
        Use,                  // database
        BackupDatabase,       // database, file
        RestoreDatabase,      // database, file, moves
        RestoreFileListOnly,  // file
        DropDatabase,         // database
        CreateDatabase,       // database
        AttachDatabase,       // sp_attach_db: database, file, logFile
        Who,                  // sp_who
        Kill,                 // session
        AlterColumn,          // table, column, definition: the T-SQL type ("numeric(18,4)")
        CreateTable,          // table, definition: the whole T-SQL CREATE TABLE statement
        AlterTableAdd,        // table, definition: the T-SQL column definitions
        NoOp                  // Set NoCount and the like
    };
    struct Move {
        QString logicalName, file;
    };
    Kind kind = Kind::NoOp;
    QString database;
    QString file;
    QString logFile;
    std::vector<Move> moves;
    std::int64_t session = 0;
    QString table;          // as the Catalog names tables ("JBGoods", "#T", "MSDB.AccountInfo")
    QString column;
    QString definition;     // T-SQL text, as described for the kind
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
