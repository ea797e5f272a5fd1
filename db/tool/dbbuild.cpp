// korvex_dbbuild: turns the account database as text (the modules' tables and
// rows below src/, and db/account.mis.sql) into the files the program expects
// beside it:
//   Data/Korv.dat   backup of a new account with real data (the template),
//                   the reports' and the finders' advanced-query fields
//                   made from their templates among its rows (ReportFilters.h)
//   Data/yszt.dat   backup of a demonstration account
//   account.mis     the registry script for MSDB.dbo.AccountInfo
//   Upgrade.dat     upgrade file (Jet stand-in) with the system tables
//   Data/Korv.MDB   default rows of the client-relationship code tables
//   the Jet stand-ins modules ship of their own ("jet:" of a manifest), such
//                   as the goods catalogue Data/sysgoods.mdb
// and with --write-schema the newest version's outline of the tables and the
// digest of its system rows (AccountVersions.h).
// Usage: korvex_dbbuild --source <source tree> --output <program folder> [--write-schema]
//        korvex_dbbuild --outline-of <account backup>
// The second writes the outline of the account a backup holds (Data/Korv.dat
// of an earlier build, say) to the standard output: how the outline of a
// release that kept none is made from the account files its own build made.
// The same text gives the same files, byte for byte. A fault in the text is
// reported as "file:line: message" and the exit code is 1.

#include "AccountSource.h"
#include "AccountVersions.h"
#include "ModuleViews.h"
#include "DatabaseWriter.h"
#include "ReportChecks.h"
#include "ReportFilters.h"
#include "SourceError.h"
#include "UpgradeGuards.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/SchemaOutline.h"
#include "platform/db/Server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using namespace dbbuild;

namespace {

const QString kAccount = QStringLiteral("Korv");
const QString kJetPassword = QStringLiteral("tabulanzeqi");

QString quoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

std::unique_ptr<db::Connection> connectServer(const QString& serverFolder, const QString& database)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(
        QStringLiteral("Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Initial Catalog=%1;Data Source=%2")
            .arg(database, serverFolder));
    connection->open();
    return connection;
}

std::unique_ptr<db::Connection> connectJet(const QString& file)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False ; Jet OLEDB:Database Password='%2'")
            .arg(file, kJetPassword));
    connection->open();
    return connection;
}

void backup(db::Connection& connection, const QString& file)
{
    connection.execute(QStringLiteral("BackUp DataBase %1 To Disk=%2 With Init,Name='DBBak',Skip,NoFormat")
                           .arg(kAccount, quoted(file)));
}

// A Jet stand-in file holding `tables` (created from the schema) and their rows.
void buildJetFile(const AccountSource& source, const QString& file, const QStringList& tables)
{
    QFile::remove(file);
    db::DatabaseFiles::createJetFile(file, kJetPassword);
    auto jet = connectJet(file);
    DatabaseWriter writer(*jet);
    for (const QString& table : tables) {
        QString script;
        const ScriptBatch& batch = source.createBatch(table, &script);
        writer.runBatch(batch, script);
    }
    writer.insertRows(source.meta.rows, tables);
    jet->close();
}

// A module's own Jet stand-in: its scripts, then its rows.
void buildOwnJetFile(const JetFileSource& source, const QString& file)
{
    QFile::remove(file);
    db::DatabaseFiles::createJetFile(file, kJetPassword);
    auto jet = connectJet(file);
    DatabaseWriter writer(*jet);
    for (const ScriptFile& script : source.schema)
        writer.runScript(script);
    writer.insertRows(source.rows.rows);
    jet->close();
}

void buildAll(const QString& sourceTree, const QString& outFolder, bool writeSchema)
{
    AccountSource source = AccountSource::load(sourceTree);
    checkReports(source, sourceTree);
    checkUpgradeGuards(source);
    withViewsRefreshed(source);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("cannot create a scratch folder");
    const QString serverFolder = scratch.filePath(QStringLiteral("Server"));
    const QString stage = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(stage + QStringLiteral("/Data"));
    // The files are staged beside the builder's own program folder: a backup
    // is never written into a program's folder.
    db::Server::setProgramFolder(scratch.filePath(QStringLiteral("program")));

    // The registry script must run on MSDB as it ships.
    {
        auto msdb = connectServer(serverFolder, QStringLiteral("MSDB"));
        DatabaseWriter(*msdb).runScript(source.accountMis);
        msdb->execute(QStringLiteral("Create Database %1").arg(kAccount));
        msdb->close();
    }

    auto account = connectServer(serverFolder, kAccount);
    DatabaseWriter writer(*account);
    for (const ScriptFile& script : source.schema)
        writer.runScript(script);
    writer.insertRows(source.meta.rows);
    if (const QString templates = defaultPrintTemplatesScript(source.modules); !templates.isEmpty())
        account->execute(templates);
    writer.checkTemplates(source.meta.templates);
    // The reports' and the finders' advanced-query fields, made from their
    // templates, join the meta rows: the account files and the upgrade file
    // carry them.
    const std::vector<Row> filters = advancedQueryRows(source, *account);
    writer.insertRows(filters);
    source.meta.rows.insert(source.meta.rows.end(), filters.begin(), filters.end());
    if (writeSchema)
        writeSchemaOutline(source, sourceTree, accountOutline(*account));
    backup(*account, stage + QStringLiteral("/Data/Korv.dat"));

    writer.insertRows(source.demo.rows);
    backup(*account, stage + QStringLiteral("/Data/yszt.dat"));
    account->close();

    buildJetFile(source, stage + QStringLiteral("/Upgrade.dat"), source.upgradeTables);
    buildJetFile(source, stage + QStringLiteral("/Data/Korv.MDB"), source.rebuildTables);

    QStringList outputs = {QStringLiteral("Data/Korv.dat"), QStringLiteral("Data/yszt.dat"),
                           QStringLiteral("Data/Korv.MDB"), QStringLiteral("Upgrade.dat"), QStringLiteral("account.mis")};
    for (const JetFileSource& jet : source.jetFiles) {
        QDir().mkpath(QFileInfo(stage + QLatin1Char('/') + jet.file).path());
        buildOwnJetFile(jet, stage + QLatin1Char('/') + jet.file);
        outputs << jet.file;
    }

    QFile::copy(source.accountMis.path, stage + QStringLiteral("/account.mis"));

    // Everything was made: now replace the program folder's files.
    QDir().mkpath(outFolder + QStringLiteral("/Data"));
    for (const QString& name : outputs) {
        const QString target = outFolder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(stage + QLatin1Char('/') + name, target))
            throw std::runtime_error(("cannot write " + target).toStdString());
    }
}

// The outline of the account in a backup file, restored on a scratch server.
void printOutlineOf(const QString& backupFile)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("cannot create a scratch folder");
    db::Server::setProgramFolder(scratch.filePath(QStringLiteral("program")));
    const QString serverFolder = scratch.filePath(QStringLiteral("Server"));
    {
        auto msdb = connectServer(serverFolder, QStringLiteral("MSDB"));
        msdb->execute(QStringLiteral("Restore Database %1 From Disk=%2 with File=1,Recovery,Replace")
                          .arg(kAccount, quoted(QFileInfo(backupFile).absoluteFilePath())));
        msdb->close();
    }
    auto account = connectServer(serverFolder, kAccount);
    QTextStream out(stdout);
    out << outlineText(db::schemaOutline(*account));
    account->close();
}

} // namespace

int main(int argc, char** argv)
{
    // Hash order must not vary between runs: the same text gives the same files.
    QHashSeed::setDeterministicGlobalSeed();
    QCoreApplication app(argc, argv);
    QString sourceTree, outFolder, outlineOf;
    bool writeSchema = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--write-schema"))
            writeSchema = true;
        else if (i + 1 == args.size())
            break;
        else if (args[i] == QLatin1String("--outline-of"))
            outlineOf = args[++i];
        else if (args[i] == QLatin1String("--source"))
            sourceTree = args[++i];
        else if (args[i] == QLatin1String("--output"))
            outFolder = args[++i];
    }
    if ((sourceTree.isEmpty() || outFolder.isEmpty()) && outlineOf.isEmpty()) {
        std::fprintf(stderr, "usage: korvex_dbbuild --source <source tree> --output <program folder> [--write-schema]\n"
                             "       korvex_dbbuild --outline-of <account backup>\n");
        return 2;
    }
    try {
        if (!outlineOf.isEmpty())
            printOutlineOf(outlineOf);
        else
            buildAll(QDir(sourceTree).absolutePath(), QDir(outFolder).absolutePath(), writeSchema);
    } catch (const SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "korvex_dbbuild: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvex_dbbuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
