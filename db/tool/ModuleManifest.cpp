/*
 * Turns the module.txt files below a root into manifests and puts them in an order where
 * dependencies come first. readManifest parses one file and checks what can be judged from it
 * alone: keys, syntax and the presence of named files. findModules then checks what takes all of
 * them together, namely unique names, known dependencies and freedom from cycles. The first fault
 * ends the run with a SourceError at the manifest concerned.
 */
#include "ModuleManifest.h"
#include "SourceError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace dbbuild {

namespace {

// The areas of the program, in the order their modules are taken when
// dependencies leave a choice.
const QStringList kAreas = {
    QStringLiteral("admin"), QStringLiteral("shell"), QStringLiteral("masterdata"), QStringLiteral("framework"),
    QStringLiteral("trade"), QStringLiteral("warehouse"), QStringLiteral("production"), QStringLiteral("reports"),
    QStringLiteral("payroll"), QStringLiteral("crm"), QStringLiteral("retail")};

// Splits at spaces only, so a tab between two names would leave them as one word. An empty value
// gives an empty list.
QStringList words(const QString& value)
{
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int areaRank(const ModuleManifest& m, const QString& root)
{
    const QString area = QDir(root).relativeFilePath(m.folder).section(QLatin1Char('/'), 0, 0);
    const int i = kAreas.indexOf(area);
    // An area not in the list ranks after all the listed ones instead of being an error.
    return i < 0 ? int(kAreas.size()) : i;
}

} // namespace

ModuleManifest readManifest(const QString& file)
{
    ModuleManifest m;
    m.file = file;
    m.folder = QFileInfo(file).absolutePath();
    static const QRegularExpression nameRe(QStringLiteral("^[a-z][a-z0-9_]*$"));
    const QStringList lines = readSourceFile(file).split(QLatin1Char('\n'));
    QStringList seen;
    int nameLine = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int lineNo = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first colon separates, so "register: stock::registerModule" keeps its "::" in
        // the value. The test below refuses both a line without a colon (-1) and one with an empty
        // key (0).
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            throw SourceError(file, lineNo, QStringLiteral("expected 'key: value'"));
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        // The other keys assign or fill their fields from one line, so a second line would replace
        // or mix with the first; documents and marks append entry by entry.
        if (seen.contains(key) && key != QLatin1String("documents") && key != QLatin1String("marks"))
            throw SourceError(file, lineNo, QStringLiteral("'%1' given twice").arg(key));
        seen << key;
        if (key == QLatin1String("name")) {
            if (!nameRe.match(value).hasMatch())
                throw SourceError(file, lineNo, QStringLiteral("a module name is lower-case letters, digits and '_'"));
            m.name = value;
            nameLine = lineNo;
        } else if (key == QLatin1String("depends")) {
            m.depends = words(value);
            m.dependsLine = lineNo;
        } else if (key == QLatin1String("tables") || key == QLatin1String("meta") || key == QLatin1String("demo")) {
            QStringList& into = key == QLatin1String("tables") ? m.tables : key == QLatin1String("meta") ? m.meta : m.demo;
            for (const QString& name : words(value)) {
                // Names become full paths here and are checked at once, so a misspelt file is
                // reported at its manifest line rather than when the script is run.
                const QString path = QDir(m.folder).filePath(name);
                if (!QFileInfo::exists(path))
                    throw SourceError(file, lineNo, QStringLiteral("no file %1 in the module's folder").arg(name));
                into << path;
            }
        } else if (key == QLatin1String("reports")) {
            m.reports = QDir(m.folder).filePath(value);
            if (!QFileInfo::exists(m.reports))
                throw SourceError(file, lineNo, QStringLiteral("no file %1 in the module's folder").arg(value));
        } else if (key == QLatin1String("stock")) {
            m.stock = QDir(m.folder).filePath(value);
            if (!QFileInfo::exists(m.stock))
                throw SourceError(file, lineNo, QStringLiteral("no file %1 in the module's folder").arg(value));
        } else if (key == QLatin1String("register")) {
            m.registration = value;
        } else if (key == QLatin1String("upgrade")) {
            // These are table names, not files, so nothing is looked up for them here or for
            // "rebuild".
            m.upgradeTables = words(value);
        } else if (key == QLatin1String("rebuild")) {
            m.rebuildTables = words(value);
        } else if (key == QLatin1String("jet")) {
            const QStringList parts = words(value);
            if (parts.size() < 2)
                throw SourceError(file, lineNo, QStringLiteral("'jet' names the file, then its scripts and rows files"));
            // The first word is a path in the program folder and is stored unchecked; the words
            // after it are files of the module. Those ending in .sql, in either case, become
            // scripts and the rest rows files.
            m.jetFile = parts.first();
            for (const QString& name : parts.mid(1)) {
                const QString path = QDir(m.folder).filePath(name);
                if (!QFileInfo::exists(path))
                    throw SourceError(file, lineNo, QStringLiteral("no file %1 in the module's folder").arg(name));
                (name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive) ? m.jetScripts : m.jetRows) << path;
            }
        } else if (key == QLatin1String("marks")) {
            for (const QString& mark : words(value)) {
                // Exactly one dot is allowed: "JBStore.StoreNo" passes, while a name with an owner
                // in front has three parts and is refused.
                const QStringList parts = mark.split(QLatin1Char('.'));
                if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
                    throw SourceError(file, lineNo, QStringLiteral("a mark is Table.Column, not '%1'").arg(mark));
                m.marks.push_back({parts[0], parts[1], lineNo});
            }
        } else if (key == QLatin1String("documents")) {
            // Two words are required; whatever follows them, spaces included, is the order type.
            static const QRegularExpression documentRe(QStringLiteral("^(\\S+)\\s+(\\S+)\\s*(.*)$"));
            const QRegularExpressionMatch parts = documentRe.match(value);
            if (!parts.hasMatch())
                throw SourceError(file, lineNo, QStringLiteral("'documents' names the table and the module name of its window"));
            DocumentEntry d{parts.captured(1), parts.captured(2), parts.captured(3), lineNo};
            // No OrderType: the module name; one word: that text; else an expression.
            if (d.orderType.isEmpty())
                d.orderType = d.moduleName;
            // A space or a quote marks an expression, which is kept as written. Anything else is
            // quoted as text, so "CKInitStore 期初库存商品录入 期初库存录入单" yields '期初库存录入单' in quotes, and a
            // lone column name would become text too.
            if (!d.orderType.contains(QLatin1Char(' ')) && !d.orderType.contains(QLatin1Char('\'')))
                d.orderType = QLatin1Char('\'') + d.orderType + QLatin1Char('\'');
            m.documents.push_back(d);
        } else {
            throw SourceError(file, lineNo, QStringLiteral("unknown key '%1'").arg(key));
        }
    }
    // An empty "name:" has already failed the pattern above, so this catches only a manifest
    // without the key.
    if (m.name.isEmpty())
        throw SourceError(file, 1, QStringLiteral("the manifest has no 'name:'"));
    // Line numbers start at 1, so 0 means there was no "depends:" line. Falling back to the name's
    // line gives findModules a real line for its errors.
    if (!m.dependsLine)
        m.dependsLine = nameLine;
    return m;
}

std::vector<ModuleManifest> findModules(const QString& root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("module.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path is taken relative to the root, so a root that itself lies below a tests folder
        // still yields its modules.
        if (!QDir(root).relativeFilePath(file).split(QLatin1Char('/')).contains(QLatin1String("tests")))
            files << file;
    }
    files.sort();

    std::vector<ModuleManifest> modules;
    // Holds indexes rather than pointers, because the vector may move its elements while it grows.
    std::map<QString, size_t> byName;
    for (const QString& file : files) {
        ModuleManifest m = readManifest(file);
        const auto known = byName.find(m.name);
        if (known != byName.end())
            throw SourceError(file, m.dependsLine, QStringLiteral("module %1 is defined twice (first in %2)")
                                                       .arg(m.name, modules[known->second].file));
        byName[m.name] = modules.size();
        modules.push_back(std::move(m));
    }
    // Runs after all manifests are read, since a module may name one whose file sorts later. The
    // ordering below relies on it: an unknown name would never be taken and would look like a
    // cycle.
    for (const ModuleManifest& m : modules)
        for (const QString& dep : m.depends)
            if (!byName.count(dep))
                throw SourceError(m.file, m.dependsLine, QStringLiteral("unknown module '%1'").arg(dep));

    // Take the modules whose dependencies are all taken, the earliest area first.
    std::vector<size_t> waiting(modules.size());
    for (size_t i = 0; i < modules.size(); ++i)
        waiting[i] = i;
    // The folder name breaks ties within an area, which makes the order the same on every run.
    std::sort(waiting.begin(), waiting.end(), [&](size_t a, size_t b) {
        const int ra = areaRank(modules[a], root), rb = areaRank(modules[b], root);
        return ra != rb ? ra < rb : modules[a].folder < modules[b].folder;
    });
    std::vector<ModuleManifest> ordered;
    QStringList taken;
    while (!waiting.empty()) {
        // The search restarts at the front after each module taken. With admin/a depending on
        // trade/b, and masterdata/c free, the list a, c, b is taken as c, b, a.
        auto next = std::find_if(waiting.begin(), waiting.end(), [&](size_t i) {
            return std::all_of(modules[i].depends.begin(), modules[i].depends.end(),
                               [&](const QString& d) { return taken.contains(d); });
        });
        if (next == waiting.end()) {
            // Every waiting module waits on another: follow one chain to its cycle.
            QStringList chain;
            QString at = modules[waiting.front()].name;
            while (!chain.contains(at)) {
                chain << at;
                const ModuleManifest& m = modules[byName[at]];
                // A dependency not yet taken must exist, or the module at hand would have been
                // free to go. The names are finite, so the walk comes back to one already in the
                // chain.
                at = *std::find_if(m.depends.begin(), m.depends.end(), [&](const QString& d) { return !taken.contains(d); });
            }
            // Drops the modules that merely lead to the cycle: from a, b, c with c depending on b,
            // the message shows "b -> c -> b".
            chain = chain.mid(chain.indexOf(at));
            chain << at;
            const ModuleManifest& first = modules[byName[at]];
            throw SourceError(first.file, first.dependsLine,
                              QStringLiteral("modules depend on each other: %1").arg(chain.join(QStringLiteral(" -> "))));
        }
        taken << modules[*next].name;
        ordered.push_back(modules[*next]);
        waiting.erase(next);
    }
    return ordered;
}

} // namespace dbbuild
