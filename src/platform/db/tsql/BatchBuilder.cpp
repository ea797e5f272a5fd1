/*
 * Cuts the token list of a T-SQL batch into statement ranges and builds the list of steps from
 * them. build() runs split() over the whole batch first, then sequence() and unit() walk the
 * ranges with a shared cursor k, calling each other for BEGIN blocks and IF branches, and
 * statement() picks the translator by the first word. SQL is rewritten through rw_, while server
 * commands are described as ServerStep values. Translation follows batch order because CREATE and
 * DROP change what is known about tables for the statements after them. Input that cannot be
 * translated ends in rw_.unsupported(), which the code relies on not to return.
 */
#include "platform/db/tsql/BatchBuilder.h"


namespace db::tsql {

using K = Token::Kind;


// t_ is a reference, so the token list must outlive the builder. tempHints_ is handed to rw_ here
// and must stay declared before it in the class, since members are built in declaration order.
BatchBuilder::BatchBuilder(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options)
    : t_(tokens), rw_(tokens, catalog, options, tempHints_)
{
}

// Gives an empty string for a token that is not a Word, so comparing the result with a keyword
// simply fails for operators, quoted names and literals.
QString BatchBuilder::lower(int i) const
{
    return t_[i].is(K::Word) ? lowerCase(t_.text(i)) : QString();
}

// Makes one pass with a little state about the current statement, because T-SQL needs no separator
// and a word such as SELECT or SET may either start a statement or continue one. For "select 1
// select 2" the second SELECT, at token 2, closes the range {0, 2}, and the end of input closes
// {2, 4}. Ranges are half open.
std::vector<BatchBuilder::Statement> BatchBuilder::split() const
{
    std::vector<Statement> out;
    const int n = t_.size();
    int start = 0;
    QString kind;
    bool insert = false;   // the statement is an INSERT
    bool sawValues = false, sawSelect = false, sawSet = false;
    int caseDepth = 0;
    int alterNameEnd = -1;
    // Resets all per-statement state; a flag left over from the previous statement would make the
    // next SELECT or SET look like a continuation.
    auto begin = [&](int i) {
        start = i;
        kind = i < n ? lower(i) : QString();
        insert = kind == QLatin1String("insert");
        sawValues = sawSelect = sawSet = false;
        caseDepth = 0;
        alterNameEnd = -1;
        // Finds the token just after the table name, where an ALTER or DROP belongs to this ALTER
        // TABLE. In "alter table dbo.T alter column c int" j passes dbo, the dot and T, then stops
        // at token 5, since that Word follows no dot. The second ALTER there does not start a
        // statement.
        if (kind == QLatin1String("alter") && t_.isWord(i + 1, "table")) {
            int j = i + 2;
            while (j < n && (t_[j].is(K::Word) || t_[j].is(K::Name) || t_.isOp(j, "."))) {
                if (t_[j].is(K::Word) && j > i + 2 && !t_.isOp(j - 1, ".")) break;
                ++j;
            }
            alterNameEnd = j;
        }
    };
    begin(0);
    for (int i = 0; i < n; ++i) {
        if (t_.isOp(i, "(")) {
            // Jumps to the closing parenthesis, so subqueries and column lists can never start a
            // statement; the loop's own increment then steps past it.
            i = rw_.matching(i);
            continue;
        }
        if (t_.isOp(i, ";")) {
            // A range is stored only if it holds a token, so repeated semicolons yield no empty
            // statements. The semicolon itself is in no range.
            if (i > start) out.push_back({start, i});
            begin(i + 1);
            continue;
        }
        if (!t_[i].is(K::Word))
            continue;
        // CASE expressions are skipped as a whole, with a depth count for nested ones. Otherwise
        // the END of a CASE could be taken for the END of a BEGIN block.
        if (t_.has(i, Token::CaseOrEnd) && t_.isWord(i, "case")) { ++caseDepth; continue; }
        if (caseDepth > 0) {
            if (t_.has(i, Token::CaseOrEnd) && t_.isWord(i, "end")) --caseDepth;
            continue;
        }
        // The first word of a statement is excluded, or each statement would be cut off from
        // itself as an empty range.
        if (i != start && t_.has(i, Token::StatementWord)) {
            const QString w = lower(i);
            bool cont = false;
            if (w == QLatin1String("select")) {
                // A SELECT after a set operator continues the query; testing for "all" covers
                // UNION ALL. An INSERT without VALUES also owns its first SELECT, so in "insert T
                // select 1 select 2" only the second one starts a new statement.
                if (t_.isWord(i - 1, "union") || t_.isWord(i - 1, "all") || t_.isWord(i - 1, "except")
                    || t_.isWord(i - 1, "intersect"))
                    cont = true;
                else if (insert && !sawValues && !sawSelect)
                    cont = true;
                else if (kind == QLatin1String("create") && t_.isWord(i - 1, "as"))
                    cont = true; // CREATE VIEW ... AS SELECT
            } else if (w == QLatin1String("set") && kind == QLatin1String("update") && !sawSet) {
                cont = true;
                // Only the first SET belongs to the UPDATE. In "update T set a = 1 set nocount on"
                // the second SET starts its own statement.
                sawSet = true;
            } else if ((w == QLatin1String("alter") || w == QLatin1String("drop")) && i == alterNameEnd) {
                cont = true;
            }
            if (!cont) {
                out.push_back({start, i});
                begin(i);
            }
        }
        // Recorded after the test above, so the SELECT that feeds an INSERT is still judged with
        // sawSelect false.
        if (insert) {
            if (t_.isWord(i, "values")) sawValues = true;
            if (t_.isWord(i, "select")) sawSelect = true;
        }
    }
    // The last statement usually has no semicolon or following statement word to close it.
    if (start < n)
        out.push_back({start, n});
    return out;
}

// Nothing is executed here: the whole batch is translated before its steps are returned, so a
// refusal anywhere yields no batch at all.
Batch BatchBuilder::build()
{
    statements_ = split();
    std::size_t k = 0;
    Batch batch;
    batch.steps = sequence(k, false);
    return batch;
}

// Collects steps until the END of its block or the end of the batch. unit() moves k forward by at
// least one range whenever it returns, which is what makes the loop finish.
Steps BatchBuilder::sequence(std::size_t& k, bool inBlock)
{
    Steps steps;
    while (k < statements_.size()) {
        const Statement& s = statements_[k];
        if (t_.isWord(s.b, "end") && s.e == s.b + 1) {
            if (!inBlock)
                rw_.unsupported(s.b, s.e, QStringLiteral("END without BEGIN"));
            // Consumes the END so that the caller continues with the statement after the block.
            ++k;
            return steps;
        }
        Steps u = unit(k);
        for (Step& st : u)
            steps.push_back(std::move(st));
    }
    // Input ran out before the END was found. back() is valid because a block is entered only
    // after a BEGIN range was read.
    if (inBlock)
        rw_.unsupported(statements_.back().b, statements_.back().e, QStringLiteral("BEGIN without END"));
    return steps;
}

// BEGIN and IF nest the builder's recursion (and the interpreter's): deeper
// batches are refused before they exhaust the stack.
constexpr int kMaxBlockNesting = 100;

// Translates one statement together with everything it governs, and leaves k on the first range
// after it. A statement may give several steps, and a BEGIN block returns its steps flat, with no
// step of its own.
Steps BatchBuilder::unit(std::size_t& k)
{
    const Statement s = statements_[k];
    Steps out;
    // Counts the depth for the lifetime of this call. The destructor also runs when an exception
    // leaves the function, so the count stays balanced.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(nesting_);
    // Each enclosing IF and each BEGIN costs a level, so an IF whose body is a BEGIN block uses
    // two. ELSE IF chains nest as well, since the ELSE body is built inside the IF's own call. A
    // plain statement at level 101 still passes, as it recurses no further.
    if (nesting_ > kMaxBlockNesting && (t_.isWord(s.b, "begin") || t_.isWord(s.b, "if")))
        rw_.unsupported(s.b, s.e, QStringLiteral("BEGIN or IF nested deeper than %1 levels").arg(kMaxBlockNesting));
    if (t_.isWord(s.b, "begin")) {
        // BEGIN must be a range of one token. With more tokens it is some other statement, and the
        // message quotes its first two.
        if (s.e != s.b + 1)
            rw_.unsupported(s.b, s.e, QStringLiteral("%1").arg(t_.sourceText(s.b, std::min(s.e, s.b + 2))));
        ++k;
        return sequence(k, true);
    }
    if (t_.isWord(s.b, "else"))
        rw_.unsupported(s.b, s.e, QStringLiteral("ELSE without IF"));
    // sequence() consumes a lone END, so this is reached when END has further tokens or stands
    // where the body of an IF or ELSE is expected.
    if (t_.isWord(s.b, "end"))
        rw_.unsupported(s.b, s.e, QStringLiteral("END without BEGIN"));
    if (t_.isWord(s.b, "if")) {
        ++k;
        Step step;
        step.kind = Step::Kind::If;
        // The condition ends where split() found the next statement word, so the range holds no
        // part of the body. condition() also reports through negate whether the result is to be
        // inverted.
        step.branch.probe = rw_.condition(s.b + 1, s.e, &step.branch.negate);
        if (k >= statements_.size())
            rw_.unsupported(s.b, s.e, QStringLiteral("IF without a statement"));
        step.branch.thenSteps = std::make_shared<Steps>(unit(k));
        // Only an ELSE directly after the body is taken. With nested IFs the inner call looks
        // first, so ELSE binds to the nearest IF. A semicolon before ELSE does no harm, because
        // split() leaves it out of the ranges.
        if (k < statements_.size() && t_.isWord(statements_[k].b, "else")) {
            if (statements_[k].e != statements_[k].b + 1)
                rw_.unsupported(statements_[k].b, statements_[k].e, QStringLiteral("ELSE"));
            ++k;
            if (k >= statements_.size())
                rw_.unsupported(s.b, s.e, QStringLiteral("ELSE without a statement"));
            step.branch.elseSteps = std::make_shared<Steps>(unit(k));
        }
        // The temp-table probe: if exists (... tempdb sysobjects ... object_id('tempdb..#X')) drop table #X
        if (isTempTableProbe(step.branch)) {
            // The probe and its drop collapse into one step. The copy keeps the facts of the DROP
            // and only its SQL text is replaced, with IF EXISTS doing the work of the condition.
            Step simple = (*step.branch.thenSteps)[0];
            const TableName& table = simple.sql.facts.object;
            simple.sql.sql = "DROP TABLE IF EXISTS temp." + quoteName(table.name).toStdString();
            out.push_back(std::move(simple));
            return out;
        }
        out.push_back(std::move(step));
        return out;
    }
    ++k;
    statement(s, out);
    return out;
}

// Every condition must hold, or the IF stays an ordinary branch: not negated, no ELSE, a single
// step that drops a temp table, and a probe that reads a temp catalogue table and names the
// dropped table through object_id. The size test comes before front(), which needs a non-empty
// list.
bool BatchBuilder::isTempTableProbe(const IfStep& branch)
{
    // if exists (select ... from tempdb..sysobjects where id = object_id('tempdb..#X')) drop table #X
    if (branch.negate || branch.elseSteps || branch.thenSteps->size() != 1)
        return false;
    const Step& then = branch.thenSteps->front();
    if (then.kind != Step::Kind::Sql || then.sql.facts.ddl != StatementFacts::Ddl::DropTable)
        return false;
    const StatementFacts& probe = branch.probe.facts;
    const TableName& dropped = then.sql.facts.object;
    const QString temp = QStringLiteral("temp");
    if (dropped.schema != temp || !probe.touches(temp))
        return false;
    bool catalogueView = false;
    for (const TableName& t : probe.tables)
        catalogueView = catalogueView
            || (t.schema == temp && (t.name.compare(QLatin1String("sysobjects"), Qt::CaseInsensitive) == 0
                                     || t.name.compare(QLatin1String("syscolumns"), Qt::CaseInsensitive) == 0));
    bool named = false;
    for (const TableName& t : probe.objectIds)
        named = named || (t.schema == temp && t.name == dropped.name);
    return catalogueView && named;
}

void BatchBuilder::server(ServerStep step, Steps& out)
{
    Step s;
    s.kind = Step::Kind::Server;
    s.server = std::move(step);
    out.push_back(std::move(s));
}

// Sets only the kind and the database; callers fill in the table, file, definition or session
// before passing the step to server().
ServerStep BatchBuilder::command(ServerStep::Kind kind, const QString& database)
{
    ServerStep step;
    step.kind = kind;
    step.database = database;
    return step;
}

// Moves i past the name, which lets callers compare i with the end of the statement to detect
// trailing tokens.
QString BatchBuilder::databaseName(int& i, int e) const
{
    if (i < e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
        const QString name = t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString();
        ++i;
        return name;
    }
    rw_.unsupported(i, i + 1, QStringLiteral("database name"));
}

// Checks the index against the end of the statement, so callers can pass i + 3 without a bounds
// test of their own.
QString BatchBuilder::stringArg(int i, const Statement& s) const
{
    if (i < s.e && t_[i].is(K::String))
        return t_[i].value;
    rw_.unsupported(s.b, s.e, QStringLiteral("expected a quoted text"));
}

void BatchBuilder::sqlStep(SqlStep step, Steps& out)
{
    Step s;
    s.kind = Step::Kind::Sql;
    s.sql = std::move(step);
    out.push_back(std::move(s));
}

void BatchBuilder::statement(const Statement& s, Steps& out)
{
    const QString w = lower(s.b);
    // With a leading parenthesis w is empty, so the first token behind all opening parentheses
    // decides whether this is a query.
    int first = s.b; // (select ...) union (select ...)
    while (first < s.e && t_.isOp(first, "("))
        ++first;
    if (w == QLatin1String("select") || (first > s.b && t_.isWord(first, "select"))) return selectStatement(s, out);
    if (w == QLatin1String("insert")) return sqlStep(rw_.insert(s.b, s.e), out);
    if (w == QLatin1String("update")) return sqlStep(rw_.update(s.b, s.e), out);
    if (w == QLatin1String("delete")) return sqlStep(rw_.deleteRows(s.b, s.e), out);
    if (w == QLatin1String("exec") || w == QLatin1String("execute")) return exec(s, out);
    if (w == QLatin1String("drop")) return dropStatement(s, out);
    if (w == QLatin1String("truncate")) return truncateStatement(s, out);
    if (w == QLatin1String("create")) return createStatement(s, out);
    if (w == QLatin1String("alter")) return alterStatement(s, out);
    if (w == QLatin1String("use")) return useStatement(s, out);
    if (w == QLatin1String("set")) return setStatement(s, out);
    if (w == QLatin1String("kill")) return killStatement(s, out);
    if (w == QLatin1String("backup")) return backupStatement(s, out);
    if (w == QLatin1String("restore")) return restoreStatement(s, out);
    rw_.unsupported(s.b, std::min(s.e, s.b + 3), QStringLiteral("statement %1").arg(t_.text(s.b).toString()));
}

// Reads a dotted procedure name and its arguments. Empty parts are kept, so "master..sp_who" gives
// master, an empty owner and sp_who, and the database is the third part from the end. "dbo.p" has
// two parts and leaves the database unset.
void BatchBuilder::exec(const Statement& s, Steps& out)
{
    int i = s.b + 1;
    if (i >= s.e || !(t_[i].is(K::Word) || t_[i].is(K::Name)))
        rw_.unsupported(s.b, s.e, QStringLiteral("EXEC"));
    QStringList parts;
    for (;;) {
        QString part;
        if (i < s.e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
            part = t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString();
            ++i;
        }
        parts << part;
        if (i < s.e && t_.isOp(i, ".")) { ++i; continue; }
        break;
    }
    const QString name = parts.constLast();
    ExecStep call;
    call.procedure = name;
    if (parts.size() >= 3)
        call.database = parts[parts.size() - 3];
    // arguments: [@name =] value [OUTPUT], separated by commas
    for (int a = i; a < s.e;) {
        int end = a;
        while (end < s.e && !t_.isOp(end, ","))
            ++end;
        call.arguments.push_back(execArgument(a, end));
        a = end + 1;
        // A comma was the last token, so an argument is missing; the loop would otherwise just
        // end.
        if (end < s.e && a >= s.e)
            rw_.unsupported(s.b, s.e, QStringLiteral("EXEC argument"));
    }
    // Tested after the arguments are parsed, because attachDatabase() reads them from call. These
    // procedures become server commands instead of Exec steps.
    if (name.compare(QLatin1String("sp_who"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("sp_who2"), Qt::CaseInsensitive) == 0)
        return server(command(ServerStep::Kind::Who, call.database), out);
    if (name.compare(QLatin1String("sp_attach_db"), Qt::CaseInsensitive) == 0)
        return server(attachDatabase(call, s), out);
    Step step;
    step.kind = Step::Kind::Exec;
    step.exec = std::move(call);
    out.push_back(std::move(step));
}

// One argument of EXEC in tokens [a, end): a literal, a :Name parameter, or
// an output parameter (:Name or @var OUTPUT).
ExecArgument BatchBuilder::execArgument(int a, int end) const
{
    ExecArgument arg;
    int j = a;
    // At least three tokens are needed for name, equals sign and value. The name keeps its @,
    // which attachDatabase() expects when it compares names.
    if (end - j >= 3 && t_[j].is(K::Variable) && t_.isOp(j + 1, "=")) {
        arg.name = t_.text(j).toString();
        j += 2;
    }
    int valueEnd = end;
    // The marker counts only if a value stands before it.
    if (valueEnd - 1 > j && (t_.isWord(valueEnd - 1, "output") || t_.isWord(valueEnd - 1, "out"))) {
        arg.output = true;
        --valueEnd;
    }
    const int len = valueEnd - j;
    if (len == 1 && t_[j].is(K::String)) {
        arg.literal = Value(t_[j].value);
    } else if ((len == 1 && t_[j].is(K::Number)) || (len == 2 && t_.isOp(j, "-") && t_[j + 1].is(K::Number))) {
        // The minus sign is a token of its own and is joined to the digits before conversion, so
        // -9223372036854775808 still fits 64 bits. Text that is no 64-bit integer, such as 1.5,
        // becomes a double.
        const int nt = len == 1 ? j : j + 1;
        const QString text = (len == 2 ? QStringLiteral("-") : QString()) + t_.text(nt).toString();
        bool ok = false;
        const qlonglong v = text.toLongLong(&ok);
        if (ok) arg.literal = Value(static_cast<std::int64_t>(v));
        else arg.literal = Value(text.toDouble());
    } else if (len == 1 && t_.isWord(j, "null")) {
        // An explicit null is a literal holding an empty Value, which differs from an argument
        // with no literal set.
        arg.literal = Value();
    } else if (len == 1 && t_[j].is(K::Parameter)) {
        arg.parameter = t_[j].value;
    } else if (len == 1 && t_[j].is(K::Variable) && arg.output) {
        // A variable is accepted only with OUTPUT and is stored without its @, so "@total output"
        // gives the parameter total.
        arg.parameter = t_.text(j).mid(1).toString();
    } else {
        rw_.unsupported(a, end, QStringLiteral("EXEC argument"));
    }
    return arg;
}

// sp_attach_db [@dbname =] 'name', [@filename1 =] 'file' [, [@filename2 =] 'log file']
ServerStep BatchBuilder::attachDatabase(const ExecStep& call, const Statement& s) const
{
    // Slots 0, 1 and 2 hold the database name, the data file and the log file.
    QStringList args;
    int position = 0;
    for (const ExecArgument& arg : call.arguments) {
        if (!arg.literal)
            rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db takes quoted texts"));
        // Named arguments advance the position too, so a plain text in third place goes to slot 2
        // whatever form the first two had.
        int slot = position++;
        if (!arg.name.isEmpty()) {
            const QString n = arg.name.toLower();
            slot = n == QLatin1String("@dbname") ? 0 : n == QLatin1String("@filename1") ? 1 : n == QLatin1String("@filename2") ? 2 : -1;
            if (slot < 0) rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db argument %1").arg(arg.name));
        }
        while (args.size() <= slot) args.append(QString());
        // The list was padded up to the slot, so names may come in any order: @filename1 first
        // gives an empty slot 0, which @dbname fills later.
        args[slot] = arg.literal->toString();
    }
    if (args.size() < 2 || args[0].isEmpty())
        rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db"));
    ServerStep attach = command(ServerStep::Kind::AttachDatabase, args[0]);
    attach.file = args.value(1);
    // value() returns an empty string when the list has no third entry, so the log file is
    // optional.
    attach.logFile = args.value(2);
    return attach;
}

} // namespace db::tsql
