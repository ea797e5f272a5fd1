#pragma once
// Splits a T-SQL batch into statements (no separators needed) and turns them
// into steps: SQL, procedure calls, server commands and IF/ELSE branches.

#include "platform/db/tsql/Batch.h"
#include "platform/db/tsql/Rewriter.h"
#include "platform/db/tsql/Tokenizer.h"

#include <vector>

namespace db::tsql {

class BatchBuilder {
public:
    BatchBuilder(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options);
    Batch build();

private:
    struct Statement { int b = 0, e = 0; };
    // Token ranges of the batch's statements: a statement word at depth 0
    // starts the next one, except where it continues the statement before.
    std::vector<Statement> split() const;
    Steps sequence(std::size_t& k, bool inBlock);
    Steps unit(std::size_t& k);
    void statement(const Statement& s, Steps& out);
    static void sqlStep(SqlStep step, Steps& out);
    // BatchStatements.cpp
    void selectStatement(const Statement& s, Steps& out);
    void dropStatement(const Statement& s, Steps& out);
    void truncateStatement(const Statement& s, Steps& out);
    void createStatement(const Statement& s, Steps& out);
    void createView(int i, const Statement& s, Steps& out);
    void createIndex(int i, const Statement& s, Steps& out);
    void alterStatement(const Statement& s, Steps& out);
    void useStatement(const Statement& s, Steps& out);
    void setStatement(const Statement& s, Steps& out);
    void killStatement(const Statement& s, Steps& out);
    void backupStatement(const Statement& s, Steps& out);
    void restoreStatement(const Statement& s, Steps& out);
    void exec(const Statement& s, Steps& out);
    ExecArgument execArgument(int a, int end) const;
    ServerStep attachDatabase(const ExecStep& call, const Statement& s) const;
    void server(ServerStep step, Steps& out);
    static ServerStep command(ServerStep::Kind kind, const QString& database = {});
    // IF EXISTS over tempdb's SysObjects for object_id('tempdb..#X'), then DROP TABLE #X.
    static bool isTempTableProbe(const IfStep& branch);
    QString databaseName(int& i, int e) const;
    QString stringArg(int i, const Statement& s) const;
    QString lower(int i) const;

    const TokenList& t_;
    TempHints tempHints_;
    Rewriter rw_;
    std::vector<Statement> statements_;
    int nesting_ = 0;   // BEGIN and IF around the unit being built
};

} // namespace db::tsql
