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

    struct Statement { int b = 0, e = 0; };
    // Statement ranges of the batch (exposed for the tests).
    std::vector<Statement> split() const;

private:
    Steps sequence(std::size_t& k, bool inBlock);
    Steps unit(std::size_t& k);
    void statement(const Statement& s, Steps& out);
    void exec(const Statement& s, Steps& out);
    void server(ServerStep::Kind kind, QStringList args, Steps& out);
    QString databaseName(int& i, int e) const;
    QString stringArg(int i, const Statement& s) const;
    QString lower(int i) const;

    const TokenList& t_;
    TempHints tempHints_;
    Rewriter rw_;
    std::vector<Statement> statements_;
};

} // namespace db::tsql
