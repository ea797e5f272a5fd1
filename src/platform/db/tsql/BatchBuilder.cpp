#include "platform/db/tsql/BatchBuilder.h"


namespace db::tsql {

using K = Token::Kind;


BatchBuilder::BatchBuilder(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options)
    : t_(tokens), rw_(tokens, catalog, options, tempHints_)
{
}

QString BatchBuilder::lower(int i) const
{
    return t_[i].is(K::Word) ? t_.text(i).toString().toLower() : QString();
}

std::vector<BatchBuilder::Statement> BatchBuilder::split() const
{
    std::vector<Statement> out;
    const int n = t_.size();
    int start = 0;
    QString kind;
    bool sawValues = false, sawSelect = false, sawSet = false;
    int caseDepth = 0;
    int alterNameEnd = -1;
    auto begin = [&](int i) {
        start = i;
        kind = i < n ? lower(i) : QString();
        sawValues = sawSelect = sawSet = false;
        caseDepth = 0;
        alterNameEnd = -1;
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
            i = rw_.matching(i);
            continue;
        }
        if (t_.isOp(i, ";")) {
            if (i > start) out.push_back({start, i});
            begin(i + 1);
            continue;
        }
        if (!t_[i].is(K::Word))
            continue;
        if (t_.isWord(i, "case")) { ++caseDepth; continue; }
        if (caseDepth > 0) {
            if (t_.isWord(i, "end")) --caseDepth;
            continue;
        }
        if (i != start && t_.has(i, Token::StatementWord)) {
            const QString w = lower(i);
            bool cont = false;
            if (w == QLatin1String("select")) {
                if (t_.isWord(i - 1, "union") || t_.isWord(i - 1, "all") || t_.isWord(i - 1, "except")
                    || t_.isWord(i - 1, "intersect"))
                    cont = true;
                else if (kind == QLatin1String("insert") && !sawValues && !sawSelect)
                    cont = true;
                else if (kind == QLatin1String("create") && t_.isWord(i - 1, "as"))
                    cont = true; // CREATE VIEW ... AS SELECT
            } else if (w == QLatin1String("set") && kind == QLatin1String("update") && !sawSet) {
                cont = true;
                sawSet = true;
            } else if ((w == QLatin1String("alter") || w == QLatin1String("drop")) && i == alterNameEnd) {
                cont = true;
            }
            if (!cont) {
                out.push_back({start, i});
                begin(i);
            }
        }
        if (kind == QLatin1String("insert")) {
            if (t_.isWord(i, "values")) sawValues = true;
            if (t_.isWord(i, "select")) sawSelect = true;
        }
    }
    if (start < n)
        out.push_back({start, n});
    return out;
}

Batch BatchBuilder::build()
{
    statements_ = split();
    std::size_t k = 0;
    Batch batch;
    batch.steps = sequence(k, false);
    return batch;
}

Steps BatchBuilder::sequence(std::size_t& k, bool inBlock)
{
    Steps steps;
    while (k < statements_.size()) {
        const Statement& s = statements_[k];
        if (t_.isWord(s.b, "end") && s.e == s.b + 1) {
            if (!inBlock)
                rw_.unsupported(s.b, s.e, QStringLiteral("END without BEGIN"));
            ++k;
            return steps;
        }
        Steps u = unit(k);
        for (Step& st : u)
            steps.push_back(std::move(st));
    }
    if (inBlock)
        rw_.unsupported(statements_.back().b, statements_.back().e, QStringLiteral("BEGIN without END"));
    return steps;
}

// BEGIN and IF nest the builder's recursion (and the interpreter's): deeper
// batches are refused before they exhaust the stack.
constexpr int kMaxBlockNesting = 100;

Steps BatchBuilder::unit(std::size_t& k)
{
    const Statement s = statements_[k];
    Steps out;
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(d) { ++depth; }
        ~Nesting() { --depth; }
    } nesting(nesting_);
    if (nesting_ > kMaxBlockNesting && (t_.isWord(s.b, "begin") || t_.isWord(s.b, "if")))
        rw_.unsupported(s.b, s.e, QStringLiteral("BEGIN or IF nested deeper than %1 levels").arg(kMaxBlockNesting));
    if (t_.isWord(s.b, "begin")) {
        if (s.e != s.b + 1)
            rw_.unsupported(s.b, s.e, QStringLiteral("%1").arg(t_.sourceText(s.b, std::min(s.e, s.b + 2))));
        ++k;
        return sequence(k, true);
    }
    if (t_.isWord(s.b, "else"))
        rw_.unsupported(s.b, s.e, QStringLiteral("ELSE without IF"));
    if (t_.isWord(s.b, "end"))
        rw_.unsupported(s.b, s.e, QStringLiteral("END without BEGIN"));
    if (t_.isWord(s.b, "if")) {
        ++k;
        Step step;
        step.kind = Step::Kind::If;
        step.branch.probe = rw_.condition(s.b + 1, s.e, &step.branch.negate);
        if (k >= statements_.size())
            rw_.unsupported(s.b, s.e, QStringLiteral("IF without a statement"));
        step.branch.thenSteps = std::make_shared<Steps>(unit(k));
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

ServerStep BatchBuilder::command(ServerStep::Kind kind, const QString& database)
{
    ServerStep step;
    step.kind = kind;
    step.database = database;
    return step;
}

QString BatchBuilder::databaseName(int& i, int e) const
{
    if (i < e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
        const QString name = t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString();
        ++i;
        return name;
    }
    rw_.unsupported(i, i + 1, QStringLiteral("database name"));
}

QString BatchBuilder::stringArg(int i, const Statement& s) const
{
    if (i < s.e && t_[i].is(K::String))
        return t_[i].value;
    rw_.unsupported(s.b, s.e, QStringLiteral("expected a quoted text"));
}

void BatchBuilder::statement(const Statement& s, Steps& out)
{
    const QString w = lower(s.b);
    auto sql = [&](SqlStep st) {
        Step step;
        step.kind = Step::Kind::Sql;
        step.sql = std::move(st);
        out.push_back(std::move(step));
    };
    int first = s.b; // (select ...) union (select ...)
    while (first < s.e && t_.isOp(first, "("))
        ++first;
    if (w == QLatin1String("select") || (first > s.b && t_.isWord(first, "select"))) {
        QString createTable;
        std::string createSql;
        SqlStep step = rw_.select(s.b, s.e, &createTable, &createSql);
        if (!createTable.isEmpty()) {
            ServerStep create = command(ServerStep::Kind::CreateTable);
            create.table = step.createsTable;
            create.definition = createTable;
            server(std::move(create), out);
        }
        if (!createSql.empty()) {
            SqlStep create;
            create.sql = std::move(createSql);
            sql(std::move(create));
        }
        return sql(std::move(step));
    }
    if (w == QLatin1String("insert")) return sql(rw_.insert(s.b, s.e));
    if (w == QLatin1String("update")) return sql(rw_.update(s.b, s.e));
    if (w == QLatin1String("delete")) return sql(rw_.deleteRows(s.b, s.e));
    if (w == QLatin1String("exec") || w == QLatin1String("execute")) return exec(s, out);
    if (w == QLatin1String("drop")) {
        int i = s.b + 1;
        if (t_.isWord(i, "database")) {
            ++i;
            const QString db = databaseName(i, s.e);
            if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP DATABASE"));
            return server(command(ServerStep::Kind::DropDatabase, db), out);
        }
        if (!(t_.isWord(i, "table") || t_.isWord(i, "view")))
            rw_.unsupported(s.b, s.e, QStringLiteral("DROP %1").arg(t_.text(i).toString()));
        const QString what = lower(i).toUpper();
        ++i;
        QString ifExists;
        if (t_.isWord(i, "if") && t_.isWord(i + 1, "exists")) {
            ifExists = QStringLiteral("IF EXISTS ");
            i += 2;
        }
        for (;;) {
            const TableRef ref = rw_.tableName(i, s.e);
            if (ref.temp && what == QLatin1String("TABLE"))
                tempHints_.remove(ref.key.toLower());
            SqlStep st;
            st.sql = (QStringLiteral("DROP ") + what + QLatin1Char(' ') + ifExists + ref.sql).toStdString();
            st.facts.ddl = what == QLatin1String("TABLE") ? StatementFacts::Ddl::DropTable : StatementFacts::Ddl::DropView;
            st.facts.object = {ref.schema, ref.name};
            st.facts.addTable(st.facts.object);
            sql(std::move(st));
            if (i < s.e && t_.isOp(i, ",")) { ++i; continue; }
            break;
        }
        if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP"));
        return;
    }
    if (w == QLatin1String("truncate")) {
        int i = s.b + 1;
        if (!t_.isWord(i, "table")) rw_.unsupported(s.b, s.e, QStringLiteral("TRUNCATE"));
        ++i;
        const TableRef ref = rw_.tableName(i, s.e);
        if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("TRUNCATE"));
        SqlStep st;
        st.sql = (QStringLiteral("DELETE FROM ") + ref.sql).toStdString();
        st.facts.addTable({ref.schema, ref.name});
        return sql(std::move(st));
    }
    if (w == QLatin1String("create")) {
        int i = s.b + 1;
        if (t_.isWord(i, "table")) {
            // validate the name, hand the DDL over as written
            int j = i + 1;
            ServerStep create = command(ServerStep::Kind::CreateTable);
            create.table = rw_.tableName(j, s.e).key;
            if (!t_.isOp(j, "(") || rw_.matching(j) != s.e - 1)
                rw_.unsupported(s.b, s.e, QStringLiteral("CREATE TABLE"));
            create.definition = t_.sourceText(s.b, s.e);
            return server(std::move(create), out);
        }
        if (t_.isWord(i, "view")) {
            ++i;
            const TableRef ref = rw_.tableName(i, s.e);
            if (ref.temp) rw_.unsupported(s.b, s.e, QStringLiteral("temporary view"));
            QString columns;
            if (t_.isOp(i, "(")) {
                const int c = rw_.matching(i);
                QStringList names;
                for (int j = i + 1; j < c; ++j) {
                    if (t_.isOp(j, ",")) continue;
                    if (!(t_[j].is(K::Word) || t_[j].is(K::Name))) rw_.unsupported(i, c + 1, QStringLiteral("view columns"));
                    names.append(quoteName(t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString()));
                }
                columns = QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
                i = c + 1;
            }
            if (!t_.isWord(i, "as") || !t_.isWord(i + 1, "select")) rw_.unsupported(s.b, s.e, QStringLiteral("CREATE VIEW"));
            SqlStep body = rw_.select(i + 1, s.e);
            if (!body.createsTable.isEmpty()) rw_.unsupported(s.b, s.e, QStringLiteral("INTO in a view"));
            SqlStep st;
            st.sql = (QStringLiteral("CREATE VIEW ") + ref.sql + columns + QStringLiteral(" AS ")).toStdString() + body.sql;
            st.parameterNames = body.parameterNames;
            st.facts = std::move(body.facts);
            st.facts.ddl = StatementFacts::Ddl::CreateView;
            st.facts.object = {ref.schema, ref.name};
            st.facts.addTable(st.facts.object);
            return sql(std::move(st));
        }
        // CREATE [UNIQUE] [[NON]CLUSTERED] INDEX name ON table (column [ASC|DESC], ...)
        const bool unique = t_.isWord(i, "unique");
        if (unique) ++i;
        if (t_.isWord(i, "clustered") || t_.isWord(i, "nonclustered")) ++i;
        if (t_.isWord(i, "index")) {
            ++i;
            if (!(t_[i].is(K::Word) || t_[i].is(K::Name)) || !t_.isWord(i + 1, "on"))
                rw_.unsupported(s.b, s.e, QStringLiteral("CREATE INDEX"));
            const QString indexName = quoteName(t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString());
            i += 2;
            const TableRef ref = rw_.tableName(i, s.e);
            if (!t_.isOp(i, "(") || rw_.matching(i) != s.e - 1)
                rw_.unsupported(s.b, s.e, QStringLiteral("CREATE INDEX"));
            QStringList columns;
            for (int j = i + 1; j < s.e - 1; ++j) {
                if (!(t_[j].is(K::Word) || t_[j].is(K::Name))) rw_.unsupported(s.b, s.e, QStringLiteral("index columns"));
                QString column = quoteName(t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString());
                if (t_.isWord(j + 1, "asc") || t_.isWord(j + 1, "desc"))
                    column += QLatin1Char(' ') + lower(++j).toUpper();
                columns.append(column);
                if (j + 1 < s.e - 1 && !t_.isOp(++j, ",")) rw_.unsupported(s.b, s.e, QStringLiteral("index columns"));
            }
            if (columns.isEmpty()) rw_.unsupported(s.b, s.e, QStringLiteral("CREATE INDEX"));
            // SQLite names the schema on the index, not on its table.
            SqlStep st;
            st.sql = (QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
                      + (ref.qualifier.isEmpty() ? QString() : ref.qualifier + QLatin1Char('.')) + indexName
                      + QStringLiteral(" ON ") + quoteName(ref.name) + QLatin1Char('(') + columns.join(QLatin1Char(','))
                      + QLatin1Char(')')).toStdString();
            st.facts.addTable({ref.schema, ref.name});
            return sql(std::move(st));
        }
        if (t_.isWord(i, "database")) {
            ++i;
            const QString db = databaseName(i, s.e);
            if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("CREATE DATABASE"));
            return server(command(ServerStep::Kind::CreateDatabase, db), out);
        }
        rw_.unsupported(s.b, std::min(s.e, s.b + 3), QStringLiteral("CREATE %1").arg(t_.text(i).toString()));
    }
    if (w == QLatin1String("alter")) {
        int i = s.b + 1;
        if (!t_.isWord(i, "table")) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER"));
        ++i;
        const TableRef ref = rw_.tableName(i, s.e);
        if (t_.isWord(i, "add")) {
            int j = i + 1;
            if (t_.isWord(j, "column")) ++j;
            if (j >= s.e) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER TABLE ... ADD"));
            ServerStep add = command(ServerStep::Kind::AlterTableAdd);
            add.table = ref.key;
            add.definition = t_.sourceText(j, s.e);
            return server(std::move(add), out);
        }
        if (t_.isWord(i, "alter") && t_.isWord(i + 1, "column")) {
            int j = i + 2;
            if (!(j < s.e && (t_[j].is(K::Word) || t_[j].is(K::Name)))) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER COLUMN"));
            const QString column = t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString();
            ++j;
            int typeEnd = s.e;
            if (t_.isWord(s.e - 1, "null"))
                typeEnd = t_.isWord(s.e - 2, "not") ? s.e - 2 : s.e - 1;
            if (typeEnd <= j) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER COLUMN"));
            ServerStep alter = command(ServerStep::Kind::AlterColumn);
            alter.table = ref.key;
            alter.column = column;
            alter.definition = t_.sourceText(j, typeEnd);
            return server(std::move(alter), out);
        }
        if (t_.isWord(i, "drop") && t_.isWord(i + 1, "column")) {
            int j = i + 2;
            for (;;) {
                if (!(j < s.e && (t_[j].is(K::Word) || t_[j].is(K::Name)))) rw_.unsupported(s.b, s.e, QStringLiteral("DROP COLUMN"));
                const QString column = t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString();
                SqlStep st;
                st.sql = (QStringLiteral("ALTER TABLE ") + ref.sql + QStringLiteral(" DROP COLUMN ") + quoteName(column)).toStdString();
                st.facts.ddl = StatementFacts::Ddl::DropColumn;
                st.facts.object = {ref.schema, ref.name};
                st.facts.column = column;
                st.facts.addTable(st.facts.object);
                sql(std::move(st));
                ++j;
                if (j < s.e && t_.isOp(j, ",")) { ++j; continue; }
                break;
            }
            if (j != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP COLUMN"));
            return;
        }
        rw_.unsupported(s.b, std::min(s.e, i + 2), QStringLiteral("ALTER TABLE"));
    }
    if (w == QLatin1String("use")) {
        int i = s.b + 1;
        const QString db = databaseName(i, s.e);
        if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("USE"));
        return server(command(ServerStep::Kind::Use, db), out);
    }
    if (w == QLatin1String("set")) {
        if (s.e == s.b + 3 && t_.isWord(s.b + 1, "nocount") && (t_.isWord(s.b + 2, "on") || t_.isWord(s.b + 2, "off")))
            return server(command(ServerStep::Kind::NoOp), out);
        rw_.unsupported(s.b, s.e, QStringLiteral("SET option"));
    }
    if (w == QLatin1String("kill")) {
        if (s.e != s.b + 2 || !t_[s.b + 1].is(K::Number)) rw_.unsupported(s.b, s.e, QStringLiteral("KILL"));
        bool whole = false;
        ServerStep kill = command(ServerStep::Kind::Kill);
        kill.session = t_.text(s.b + 1).toLongLong(&whole);
        if (!whole)
            throw Error(ErrorCode::Syntax, QStringLiteral("Incorrect syntax near 'KILL'."));
        return server(std::move(kill), out);
    }
    if (w == QLatin1String("backup")) {
        int i = s.b + 1;
        if (!t_.isWord(i, "database")) rw_.unsupported(s.b, s.e, QStringLiteral("BACKUP"));
        ++i;
        const QString db = databaseName(i, s.e);
        if (!(t_.isWord(i, "to") && t_.isWord(i + 1, "disk") && t_.isOp(i + 2, "=")))
            rw_.unsupported(s.b, s.e, QStringLiteral("BACKUP DATABASE"));
        ServerStep backup = command(ServerStep::Kind::BackupDatabase, db);
        backup.file = stringArg(i + 3, s);
        return server(std::move(backup), out);
    }
    if (w == QLatin1String("restore")) {
        int i = s.b + 1;
        if (t_.isWord(i, "filelistonly")) {
            if (!(t_.isWord(i + 1, "from") && t_.isWord(i + 2, "disk") && t_.isOp(i + 3, "=")))
                rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE FILELISTONLY"));
            ServerStep list = command(ServerStep::Kind::RestoreFileListOnly);
            list.file = stringArg(i + 4, s);
            return server(std::move(list), out);
        }
        if (!t_.isWord(i, "database")) rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE"));
        ++i;
        ServerStep restore = command(ServerStep::Kind::RestoreDatabase, databaseName(i, s.e));
        if (!(t_.isWord(i, "from") && t_.isWord(i + 1, "disk") && t_.isOp(i + 2, "=")))
            rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE DATABASE"));
        restore.file = stringArg(i + 3, s);
        for (int j = i + 4; j < s.e; ++j) {
            if (t_.isWord(j, "move")) {
                if (!t_.isWord(j + 2, "to")) rw_.unsupported(s.b, s.e, QStringLiteral("MOVE"));
                restore.moves.push_back({stringArg(j + 1, s), stringArg(j + 3, s)});
                j += 3;
            }
        }
        return server(std::move(restore), out);
    }
    rw_.unsupported(s.b, std::min(s.e, s.b + 3), QStringLiteral("statement %1").arg(t_.text(s.b).toString()));
}

void BatchBuilder::exec(const Statement& s, Steps& out)
{
    int i = s.b + 1;
    if (i >= s.e || !(t_[i].is(K::Word) || t_[i].is(K::Name)))
        rw_.unsupported(s.b, s.e, QStringLiteral("EXEC"));
    QString name;
    for (;;) {
        if (i < s.e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
            name = t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString();
            ++i;
        }
        if (i < s.e && t_.isOp(i, ".")) { ++i; continue; }
        break;
    }
    ExecStep call;
    call.procedure = name;
    if (i < s.e) {
        // arguments: [@name =] value [OUTPUT], separated by commas
        int a = i;
        while (a < s.e) {
            int end = a;
            while (end < s.e && !t_.isOp(end, ",")) ++end;
            ExecArgument arg;
            int j = a;
            if (end - j >= 3 && t_[j].is(K::Variable) && t_.isOp(j + 1, "=")) {
                arg.name = t_.text(j).toString();
                j += 2;
            }
            int valueEnd = end;
            if (valueEnd - 1 > j && (t_.isWord(valueEnd - 1, "output") || t_.isWord(valueEnd - 1, "out"))) {
                arg.output = true;
                --valueEnd;
            }
            const int len = valueEnd - j;
            if (len == 1 && t_[j].is(K::String)) {
                arg.literal = Value(t_[j].value);
            } else if ((len == 1 && t_[j].is(K::Number)) || (len == 2 && t_.isOp(j, "-") && t_[j + 1].is(K::Number))) {
                const int nt = len == 1 ? j : j + 1;
                const QString text = (len == 2 ? QStringLiteral("-") : QString()) + t_.text(nt).toString();
                bool ok = false;
                const qlonglong v = text.toLongLong(&ok);
                if (ok) arg.literal = Value(static_cast<std::int64_t>(v));
                else arg.literal = Value(text.toDouble());
            } else if (len == 1 && t_.isWord(j, "null")) {
                arg.literal = Value();
            } else if (len == 1 && t_[j].is(K::Parameter)) {
                arg.parameter = t_[j].value;
            } else if (len == 1 && t_[j].is(K::Variable) && arg.output) {
                arg.parameter = t_.text(j).mid(1).toString();
            } else {
                rw_.unsupported(a, end, QStringLiteral("EXEC argument"));
            }
            call.arguments.push_back(std::move(arg));
            a = end + 1;
            if (end < s.e && a >= s.e)
                rw_.unsupported(s.b, s.e, QStringLiteral("EXEC argument"));
        }
    }
    if (name.compare(QLatin1String("sp_who"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("sp_who2"), Qt::CaseInsensitive) == 0)
        return server(command(ServerStep::Kind::Who), out);
    if (name.compare(QLatin1String("sp_attach_db"), Qt::CaseInsensitive) == 0) {
        QStringList args;
        int position = 0;
        for (const ExecArgument& arg : call.arguments) {
            if (!arg.literal)
                rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db takes quoted texts"));
            int slot = position++;
            if (!arg.name.isEmpty()) {
                const QString n = arg.name.toLower();
                slot = n == QLatin1String("@dbname") ? 0 : n == QLatin1String("@filename1") ? 1 : n == QLatin1String("@filename2") ? 2 : -1;
                if (slot < 0) rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db argument %1").arg(arg.name));
            }
            while (args.size() <= slot) args.append(QString());
            args[slot] = arg.literal->toString();
        }
        if (args.size() < 2 || args[0].isEmpty())
            rw_.unsupported(s.b, s.e, QStringLiteral("sp_attach_db"));
        ServerStep attach = command(ServerStep::Kind::AttachDatabase, args[0]);
        attach.file = args.value(1);
        attach.logFile = args.value(2);
        return server(std::move(attach), out);
    }
    Step step;
    step.kind = Step::Kind::Exec;
    step.exec = std::move(call);
    out.push_back(std::move(step));
}

} // namespace db::tsql
