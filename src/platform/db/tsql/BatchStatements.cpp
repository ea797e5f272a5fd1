// The statements the BatchBuilder carries out without the Rewriter's help
// or around it: SELECT ... INTO's table, DDL, and the server's own commands.

#include "platform/db/tsql/BatchBuilder.h"
#include "platform/db/SqliteError.h"

namespace db::tsql {

using K = Token::Kind;

// SELECT, with SELECT ... INTO's table made first.
void BatchBuilder::selectStatement(const Statement& s, Steps& out)
{
    // select() fills these two when the target table has to be created first; an empty string
    // means that no such step is needed.
    QString createTable;
    std::string createSql;
    SqlStep step = rw_.select(s.b, s.e, &createTable, &createSql);
    if (!createTable.isEmpty()) {
        ServerStep create = command(ServerStep::Kind::CreateTable);
        // Copied, not moved: step is still needed for its facts and is itself appended last, since
        // the table must exist before rows go into it.
        create.table = step.createsTable;
        create.definition = createTable;
        server(std::move(create), out);
    }
    if (!createSql.empty()) {
        SqlStep create;
        create.sql = std::move(createSql);
        create.facts = step.facts;   // it reaches the database the table goes to
        sqlStep(std::move(create), out);
    }
    sqlStep(std::move(step), out);
}

// DROP DATABASE, DROP TABLE / VIEW [IF EXISTS] name, ...
void BatchBuilder::dropStatement(const Statement& s, Steps& out)
{
    // DROP DATABASE turns into a server command, while tables and views become SQL steps.
    int i = s.b + 1;
    if (t_.isWord(i, "database")) {
        ++i;
        const QString db = databaseName(i, s.e);
        // databaseName() left i just past the name, so any difference from s.e means tokens this
        // translation would ignore.
        if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP DATABASE"));
        return server(command(ServerStep::Kind::DropDatabase, db), out);
    }
    if (!(t_.isWord(i, "table") || t_.isWord(i, "view")))
        rw_.unsupported(s.b, s.e, QStringLiteral("DROP %1").arg(t_.text(i).toString()));
    // Upper case because the word goes into the generated SQL as it is, and the comparisons below
    // rely on that spelling.
    const QString what = lower(i).toUpper();
    ++i;
    QString ifExists;
    if (t_.isWord(i, "if") && t_.isWord(i + 1, "exists")) {
        ifExists = QStringLiteral("IF EXISTS ");
        i += 2;
    }
    // SQLite drops one object per statement, so "drop table a, b" gives two steps, and IF EXISTS
    // is repeated in both.
    for (;;) {
        const TableRef ref = rw_.tableName(i, s.e);
        // Later statements of the batch must not be translated with the hints of a table that is
        // gone. The key is lowered to match the stored form.
        if (ref.temp && what == QLatin1String("TABLE"))
            tempHints_.remove(ref.key.toLower());
        SqlStep st;
        st.sql = QString(QStringLiteral("DROP ") + what + QLatin1Char(' ') + ifExists + ref.sql).toStdString();
        // isTempTableProbe() reads ddl and object to recognise the guarded drop of a temp table,
        // so both must be set along with the SQL.
        st.facts.ddl = what == QLatin1String("TABLE") ? StatementFacts::Ddl::DropTable : StatementFacts::Ddl::DropView;
        st.facts.object = {ref.schema, ref.name};
        st.facts.addTable(st.facts.object);
        sqlStep(std::move(st), out);
        if (i < s.e && t_.isOp(i, ",")) { ++i; continue; }
        break;
    }
    // Reached when something other than a comma follows a name. Steps already appended do not
    // matter, since the refusal abandons the batch.
    if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP"));
}

// TRUNCATE TABLE name: deletes every row.
void BatchBuilder::truncateStatement(const Statement& s, Steps& out)
{
    // SQLite has no TRUNCATE, so a DELETE without WHERE stands in. No ddl fact is set because the
    // table itself stays.
    int i = s.b + 1;
    if (!t_.isWord(i, "table")) rw_.unsupported(s.b, s.e, QStringLiteral("TRUNCATE"));
    ++i;
    const TableRef ref = rw_.tableName(i, s.e);
    if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("TRUNCATE"));
    SqlStep st;
    st.sql = QString(QStringLiteral("DELETE FROM ") + ref.sql).toStdString();
    st.facts.addTable({ref.schema, ref.name});
    sqlStep(std::move(st), out);
}

// CREATE TABLE (the server layer's DDL), CREATE VIEW, CREATE INDEX, CREATE DATABASE.
void BatchBuilder::createStatement(const Statement& s, Steps& out)
{
    int i = s.b + 1;
    if (t_.isWord(i, "table")) {
        // validate the name, hand the DDL over as written
        int j = i + 1;
        ServerStep create = command(ServerStep::Kind::CreateTable);
        const TableRef table = rw_.tableName(j, s.e);
        // The step identifies the table by its key, while the definition below keeps the name as
        // the batch spelled it.
        create.table = table.key;
        // The column list must close on the last token of the statement, so storage options after
        // it are refused instead of being passed along.
        if (!t_.isOp(j, "(") || rw_.matching(j) != s.e - 1)
            rw_.unsupported(s.b, s.e, QStringLiteral("CREATE TABLE"));
        create.definition = t_.sourceText(s.b, s.e);
        // The table does not exist yet while the rest of the batch is translated, so its columns
        // are made known now. The range leaves out both parentheses.
        rw_.declareTable(table, {j + 1, s.e - 1});
        return server(std::move(create), out);
    }
    if (t_.isWord(i, "view"))
        return createView(i + 1, s, out);
    // i stays on the modifier, because createIndex() reads UNIQUE and the clustering words itself.
    if (t_.isWord(i, "unique") || t_.isWord(i, "clustered") || t_.isWord(i, "nonclustered") || t_.isWord(i, "index"))
        return createIndex(i, s, out);
    if (t_.isWord(i, "database")) {
        ++i;
        const QString db = databaseName(i, s.e);
        if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("CREATE DATABASE"));
        return server(command(ServerStep::Kind::CreateDatabase, db), out);
    }
    rw_.unsupported(s.b, std::min(s.e, s.b + 3), QStringLiteral("CREATE %1").arg(t_.text(i).toString()));
}

// CREATE [UNIQUE] [[NON]CLUSTERED] INDEX name ON table (column [ASC|DESC], ...),
// from the token after CREATE.
void BatchBuilder::createIndex(int i, const Statement& s, Steps& out)
{
    // UNIQUE is carried into the SQL. The clustering word is only stepped over, since SQLite's
    // CREATE INDEX has no such option.
    const bool unique = t_.isWord(i, "unique");
    if (unique) ++i;
    if (t_.isWord(i, "clustered") || t_.isWord(i, "nonclustered")) ++i;
    if (!t_.isWord(i, "index"))
        rw_.unsupported(s.b, std::min(s.e, s.b + 3), QStringLiteral("CREATE %1").arg(t_.text(i).toString()));
    ++i;
    if (!(t_[i].is(K::Word) || t_[i].is(K::Name)) || !t_.isWord(i + 1, "on"))
        rw_.unsupported(s.b, s.e, QStringLiteral("CREATE INDEX"));
    const QString indexName = quoteName(t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString());
    i += 2;
    const TableRef ref = rw_.tableName(i, s.e);
    // As with CREATE TABLE, the list has to be the end of the statement, which refuses index
    // options after it.
    if (!t_.isOp(i, "(") || rw_.matching(i) != s.e - 1)
        rw_.unsupported(s.b, s.e, QStringLiteral("CREATE INDEX"));
    QStringList columns;
    // j moves inside the body too. For "(a desc, b)" it starts on a, steps to desc, then to the
    // comma, and the loop's increment brings it to b. There the next token is the closing
    // parenthesis, so no comma is asked for.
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
    st.sql = QString(QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
              + (ref.qualifier.isEmpty() ? QString() : ref.qualifier + QLatin1Char('.')) + indexName
              + QStringLiteral(" ON ") + quoteName(ref.name) + QLatin1Char('(') + columns.join(QLatin1Char(','))
              + QLatin1Char(')')).toStdString();
    st.facts.addTable({ref.schema, ref.name});
    sqlStep(std::move(st), out);
}

// ALTER TABLE ... ADD, ALTER COLUMN, DROP COLUMN.
void BatchBuilder::alterStatement(const Statement& s, Steps& out)
{
    // split() keeps the ALTER or DROP after the table name within this range, so both words can be
    // tested here as parts of one statement.
    int i = s.b + 1;
    if (!t_.isWord(i, "table")) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER"));
    ++i;
    const TableRef ref = rw_.tableName(i, s.e);
    if (t_.isWord(i, "add")) {
        int j = i + 1;
        // T-SQL writes ADD without COLUMN, but both forms are accepted. The definition starts
        // behind them and may list more than one item, as the source text is taken up to the end.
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
        // The definition is to hold the type alone, so a closing NULL or NOT NULL is cut off: "c
        // varchar(10) not null" leaves "varchar(10)".
        int typeEnd = s.e;
        if (t_.isWord(s.e - 1, "null"))
            typeEnd = t_.isWord(s.e - 2, "not") ? s.e - 2 : s.e - 1;
        // Nothing is left between the column name and the nullability, as in "alter column c not
        // null", so there is no type to pass on.
        if (typeEnd <= j) rw_.unsupported(s.b, s.e, QStringLiteral("ALTER COLUMN"));
        ServerStep alter = command(ServerStep::Kind::AlterColumn);
        alter.table = ref.key;
        alter.column = column;
        alter.definition = t_.sourceText(j, typeEnd);
        return server(std::move(alter), out);
    }
    if (t_.isWord(i, "drop") && t_.isWord(i + 1, "column")) {
        int j = i + 2;
        // SQLite drops one column per ALTER TABLE, so each name in the list gets its own step, in
        // the order written.
        for (;;) {
            if (!(j < s.e && (t_[j].is(K::Word) || t_[j].is(K::Name)))) rw_.unsupported(s.b, s.e, QStringLiteral("DROP COLUMN"));
            const QString column = t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString();
            SqlStep st;
            st.sql = QString(QStringLiteral("ALTER TABLE ") + ref.sql + QStringLiteral(" DROP COLUMN ") + quoteName(column)).toStdString();
            st.facts.ddl = StatementFacts::Ddl::DropColumn;
            st.facts.object = {ref.schema, ref.name};
            st.facts.column = column;
            st.facts.addTable(st.facts.object);
            sqlStep(std::move(st), out);
            ++j;
            if (j < s.e && t_.isOp(j, ",")) { ++j; continue; }
            break;
        }
        // After the last column j must be at the end; a missing comma between names shows up here.
        if (j != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("DROP COLUMN"));
        return;
    }
    // The table name was followed by none of the three supported forms. The message range covers
    // the words up to the one after the name.
    rw_.unsupported(s.b, std::min(s.e, i + 2), QStringLiteral("ALTER TABLE"));
}

// Becomes a server step because SQLite's SQL has no USE statement.
void BatchBuilder::useStatement(const Statement& s, Steps& out)
{
    int i = s.b + 1;
    const QString db = databaseName(i, s.e);
    if (i != s.e) rw_.unsupported(s.b, s.e, QStringLiteral("USE"));
    return server(command(ServerStep::Kind::Use, db), out);
}

// SET NOCOUNT ON/OFF; other options are refused.
void BatchBuilder::setStatement(const Statement& s, Steps& out)
{
    // The length test comes first and requires exactly three tokens. ON and OFF give the same NoOp
    // step, so the choice is not kept. The SET of an UPDATE does not arrive here, since split()
    // leaves it in its statement.
    if (s.e == s.b + 3 && t_.isWord(s.b + 1, "nocount") && (t_.isWord(s.b + 2, "on") || t_.isWord(s.b + 2, "off")))
        return server(command(ServerStep::Kind::NoOp), out);
    rw_.unsupported(s.b, s.e, QStringLiteral("SET option"));
}

void BatchBuilder::killStatement(const Statement& s, Steps& out)
{
    // Exactly one number may follow. A negative one is refused too, as its minus sign is a
    // separate token.
    if (s.e != s.b + 2 || !t_[s.b + 1].is(K::Number)) rw_.unsupported(s.b, s.e, QStringLiteral("KILL"));
    bool whole = false;
    ServerStep kill = command(ServerStep::Kind::Kill);
    kill.session = t_.text(s.b + 1).toLongLong(&whole);
    // The token is a number but no 64-bit integer, for example 1.5. That is reported as a syntax
    // error, unlike the unsupported forms above.
    if (!whole)
        throw serverError(ServerError::Syntax, {QStringLiteral("KILL")});
    return server(std::move(kill), out);
}

// BACKUP DATABASE name TO DISK = 'file' [WITH ...]
void BatchBuilder::backupStatement(const Statement& s, Steps& out)
{
    // The file must be a quoted text directly after the equals sign. Tokens behind it are not
    // read, so WITH options leave no trace in the step.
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

// RESTORE FILELISTONLY FROM DISK = 'file'; RESTORE DATABASE name FROM DISK = 'file' [WITH MOVE 'x' TO 'y', ...]
void BatchBuilder::restoreStatement(const Statement& s, Steps& out)
{
    int i = s.b + 1;
    // This form names no database, so it is handled before the DATABASE keyword is required.
    if (t_.isWord(i, "filelistonly")) {
        if (!(t_.isWord(i + 1, "from") && t_.isWord(i + 2, "disk") && t_.isOp(i + 3, "=")))
            rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE FILELISTONLY"));
        ServerStep list = command(ServerStep::Kind::RestoreFileListOnly);
        list.file = stringArg(i + 4, s);
        return server(std::move(list), out);
    }
    if (!t_.isWord(i, "database")) rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE"));
    ++i;
    // The call also moves i past the name, and the test on the next line depends on that.
    ServerStep restore = command(ServerStep::Kind::RestoreDatabase, databaseName(i, s.e));
    if (!(t_.isWord(i, "from") && t_.isWord(i + 1, "disk") && t_.isOp(i + 2, "=")))
        rw_.unsupported(s.b, s.e, QStringLiteral("RESTORE DATABASE"));
    restore.file = stringArg(i + 3, s);
    // Starts right after the file name and looks only for MOVE; WITH, commas and other options are
    // passed over.
    for (int j = i + 4; j < s.e; ++j) {
        if (t_.isWord(j, "move")) {
            if (!t_.isWord(j + 2, "to")) rw_.unsupported(s.b, s.e, QStringLiteral("MOVE"));
            restore.moves.push_back({stringArg(j + 1, s), stringArg(j + 3, s)});
            // A MOVE takes four tokens. With MOVE at 8 the texts are at 9 and 11, j becomes 11,
            // and the loop goes on at 12, so its parts are not examined again.
            j += 3;
        }
    }
    return server(std::move(restore), out);
}

// CREATE VIEW name [(columns)] AS SELECT ..., from the token after VIEW.
void BatchBuilder::createView(int i, const Statement& s, Steps& out)
{
    // tableName() advances i past the name, to the optional column list or AS.
    const TableRef ref = rw_.tableName(i, s.e);
    if (ref.temp) rw_.unsupported(s.b, s.e, QStringLiteral("temporary view"));
    QString columns;
    if (t_.isOp(i, "(")) {
        const int c = rw_.matching(i);
        QStringList names;
        for (int j = i + 1; j < c; ++j) {
            // Commas are skipped, not checked for position; every other token in the list must be
            // a name.
            if (t_.isOp(j, ",")) continue;
            if (!(t_[j].is(K::Word) || t_[j].is(K::Name))) rw_.unsupported(i, c + 1, QStringLiteral("view columns"));
            names.append(quoteName(t_[j].is(K::Name) ? t_[j].value : t_.text(j).toString()));
        }
        columns = QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
        i = c + 1;
    }
    // SELECT has to follow AS directly, which matches the only case where split() keeps a SELECT
    // inside a CREATE statement.
    if (!t_.isWord(i, "as") || !t_.isWord(i + 1, "select")) rw_.unsupported(s.b, s.e, QStringLiteral("CREATE VIEW"));
    SqlStep body = rw_.select(i + 1, s.e);
    // A SELECT with INTO would need a table made before it runs, which a stored view definition
    // cannot do.
    if (!body.createsTable.isEmpty()) rw_.unsupported(s.b, s.e, QStringLiteral("INTO in a view"));
    SqlStep st;
    st.sql = QString(QStringLiteral("CREATE VIEW ") + ref.sql + columns + QStringLiteral(" AS ")).toStdString() + body.sql;
    // The body's SQL is embedded unchanged, so its parameter names have to travel with it.
    st.parameterNames = body.parameterNames;
    // Starting from the body's facts keeps the tables the view reads. This must come before the
    // assignments below, which would otherwise be overwritten.
    st.facts = std::move(body.facts);
    st.facts.ddl = StatementFacts::Ddl::CreateView;
    st.facts.object = {ref.schema, ref.name};
    // The original text, from the first character of CREATE to the end of the last token. If
    // CREATE is at 10 and the last token is at 50 with length 4, this takes 44 characters from
    // position 10.
    st.facts.text = t_.source().mid(t_[s.b].pos, t_[s.e - 1].pos + t_[s.e - 1].len - t_[s.b].pos);
    st.facts.addTable(st.facts.object);
    sqlStep(std::move(st), out);
}

} // namespace db::tsql
