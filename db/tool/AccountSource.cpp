/*
 * Gathers the account's scripts and rows from the modules below a root folder and checks that they
 * agree with one another. AccountSource::load drives it: scripts and rows of the modules are read
 * into common lists, the generated views are added, and the checks then look through what was
 * gathered, so they need the lists filled first. Tables are found by asking createdTable what a
 * batch creates, and names are compared without regard to case. A failed check throws SourceError
 * with a file and line, so the first problem ends the load.
 */
#include "AccountSource.h"
#include "ModuleViews.h"
#include "SourceError.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace dbbuild {

namespace {

// The path stays with the text because later steps use it: errors point to it, and
// checkViewSources tells by it which module a script belongs to.
ScriptFile readScript(const QString& path)
{
    ScriptFile file;
    file.path = path;
    file.text = readSourceFile(path);
    file.batches = splitGoScript(file.text);
    return file;
}

// Adds behind what `into` already holds, so rows and templates keep the order in which the files
// are appended.
void appendRows(RowsFile& into, const QString& path)
{
    RowsFile part = parseRowsFile(path, readSourceFile(path));
    into.rows.insert(into.rows.end(), part.rows.begin(), part.rows.end());
    into.templates.insert(into.templates.end(), part.templates.begin(), part.templates.end());
}

// The first field of that name, or null when the row does not mention it. A field that is found
// may still have no value, so callers test both. The pointer leads into row.fields and is lost
// when that vector changes.
const RowField* fieldOf(const Row& row, const QString& name)
{
    for (const RowField& f : row.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Every table a module creates has its XTTables row in that module's rows;
// a row without TableNo gets the table's place in the order of creation.
void numberTableList(AccountSource& source)
{
    // A table as its batch creates it; `listed` is set once a row has claimed it, which serves to
    // find both a second row and a missing one.
    struct Created {
        QString table, file;
        int line;
        bool listed = false;
    };
    std::vector<Created> created;
    // The list follows the order of the scripts and of the batches in them, and a table's place in
    // it is its number below.
    for (const ScriptFile& script : source.schema)
        for (const ScriptBatch& batch : script.batches) {
            const QString table = createdTable(batch.text);
            if (!table.isEmpty())
                created.push_back({table, script.path, batch.firstLine});
        }
    for (Row& row : source.meta.rows) {
        if (row.table.compare(QStringLiteral("XTTables"), Qt::CaseInsensitive) != 0)
            continue;
        const RowField* name = fieldOf(row, QStringLiteral("TableName"));
        // A row whose TableName is missing or Null gives an empty name. No entry of `created` is
        // empty, so such a row ends in the error for an unknown table.
        const QString table = name && name->value ? *name->value : QString();
        auto it = std::find_if(created.begin(), created.end(),
                               [&](const Created& c) { return c.table.compare(table, Qt::CaseInsensitive) == 0; });
        if (it == created.end())
            throw SourceError(row.file, row.line, QStringLiteral("XTTables lists %1, which no module creates").arg(table));
        if (it->listed)
            throw SourceError(row.file, row.line, QStringLiteral("XTTables lists %1 twice").arg(table));
        it->listed = true;
        // The third table created stands at index 2 and gets TableNo 3. A TableNo already written
        // in the row is kept, and the table still takes its place in the count, so the numbers
        // after it do not shift.
        if (!fieldOf(row, QStringLiteral("TableNo")))
            row.fields.insert(row.fields.begin(), {QStringLiteral("TableNo"), QString::number(it - created.begin() + 1)});
    }
    // Only after all rows are read can a table be known to have none; the error points to the
    // batch that creates it.
    for (const Created& c : created)
        if (!c.listed)
            throw SourceError(c.file, c.line, QStringLiteral("table %1 has no XTTables row in its module's rows").arg(c.table));
}

// The "documents:" and "marks:" lines name tables of their own module that
// have the columns the generated views read, and a document's module name is
// the ModuleName of an XTModule row.
void checkViewSources(const AccountSource& source)
{
    // Looks only in scripts the manifest itself lists, so a table of the same name in another
    // module does not satisfy a line of this one.
    const auto createBatchOf = [&](const ModuleManifest& m, const QString& table) -> const ScriptBatch* {
        for (const ScriptFile& script : source.schema)
            if (m.tables.contains(script.path))
                for (const ScriptBatch& batch : script.batches)
                    if (createdTable(batch.text).compare(table, Qt::CaseInsensitive) == 0)
                        return &batch;
        return nullptr;
    };
    const auto requireColumns = [&](const ModuleManifest& m, const QString& table, const QStringList& columns, int line) {
        const ScriptBatch* batch = createBatchOf(m, table);
        if (!batch)
            throw SourceError(m.file, line, QStringLiteral("the module creates no table %1").arg(table));
        // A column counts as present when its name stands as a whole word in the text of the
        // creating batch. The word boundaries keep OrderNo from being found inside a longer name
        // such as OrderNo2.
        for (const QString& column : columns)
            if (!batch->text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(column),
                                                         QRegularExpression::CaseInsensitiveOption)))
                throw SourceError(m.file, line, QStringLiteral("table %1 has no column %2").arg(table, column));
    };
    QStringList moduleNames;
    // Names are taken from the rows of all modules, so a document may use a module name that
    // another module's rows define. The comparison below is exact, upper and lower case included.
    for (const Row& row : source.meta.rows)
        if (row.table.compare(QStringLiteral("XTModule"), Qt::CaseInsensitive) == 0)
            if (const RowField* name = fieldOf(row, QStringLiteral("ModuleName")); name && name->value)
                moduleNames << *name->value;
    for (const ModuleManifest& m : source.modules) {
        for (const DocumentEntry& d : m.documents) {
            requireColumns(m, d.table, {QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag")}, d.line);
            if (!moduleNames.contains(d.moduleName))
                throw SourceError(m.file, d.line, QStringLiteral("no XTModule row has the ModuleName %1").arg(d.moduleName));
        }
        for (const MarkEntry& mark : m.marks)
            requireColumns(m, mark.table, {mark.column}, mark.line);
        // A stock table names its module's tables and the columns its statements read.
        for (const posting::StockLines& s : stockLinesOf(m)) {
            // A stock line's number counts in the module's stock file, while requireColumns
            // reports against the manifest; the error is thrown again with the file the line
            // belongs to.
            const auto requireIn = [&](const QString& table, const QStringList& columns) {
                try {
                    requireColumns(m, table, columns, s.line);
                } catch (const SourceError& e) {
                    throw SourceError(m.stock, s.line, e.message());
                }
            };
            // The columns a stock table's header and lines must have, built up from what this
            // stock table uses: the optional ones are asked for only when it names them or
            // switches them on.
            QStringList header{QStringLiteral("OrderNo"), QStringLiteral("OrderDate"), QStringLiteral("CheckFlag"),
                               QStringLiteral("CheckDate"), QStringLiteral("DepartmentName"), QStringLiteral("EmployeeName"),
                               s.store};
            QStringList lines{QStringLiteral("GoodsNo"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
            for (const QString& column : {s.lot, s.receiptPrice, s.issuePrice})
                if (!column.isEmpty())
                    lines << column;
            if (s.redCopy)
                header << QStringLiteral("RedFlag") << QStringLiteral("HasRed");
            if (!s.total.isEmpty())
                header << s.total;
            // One side with a value, in or out, is enough to need the price column.
            if (s.valueIn != posting::StockLines::Value::None || s.valueOut != posting::StockLines::Value::None)
                lines << QStringLiteral("CKPrice");
            // Where one table is header and line at once it must have both sets of columns.
            // Otherwise each table is checked for its own set, and the lines table must also have
            // OrderNo and SerialNo.
            if (s.headerIsLine()) {
                requireIn(s.document, header + lines);
            } else {
                requireIn(s.document, header);
                requireIn(s.lines, lines << QStringLiteral("OrderNo") << QStringLiteral("SerialNo"));
            }
        }
    }
}

} // namespace

AccountSource AccountSource::load(const QString& root)
{
    AccountSource source;
    source.modules = findModules(root + QStringLiteral("/src"));
    // A wrong root would otherwise give an account without tables and no word of why.
    if (source.modules.empty())
        throw SourceError(root + QStringLiteral("/src"), 0, QStringLiteral("no module.txt below this folder"));
    for (const ModuleManifest& m : source.modules) {
        for (const QString& path : m.tables)
            source.schema.push_back(readScript(path));
        source.upgradeTables << m.upgradeTables;
        source.rebuildTables << m.rebuildTables;
        // Jet scripts and rows are kept in their own entry, outside schema and meta, so the table
        // numbering and the view checks do not see them. Without a jetFile the module's Jet
        // scripts and rows are not read.
        if (!m.jetFile.isEmpty()) {
            JetFileSource jet;
            jet.file = m.jetFile;
            for (const QString& path : m.jetScripts)
                jet.schema.push_back(readScript(path));
            for (const QString& path : m.jetRows)
                appendRows(jet.rows, path);
            source.jetFiles.push_back(std::move(jet));
        }
    }
    for (const ModuleManifest& m : source.modules)
        for (const QString& path : m.meta)
            appendRows(source.meta, path);
    for (const ModuleManifest& m : source.modules)
        for (const QString& path : m.demo)
            appendRows(source.demo, path);
    // The views over every module's tables come after all of them.
    ScriptFile views;
    // No such file exists: the path is a label, so that an error in a generated batch says where
    // its text came from.
    views.path = root + QStringLiteral("/src (the views made from the manifests' documents: and marks: lines)");
    views.text = moduleViewsScript(source.modules);
    views.batches = splitGoScript(views.text);
    // Checked here, a wrong table or column is reported at the manifest line that names it, not
    // later as a failing view on the database.
    checkViewSources(source);
    source.schema.push_back(std::move(views));
    source.accountMis = readScript(root + QStringLiteral("/db/account.mis.sql"));
    // Needs the schema and the meta rows of every module, since it matches one against the other
    // and writes the numbers into the rows.
    numberTableList(source);

    // A template key may be used once only.
    for (size_t i = 0; i < source.meta.templates.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (source.meta.templates[i].dataNo.compare(source.meta.templates[j].dataNo, Qt::CaseInsensitive) == 0)
                throw SourceError(source.meta.templates[i].file, source.meta.templates[i].line,
                                  QStringLiteral("template %1 is defined twice (first at %2:%3)")
                                      .arg(source.meta.templates[i].dataNo, source.meta.templates[j].file)
                                      .arg(source.meta.templates[j].line));
    return source;
}

// Searches the scripts of all modules and takes the first match. `file` may be null when the
// caller does not need the path. The reference leads into this object's schema, so it must not
// outlive the object or a change of that vector.
const ScriptBatch& AccountSource::createBatch(const QString& table, QString* file) const
{
    for (const ScriptFile& script : schema)
        for (const ScriptBatch& batch : script.batches)
            if (createdTable(batch.text).compare(table, Qt::CaseInsensitive) == 0) {
                if (file)
                    *file = script.path;
                return batch;
            }
    throw SourceError(QStringLiteral("src"), 0, QStringLiteral("no Create Table for %1").arg(table));
}

} // namespace dbbuild
