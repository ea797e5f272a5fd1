/*
 * Turns the server name and login typed by the user into those to connect with. A plain name
 * passes through unchanged; a hosted one makes ResolveHostedServer read the directory document,
 * log in to the directory database and look up the tenant's row. That row decides whether the
 * tenant uses a database on the directory's server or a server of its own. HostedDBName is set
 * only in the first case.
 */
#include "common/HostedServer.h"

#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include "platform/db/Server.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

namespace common {

namespace {

const QString HostedPrefix = QStringLiteral("korvex.");
// A password no tenant has: the login that follows a wrong tenant password fails.
const QString RefusedPassword = QStringLiteral("\x01korvex-refused\x01");

// A static inside the function is built on first use, so the address can be set at any point of
// start-up.
QString& configuredAddress()
{
    static QString address;
    return address;
}

struct Directory {
    QString server, alternativeServer, dbName, userId, password;
};

[[noreturn]] void directoryError(const QString& text)
{
    throw db::Error(db::ErrorCode::General, text);
}

// The document is read anew for each hosted name, so an edited document counts from the next
// login. An element that is absent leaves its field empty.
Directory readDirectory()
{
    QString address = DirectoryAddress();
    // A plain path such as "C:/x.xml" does not parse as a file: URL and is used as it stands.
    const QUrl url(address);
    if (url.isLocalFile())
        address = url.toLocalFile();
    QFile file(address);
    if (!file.open(QIODevice::ReadOnly))
        directoryError(QStringLiteral("无法读取目录服务文档：%1").arg(address));
    // Elements directly under the document element.
    Directory directory;
    QXmlStreamReader xml(&file);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth != 2)
                continue;
            const QString name = xml.name().toString();
            // This call reads past the element's end tag, so the loop never sees that tag and
            // depth must be lowered by hand: 1, 2 at <ip>, then 1 again. Without that, the next
            // sibling would count as 3 and be skipped.
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            --depth;
            if (name == QLatin1String("ip"))
                directory.server = value;
            else if (name == QLatin1String("ip2"))
                directory.alternativeServer = value;
            else if (name == QLatin1String("dbname"))
                directory.dbName = value;
            else if (name == QLatin1String("sa"))
                directory.userId = value;
            else if (name == QLatin1String("password"))
                directory.password = value;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // atEnd() is also true after a parse error, so only this test tells a complete document from a
    // broken one.
    if (xml.hasError())
        directoryError(QStringLiteral("目录服务文档格式错误：%1").arg(address));
    // The name is later joined into the SQL text, where a parameter cannot stand for a database
    // name, so it is checked here.
    if (!db::Server::isValidDatabaseName(directory.dbName))
        directoryError(QStringLiteral("目录服务文档的数据库名无效：%1").arg(directory.dbName));
    return directory;
}

} // namespace

void SetDirectoryAddress(const QString& address)
{
    configuredAddress() = address;
}

QString DirectoryAddress()
{
    if (!configuredAddress().isEmpty())
        return configuredAddress();
    const QString fromEnvironment = qEnvironmentVariable("KORVEX_DIRECTORY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return programFile(QStringLiteral("korvaread/directory.xml"));
}

HostedServer ResolveHostedServer(const QString& serverName, const QString& dbName, const QString& userId,
                                 const QString& password)
{
    // Done before anything can throw, so a failed or plain login does not keep the previous
    // tenant's database name.
    HostedDBName.clear();
    HostedServer result{serverName, dbName, userId, password};
    if (!serverName.startsWith(HostedPrefix))
        return result;

    const Directory directory = readDirectory();
    QString tenant = serverName;
    QString directoryServer = directory.server;
    // The prefix repeated at the end asks for the alternative server. Only the ending is cut off:
    // the lookup still uses the name with its leading prefix.
    if (tenant.endsWith(HostedPrefix)) {
        directoryServer = directory.alternativeServer;
        tenant.chop(HostedPrefix.size());
    }

    db::Connection connection;
    connection.setConnectionString(
        BuildConnectionString(directoryServer, directory.userId, directory.password, directory.dbName));
    connection.setConnectionTimeout(35);
    connection.open();
    db::DataSet row(&connection);
    row.setLockType(db::LockType::ReadOnly);
    row.setCommandText(QStringLiteral("Select IP,DBName,DBPSW  From ") + directory.dbName
                       + QStringLiteral(".dbo.JBUser Where DnsName=:DnsName"));
    row.parameters().set(QStringLiteral("DnsName"), tenant);
    row.open();

    const QString tenantDb = row.fieldByName(QStringLiteral("DBName")).asString();
    const QString tenantServer = row.fieldByName(QStringLiteral("IP")).asString();
    // DBName wins when both columns are filled. The tenant's database is then opened with the
    // directory's own login, and the typed password serves only for the comparison with DBPSW.
    if (!tenantDb.isEmpty()) {
        result.server = directoryServer;
        result.dbName = tenantDb;
        HostedDBName = tenantDb;
        result.userId = directory.userId;
        // A mismatch raises no error here; it shows when the caller tries to log in.
        result.password = password == row.fieldByName(QStringLiteral("DBPSW")).asString() ? directory.password
                                                                                         : RefusedPassword;
    } else if (!tenantServer.isEmpty()) {
        // Only the server changes; the database, user and password stay as typed. With both
        // columns empty, the result remains exactly what the caller passed in.
        result.server = tenantServer;
    }
    return result;
}

} // namespace common
