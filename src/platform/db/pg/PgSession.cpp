#include "platform/db/pg/PgSession.h"

#include "platform/db/pg/PgCertificates.h"

#include "platform/db/LockWaitNotice.h"
#include "platform/db/LockWaiter.h"
#include "platform/db/Server.h"
#include "platform/db/SqliteError.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <poll.h>

namespace db::pg {

QString ServerName::text() const
{
    return host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
}

std::optional<ServerName> networkedServer(const QString& dataSource)
{
    const QString name = dataSource.trimmed();
    if (QDir::isAbsolutePath(name))
        return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^([^:,/\\s]+)(?:[:,](\\d{1,5}))?(?:/([A-Za-z_][A-Za-z0-9_]*))?$"));
    const auto match = shape.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const bool portOrDatabase = match.hasCaptured(2) || match.hasCaptured(3);
    if (!portOrDatabase && Server::isLocalName(name))
        return std::nullopt;
    ServerName server;
    server.host = match.captured(1);
    if (match.hasCaptured(2))
        server.port = match.captured(2).toInt();
    if (match.hasCaptured(3))
        server.database = match.captured(3);
    return server;
}

namespace {

// Type oids of the values the layer sends and reads.
constexpr Oid boolOid = 16, byteaOid = 17, int8Oid = 20, int2Oid = 21, int4Oid = 23, oidOid = 26, float4Oid = 700,
              float8Oid = 701, bpcharOid = 1042, dateOid = 1082, timestampOid = 1114, numericOid = 1700;

// Parameters as libpq takes them: text form, bytea in binary.
struct Bound {
    std::vector<Oid> types;
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;

    // untypedText: text and nulls go without a type, or with the one `placed`
    // gives for their place.
    explicit Bound(const std::vector<Value>& parameters, bool untypedText = false,
                   const std::vector<unsigned>* placed = nullptr)
    {
        for (const Value& v : parameters) {
            const std::size_t at = types.size();
            Oid type = untypedText && placed && at < placed->size() ? (*placed)[at] : 0;
            QByteArray text;
            int format = 0;
            switch (v.type()) {
            case Value::Type::Null:
                break;
            case Value::Type::Integer:
                type = int8Oid;
                text = QByteArray::number(static_cast<qlonglong>(v.toInt()));
                break;
            case Value::Type::Real:
                type = numericOid;
                text = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
                break;
            case Value::Type::Text:
                if (!untypedText)
                    type = bpcharOid;
                text = v.toString().toUtf8();
                break;
            case Value::Type::Blob:
                type = byteaOid;
                text = v.toBlob();
                format = 1;
                break;
            }
            types.push_back(type);
            texts.push_back(text);
            formats.push_back(format);
            lengths.push_back(static_cast<int>(text.size()));
        }
        for (std::size_t i = 0; i < parameters.size(); ++i)
            values.push_back(parameters[i].isNull() ? nullptr : texts[i].constData());
    }
    int count() const { return static_cast<int>(types.size()); }
};

} // namespace

FieldType fieldTypeOf(unsigned typeOid)
{
    switch (typeOid) {
    case int2Oid: case int4Oid: case int8Oid: case oidOid: return FieldType::Integer;
    case float4Oid: case float8Oid: case numericOid: return FieldType::Float;
    case boolOid: return FieldType::Boolean;
    case byteaOid: return FieldType::Blob;
    case dateOid: case timestampOid: return FieldType::DateTime;
    default: return FieldType::String;
    }
}

namespace {

Value readValue(const PGresult* result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (PQftype(result, column)) {
    case int2Oid:
    case int4Oid:
    case int8Oid:
    case oidOid:
        return Value(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    case float4Oid:
    case float8Oid:
    case numericOid:
        return Value(std::strtod(text, nullptr));
    case boolOid:
        return Value(*text == 't');
    case byteaOid: {
        std::size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        QByteArray blob(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return Value(blob);
    }
    case timestampOid: {
        // "yyyy-MM-dd HH:mm:ss[.fff]": canonical text as the embedded server keeps dates.
        const QDateTime dt = parseDateTime(QString::fromLatin1(text, length));
        return dt.isValid() ? Value(canonicalDateTime(dt)) : Value(QString::fromLatin1(text, length));
    }
    default:
        return Value(QString::fromUtf8(text, length));
    }
}

QString errorField(const PGresult* result, int field)
{
    const char* text = result ? PQresultErrorField(result, field) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

struct ResultHolder {
    PGresult* result;
    explicit ResultHolder(PGresult* r) : result(r) {}
    ~ResultHolder() { PQclear(result); }
    ResultHolder(const ResultHolder&) = delete;
    ResultHolder& operator=(const ResultHolder&) = delete;
};

// A statement with the kinds of its parameters: which go untyped (text,
// null) and which as their value's type.
std::string placedKey(const Statement& statement)
{
    std::string key = statement.sql;
    key += '\x01';
    for (const Value& v : statement.parameters)
        key += v.type() == Value::Type::Text || v.isNull() ? 'u' : static_cast<char>('0' + static_cast<int>(v.type()));
    return key;
}

const char* const savepoint = "SAVEPOINT korvex_statement";
const char* const releaseSavepoint = "RELEASE SAVEPOINT korvex_statement";
const char* const backToSavepoint = "ROLLBACK TO SAVEPOINT korvex_statement; RELEASE SAVEPOINT korvex_statement";

// A statement without parameters, queued in the pipeline.
bool sendPlain(pg_conn* conn, const char* sql)
{
    return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
}

bool placesUnknown(const QString& sqlState)
{
    // 42P18: a parameter's type indeterminate; 42P08: typed apart by its places
    return sqlState == QLatin1String("42P18") || sqlState == QLatin1String("42P08");
}

// A result's columns with their sources.
void takeColumns(const PGresult* raw, Result& into)
{
    const int columns = PQnfields(raw);
    for (int c = 0; c < columns; ++c) {
        into.columns.push_back(QString::fromUtf8(PQfname(raw, c)));
        into.sources.push_back({PQftable(raw, c), PQftablecol(raw, c), PQftype(raw, c)});
    }
}

std::vector<Value> rowValues(const PGresult* raw, int row)
{
    const int columns = PQnfields(raw);
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        values.push_back(readValue(raw, row, c));
    return values;
}

// Rows handed to a stream at a time.
constexpr std::size_t streamChunk = 256;

} // namespace

namespace {

// Why libpq reached no server, in the user's words; a reason it words
// otherwise is kept as it gave it.
QString unreachableReason(const QString& detail)
{
    static const std::pair<const char*, const char*> reasons[] = {
        {"server does not support SSL", "服务器不接受加密连接（TLS）。本机只经加密连接登录其他计算机上的服务器，密码没有发送；"
                                        "请系统管理员为服务器启用加密连接"},
        {"SSL was required", "服务器不接受加密连接（TLS）。本机只经加密连接登录其他计算机上的服务器，密码没有发送；"
                             "请系统管理员为服务器启用加密连接"},
        {"channel binding", "服务器没有在加密连接上证明它知道登录的密码，密码没有发送；可能有人冒充该服务器"},
        {"Connection refused", "该地址上没有服务器接受连接，请确认服务器名、端口和服务器已启动"},
        {"timeout expired", "连接服务器超时，请确认服务器名和网络"},
        {"could not translate host name", "找不到该服务器名"},
        {"No route to host", "网络不通，无法到达该服务器"},
        {"Network is unreachable", "网络不通，无法到达该服务器"},
        {"server closed the connection unexpectedly", "服务器意外地关闭了连接"},
    };
    for (const auto& [said, reason] : reasons)
        if (detail.contains(QLatin1String(said), Qt::CaseInsensitive))
            return QString::fromUtf8(reason);
    return detail;
}

} // namespace

bool isLoopback(const QString& host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h == QLatin1String("[::1]"))
        return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts.front() != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

Session::Session(const ServerName& server, const QString& user, const QString& password, int connectTimeoutSeconds)
{
    const QByteArray host = server.host.toUtf8(), port = QByteArray::number(server.port),
                     database = server.database.toUtf8(), login = user.toUtf8(), secret = password.toUtf8(),
                     timeout = QByteArray::number(std::max(connectTimeoutSeconds, 2));
    // Dates as the layer writes them. An account's pages are mostly held in
    // memory, and a text key compares through the case-blind collation,
    // which costs a scan of a small table far more than the planner's
    // defaults say: a key's few rows are read by its index (a posting's
    // grouped UPDATE, a stock read by goods) rather than by hashing every
    // row of the table. Given at the start, they cost no statement.
    // Off this machine, only over TLS and only to a server that proves it
    // knows the password's verifier on this very channel (SCRAM with
    // channel binding): a server that declines TLS, asks for the password
    // in clear or relays another's session gets nothing. The loopback
    // reaches this machine's own server, which may run without TLS.
    const bool loopback = isLoopback(server.host) && !loopbackTreatedAsRemote();
    // Off this machine the server is verified against the certificate
    // pinned for it the first time the desk met it, once the user accepted
    // its fingerprint (PgCertificates.h); nothing is sent before.
    QByteArray sslmode = loopback ? "prefer" : "require", rootCertificate;
    if (!loopback) {
        const QString pinned = pinnedCertificateFile(server.host, server.port);
        if (!pinned.isEmpty() && !QFile::exists(pinned)) {
            const ServerCertificate shown = fetchServerCertificate(server.host, server.port, std::max(connectTimeoutSeconds, 2));
            if (!shown.pem.isEmpty() && !shown.selfSigned)
                throw Error(ErrorCode::General,
                            QStringLiteral("服务器 %1 的证书由其他机构签发，本机无法核对。请系统管理员在连接设置的服务器页按"
                                           "“接受证书”，选择签发该证书的机构的证书文件。")
                                .arg(server.text()),
                            CertificateOfAnIssuer);
            if (!shown.pem.isEmpty()) {
                if (!firstCertificateAccepted(server.text(), shown.fingerprint))
                    throw Error(ErrorCode::General,
                                QStringLiteral("没有接受服务器 %1 的证书（指纹 %2），没有连接，也没有发送密码。"
                                               "请系统管理员核对服务器上显示的证书指纹后，在连接设置的服务器页按“接受证书”。")
                                    .arg(server.text(), shown.fingerprint),
                                CertificateNotAccepted);
                pinCertificate(server.host, server.port, shown.pem);
            }
            // A server that offers no TLS is refused below, as it always was.
        }
        if (!pinned.isEmpty() && QFile::exists(pinned)) {
            sslmode = "verify-ca";
            rootCertificate = QFile::encodeName(pinned);
        }
    }
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout",
                          "application_name", "client_encoding", "options", "sslmode", "channel_binding", "sslrootcert", nullptr};
    const char* values[] = {host.constData(), port.constData(), database.constData(), login.constData(),
                            password.isEmpty() ? nullptr : secret.constData(), timeout.constData(),
                            "korvex", "UTF8",
                            "-c datestyle=ISO,YMD -c intervalstyle=sql_standard -c random_page_cost=1.1",
                            sslmode.constData(), loopback ? "prefer" : "require",
                            rootCertificate.isEmpty() ? nullptr : rootCertificate.constData(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn_) == CONNECTION_OK) {
        // The server's notices (a dropped object that was not there) are no one's business.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        // A system administrator acts as korvex_sysadmin, which so owns what
        // any of them makes (PgLogins.h).
        PQclear(PQexec(conn_, "SELECT set_config('role', 'korvex_sysadmin', false) "
                              "WHERE pg_has_role(to_regrole('korvex_sysadmin'), 'MEMBER')"));
        return;
    }
    const QString detail = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    PQfinish(conn_);
    conn_ = nullptr;
    // The TLS session was refused before anything was sent: another
    // certificate than the pinned one.
    if (!rootCertificate.isEmpty() && detail.contains(QLatin1String("certificate verify failed"))) {
        const ServerCertificate shown = fetchServerCertificate(server.host, server.port, std::max(connectTimeoutSeconds, 2));
        throw Error(ErrorCode::General,
                    QStringLiteral("服务器 %1 出示的证书与本机记下的不同（指纹 %2），连接已拒绝：可能有人冒充该服务器。"
                                   "若服务器的证书确已更换，请系统管理员核对其指纹后，在连接设置的服务器页按“接受证书”。")
                        .arg(server.text(), shown.fingerprint.isEmpty() ? QStringLiteral("未知") : shown.fingerprint),
                    CertificateChanged);
    }
    // Every connection taken, the server's or the login's own share
    // (scripts/pg-server leaves room for sa and the other logins).
    if (detail.contains(QLatin1String("too many connections for role")) || detail.contains(QLatin1String("too many clients"))
        || detail.contains(QLatin1String("remaining connection slots are reserved")))
        throw Error(ErrorCode::General, serverMessage(ServerError::NoFreeConnection, {server.text()}),
                    ServerError::NoFreeConnection);
    // A server that answers a ping is there: it refused the login (or the database).
    const PGPing ping = PQpingParams(keys, values, 0);
    if (ping == PQPING_OK || ping == PQPING_REJECT)
        throw serverError(ServerError::LoginFailed, {user});
    throw Error(ErrorCode::General,
                QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied: %1（%2）")
                    .arg(server.text(), unreachableReason(detail)),
                17);
}

Session::~Session()
{
    if (conn_)
        PQfinish(conn_);
}

int Session::processId() const { return PQbackendPID(conn_); }

bool Session::lost() const { return PQstatus(conn_) != CONNECTION_OK; }

bool Session::closedByServer()
{
    if (lost())
        return true;
    const int socket = PQsocket(conn_);
    if (socket < 0)
        return true;
    // A server ending the session sends its reason and then closes: the
    // first read may take the reason alone, a later one the close.
    for (int read = 0; read < 4; ++read) {
        pollfd arrived{socket, POLLIN, 0};
        if (::poll(&arrived, 1, 0) <= 0 || !(arrived.revents & (POLLIN | POLLHUP | POLLERR)))
            return false;
        if (!PQconsumeInput(conn_) || lost())
            return true;
    }
    return false;
}

namespace {

// The first name a PostgreSQL message quotes ("relation \"x\" does not exist").
QString quotedName(const QString& message, int which = 0)
{
    return message.section(QLatin1Char('"'), 2 * which + 1, 2 * which + 1);
}

// A value PostgreSQL could not read as a type: 'invalid input syntax for
// type bigint: "1.5"' gives the type and the value.
std::pair<QString, QString> refusedInput(const QString& message)
{
    static const QRegularExpression shape(QStringLiteral("for type ([\\w ]+): \"(.*)\"$"));
    const QRegularExpressionMatch match = shape.match(message);
    return match.hasMatch() ? std::pair{match.captured(1), match.captured(2)} : std::pair{QString(), QString()};
}

// "timestamp without time zone > character": an operator between two types
// PostgreSQL has none for, as the server words it, the types and the
// operator by the server's names. Null for a prefix operator.
std::optional<Error> incompatibleTypes(const QString& operation)
{
    static const QRegularExpression shape(QStringLiteral("^([a-z][\\w .()\\[\\]]*?) ([-+*/%<>=!~@#^&|`?]+) ([a-z][\\w .()\\[\\]]*)$"));
    const QRegularExpressionMatch match = shape.match(operation);
    if (!match.hasMatch())
        return std::nullopt;
    static const std::pair<const char*, const char*> types[] = {
        {"timestamp without time zone", "datetime"}, {"timestamp", "datetime"}, {"date", "date"},
        {"character varying", "varchar"}, {"character", "char"}, {"text", "varchar"}, {"bpchar", "char"},
        {"integer", "int"}, {"bigint", "bigint"}, {"smallint", "smallint"}, {"numeric", "numeric"},
        {"double precision", "float"}, {"real", "real"}, {"boolean", "bit"}, {"bytea", "varbinary"},
    };
    static const std::pair<const char*, const char*> operators[] = {
        {"=", "equal to"}, {"<>", "not equal to"}, {"!=", "not equal to"}, {">", "greater than"}, {"<", "less than"},
        {">=", "greater than or equal to"}, {"<=", "less than or equal to"}, {"+", "add"}, {"-", "subtract"},
        {"*", "multiply"}, {"/", "divide"}, {"%", "modulo"},
    };
    const auto named = [](const QString& word, const auto& names) {
        for (const auto& [postgres, server] : names)
            if (word == QLatin1String(postgres))
                return QString::fromLatin1(server);
        return word;
    };
    return Error(ErrorCode::General,
                 serverMessage(ServerError::IncompatibleTypes,
                               {named(match.captured(1), types), named(match.captured(3), types), named(match.captured(2), operators)}),
                 ServerError::IncompatibleTypes);
}

// A PostgreSQL error as the server words it: its SQLSTATE mapped onto the
// server's error number and the wording of that number (ServerMessages.h),
// with the names and values the message gives; no text of PostgreSQL's own
// reaches the caller but inside the internal error's wording.
Error serverErrorOf(const QString& sqlState, const QString& message, const QString& detail, const QString& column)
{
    const QString state = sqlState;
    if (state.startsWith(QLatin1String("57P0")) || state.startsWith(QLatin1String("08")))
        return Error(ErrorCode::ConnectionLost, serverMessage(ServerError::SessionEnded), ServerError::SessionEnded);
    if (state == QLatin1String("23505")) {
        // 'duplicate key value violates unique constraint "jbgoods_pkey"'
        const QString constraint = quotedName(message);
        const bool primary = constraint.endsWith(QLatin1String("_pkey"));
        const QString table = primary ? constraint.chopped(5) : constraint.section(QLatin1Char('_'), 0, 0);
        return serverError(ServerError::DuplicateKey, {primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                                                       primary ? QStringLiteral("PK_") + table : constraint,
                                                       QStringLiteral("dbo.") + table});
    }
    if (state == QLatin1String("23503")) {
        // 'insert or update on table "x" violates foreign key constraint "y"', detail
        // 'Key (goodsno)=(G999) is not present in table "jbgoods".'; a parent row still
        // used: 'update or delete on table ...'
        static const QRegularExpression key(QStringLiteral("^Key \\(([^,)]+)\\)=\\((.*)\\) is not present in table \"([^\"]+)\""));
        const QRegularExpressionMatch match = key.match(detail);
        const bool deleting = message.startsWith(QLatin1String("update or delete"));
        const QString where = match.hasMatch()
                                ? QStringLiteral("，表 \"dbo.%1\", column '%2'").arg(match.captured(3), match.captured(1))
                                : QString();
        Error error = serverError(ServerError::Constraint,
                                  {deleting ? QStringLiteral("DELETE") : QStringLiteral("INSERT"),
                                   deleting ? QStringLiteral("REFERENCE") : QStringLiteral("FOREIGN KEY"), QString(), where});
        if (match.hasMatch())
            error.about(match.captured(1), match.captured(2));
        return error;
    }
    if (state == QLatin1String("23502")) {
        // 'null value in column "x" of relation "t" violates not-null constraint'
        return serverError(ServerError::NotNull, {column, QStringLiteral("dbo.") + quotedName(message, 1), QStringLiteral("INSERT")})
            .about(column, QString());
    }
    if (state == QLatin1String("23514")) {
        // a text column's length is a check of its own (PgTables.h): the text is too long
        const QString constraint = quotedName(message, 1);
        if (constraint.endsWith(QLatin1String("_length")))
            return Error(ErrorCode::General, serverMessage(ServerError::Truncated), ServerError::Truncated);
        return Error(ErrorCode::General,
                     serverMessage(ServerError::Constraint, {QStringLiteral("该"), QStringLiteral("CHECK \"%1\"").arg(constraint),
                                                             QString(), QString()}),
                     ServerError::Constraint);
    }
    if (state == QLatin1String("22001"))
        return Error(ErrorCode::General, serverMessage(ServerError::Truncated), ServerError::Truncated);
    if (state == QLatin1String("40P01"))
        return Error(ErrorCode::General, message, 1205);
    if (state == QLatin1String("55P03"))
        return serverError(ServerError::LockTimeout);
    if (state == QLatin1String("57014"))   // statement_timeout
        return serverError(ServerError::QueryTimeout);
    if (state == QLatin1String("42P01"))   // relation "x" does not exist
        return serverError(ServerError::InvalidObject, {quotedName(message)}).about(quotedName(message), QString());
    if (state == QLatin1String("42703")) {  // column "x" does not exist, column a.x does not exist
        const QString name = message.contains(QLatin1Char('"')) ? quotedName(message)
                                                                 : message.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('.'), -1);
        return serverError(ServerError::InvalidColumn, {name});
    }
    if (state == QLatin1String("42883")) {
        // 'function public.tsql_datediff(unknown, integer) does not exist': the
        // function as the statement names it; 'operator does not exist:
        // timestamp without time zone > character': the two types an
        // operator was given, in the server's words (a prefix operator: the
        // operator and what it was given).
        QString name;
        if (message.startsWith(QLatin1String("operator does not exist:"))) {
            name = message.mid(int(qstrlen("operator does not exist:"))).trimmed();
            if (const std::optional<Error> incompatible = incompatibleTypes(name))
                return *incompatible;
        } else {
            name = message.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), -1).section(QLatin1Char('.'), -1);
            if (name.startsWith(QLatin1String("tsql_")))
                name = name.mid(5);
        }
        return Error(ErrorCode::Syntax, serverMessage(ServerError::UnknownFunction, {name}), ServerError::UnknownFunction);
    }
    if (state == QLatin1String("42P07"))
        return Error(ErrorCode::General, serverMessage(ServerError::ObjectExists, {quotedName(message)}), ServerError::ObjectExists);
    if (state == QLatin1String("42939")) {   // a name the server keeps for itself, or one it would cut short
        static const QRegularExpression named(QStringLiteral("^The name '(.*)' is reserved"));
        const QRegularExpressionMatch match = named.match(message);
        return serverError(ServerError::ReservedLogin, {match.hasMatch() ? match.captured(1) : quotedName(message)});
    }
    if (state == QLatin1String("42501"))   // permission denied: not the login's to do
        return Error(ErrorCode::General, serverMessage(ServerError::Denied), 229);
    if (state == QLatin1String("42601"))   // syntax error at or near "x"
        return serverError(ServerError::Syntax, {quotedName(message)});
    if (state == QLatin1String("22012"))
        return Error(ErrorCode::General, serverMessage(ServerError::DivideByZero), ServerError::DivideByZero);
    if (state == QLatin1String("22003")) {
        const QString type = message.contains(QLatin1String("money")) ? QStringLiteral("money") : QStringLiteral("numeric");
        return Error(ErrorCode::General, serverMessage(ServerError::Overflow, {QStringLiteral("expression"), type}), ServerError::Overflow);
    }
    if (state == QLatin1String("22007") || state == QLatin1String("22008"))
        return Error(ErrorCode::General, serverMessage(ServerError::BadDateText), ServerError::BadDateText);
    if (state == QLatin1String("22P02")) {
        const auto [type, value] = refusedInput(message);
        if (type.startsWith(QLatin1String("timestamp")) || type == QLatin1String("date"))
            return Error(ErrorCode::General, serverMessage(ServerError::BadDateText), ServerError::BadDateText);
        if (type == QLatin1String("numeric") || type.isEmpty())
            return Error(ErrorCode::General, serverMessage(ServerError::BadNumericText), ServerError::BadNumericText);
        return Error(ErrorCode::General, serverMessage(ServerError::NotANumber, {value, QStringLiteral("int")}), ServerError::NotANumber);
    }
    if (state == QLatin1String("53100"))
        return Error(ErrorCode::General, serverMessage(ServerError::DiskFull, {QString()}), ServerError::DiskFull);
    if (state == QLatin1String("3D000") || state == QLatin1String("3F000"))
        return Error(ErrorCode::General, serverMessage(ServerError::DatabaseMissing, {quotedName(message)}), ServerError::DatabaseMissing);
    if (state.startsWith(QLatin1String("28")))
        return serverError(ServerError::LoginFailed, {quotedName(message)});
    if (state == QLatin1String("25006")) {
        // 'cannot execute UPDATE in a read-only transaction': a write in a reading scope
        static const QRegularExpression what(QStringLiteral("^cannot execute (.+) in a read-only transaction"));
        const QRegularExpressionMatch match = what.match(message);
        return serverError(ServerError::ReadingOnly, {match.hasMatch() ? match.captured(1) : message});
    }
    if (state == QLatin1String("P0001"))   // the layer's functions word their own refusals
        return Error(ErrorCode::General, message, ServerError::Raised);
    return Error(state.startsWith(QLatin1String("42")) ? ErrorCode::Syntax : ErrorCode::General,
                 serverMessage(ServerError::Internal, {message}), ServerError::Internal);
}

} // namespace

void Session::fail(const QString& sqlState, const QString& message, const QString& detail, const QString& column)
{
    if (lost())
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::SessionEnded), ServerError::SessionEnded);
    if (sqlState == QLatin1String("40P01"))
        throw Error(ErrorCode::General, LockWaiter::deadlockMessage(processId()), 1205);
    throw serverErrorOf(sqlState, message, detail, column);
}

void Session::keepPreparedFew()
{
    // The statements kept prepared stay few: past that many they all go.
    if (preparedWrites_.size() >= keptWrites) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        preparedWrites_.clear();
    }
    if (seenOnce_.size() > 4 * keptWrites)
        seenOnce_.clear();
}

bool Session::sendNamed(const Statement& statement, Named& how, const std::function<void()>& preparing)
{
    const auto placed = statement.textTakesItsPlace ? placedTypes_.find(placedKey(statement)) : placedTypes_.end();
    const Bound b(statement.parameters, statement.textTakesItsPlace, placed == placedTypes_.end() ? nullptr : &placed->second);
    // A statement seen before (a goods look-up of each line typed, a
    // document's reads on each save) is parsed and planned once for the
    // connection: prepared under a name the second time it comes.
    how.key = statement.sql;
    how.key += '\x01';
    how.key.append(reinterpret_cast<const char*>(b.types.data()), b.types.size() * sizeof(Oid));
    bool sent = true;
    if (const auto kept = preparedWrites_.find(how.key); kept != preparedWrites_.end()) {
        how.name = kept->second;
        how.kept = true;
    } else if (!seenOnce_.insert(how.key).second) {
        how.name = "korvex_write" + std::to_string(++writeNames_);   // a name never used before
        preparing();
        sent = PQsendPrepare(conn_, how.name.c_str(), statement.sql.c_str(), b.count(), b.types.data()) == 1;
    }
    if (how.name.empty())
        return sent && PQsendQueryParams(conn_, statement.sql.c_str(), b.count(), b.types.data(), b.values.data(),
                                         b.lengths.data(), b.formats.data(), 0) == 1;
    return sent && PQsendQueryPrepared(conn_, how.name.c_str(), b.count(), b.values.data(), b.lengths.data(),
                                       b.formats.data(), 0) == 1;
}

std::vector<Result> Session::pipeline(const std::vector<Statement>& statements)
{
    // Savepoint, statements and release go out in one message (a pipeline
    // with one sync) and come back in one. Outside a transaction the sync
    // ends the pipeline's own implicit transaction: all or nothing.
    drainStream();
    const bool guarded = inTransaction_;
    keepPreparedFew();
    if (!PQenterPipelineMode(conn_))
        fail({}, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    // What each query sent gives back: the statement's result (its place),
    // or none (savepoint, release, a prepare, whose key is kept once made).
    struct Query {
        std::size_t statement = SIZE_MAX;
        const std::string* preparing = nullptr;
        std::string name;
        bool kept = false;   // run under a name prepared before this pipeline
    };
    std::vector<Query> queries;
    std::vector<Named> named(statements.size());
    bool sent = !guarded || sendPlain(conn_, savepoint);
    if (guarded)
        queries.push_back({});
    for (std::size_t i = 0; i < statements.size() && sent; ++i) {
        Named& how = named[i];
        sent = sendNamed(statements[i], how, [&] { queries.push_back({SIZE_MAX, &how.key, how.name}); });
        queries.push_back({i, nullptr, how.name, how.kept});
    }
    sent = sent && (!guarded || sendPlain(conn_, releaseSavepoint));
    if (guarded)
        queries.push_back({});
    sent = sent && PQpipelineSync(conn_);
    if (!sent) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQexitPipelineMode(conn_);
        fail({}, message);
    }

    std::vector<Result> out(statements.size());
    QString failedState, failedMessage, failedDetail, failedColumn;
    bool failed = false;
    bool keptFailed = false;   // a statement run under a name kept from before
    // The results of each query, each ended by a null; then the sync's.
    for (const Query& query : queries) {
        if (lost())
            break;
        Result* result = query.statement != SIZE_MAX ? &out[query.statement] : nullptr;
        while (PGresult* raw = PQgetResult(conn_)) {
            ResultHolder r(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_FATAL_ERROR && !failed) {
                failed = true;
                keptFailed = result && query.kept;
                failedState = errorField(raw, PG_DIAG_SQLSTATE);
                failedMessage = errorField(raw, PG_DIAG_MESSAGE_PRIMARY);
                failedDetail = errorField(raw, PG_DIAG_MESSAGE_DETAIL);
                failedColumn = errorField(raw, PG_DIAG_COLUMN_NAME);
                if (failedMessage.isEmpty())
                    failedMessage = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
            } else if (status == PGRES_TUPLES_OK && result) {
                takeColumns(raw, *result);
                const int rows = PQntuples(raw);
                result->rows.reserve(static_cast<std::size_t>(rows));
                for (int row = 0; row < rows; ++row)
                    result->rows.push_back(rowValues(raw, row));
            } else if (status == PGRES_COMMAND_OK && result) {
                result->changed = std::strtoll(PQcmdTuples(raw), nullptr, 10);
            } else if (status == PGRES_COMMAND_OK && query.preparing) {
                preparedWrites_.emplace(*query.preparing, query.name);
            }
            if (lost())
                break;
        }
    }
    if (!lost()) {
        PQclear(PQgetResult(conn_)); // the sync
        PQexitPipelineMode(conn_);
    }
    if (lost())
        fail(failedState, failedMessage.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : failedMessage);
    if (failed) {
        // Back to before the statements: the transaction goes on.
        if (guarded)
            PQclear(PQexec(conn_, backToSavepoint));
        // A statement kept prepared whose table changed its columns since
        // (0A000, "cached plan must not change result type"): made anew.
        if (keptFailed && failedState == QLatin1String("0A000")) {
            for (const Named& how : named)
                preparedWrites_.erase(how.key);
            return pipeline(statements);
        }
        // A parameter whose place gives it no type, or whose first place
        // gives none (":From IS NULL OR DateDiff(day, :From, OrderDate) >= 0"):
        // its type found once, and the statements sent again with it.
        // (42P18 indeterminate, 42P08 typed apart by its places)
        if (placesUnknown(failedState)) {
            bool placedNow = false;
            for (const Statement& st : statements)
                if (st.textTakesItsPlace && !placedTypes_.count(placedKey(st))) {
                    placedTypes_.emplace(placedKey(st), placeTypes(st));
                    placedNow = true;
                }
            if (placedNow)
                return pipeline(statements);
        }
        fail(failedState, failedMessage, failedDetail, failedColumn);
    }
    return out;
}

bool Session::send(const Statement& statement)
{
    const auto placed = statement.textTakesItsPlace ? placedTypes_.find(placedKey(statement)) : placedTypes_.end();
    const Bound b(statement.parameters, statement.textTakesItsPlace, placed == placedTypes_.end() ? nullptr : &placed->second);
    return PQsendQueryParams(conn_, statement.sql.c_str(), b.count(), b.types.data(), b.values.data(), b.lengths.data(),
                             b.formats.data(), 0) == 1;
}

namespace {

// The place of the quote that closes the literal or quoted name opened at
// `at` (doubled quotes inside it), or the text's end.
std::size_t closingQuote(const std::string& text, std::size_t at)
{
    const char quote = text[at];
    std::size_t j = at + 1;
    while (j < text.size() && (text[j] != quote || (j + 1 < text.size() && text[j + 1] == quote)))
        j += text[j] == quote ? 2 : 1;
    return j;
}

// Whether the keyword `word` stands at `at` as a whole word.
bool wordAt(const std::string& text, std::size_t at, const char* word)
{
    // most places start with another letter: told at once
    if (at >= text.size() || (text[at] & ~0x20) != word[0])
        return false;
    const std::size_t n = std::strlen(word);
    const auto identifierChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    return at + n <= text.size() && qstrnicmp(text.c_str() + at, word, static_cast<uint>(n)) == 0
        && (at == 0 || !identifierChar(text[at - 1])) && (at + n == text.size() || !identifierChar(text[at + n]));
}

// Where the row of "INSERT INTO t(…) VALUES (…)" begins: the VALUES list's
// one row, which ends the statement; npos for any other statement (one
// that reads a table, as a subquery would, reads it once for a whole run
// and not row by row, so it never joins one).
std::size_t oneRowValues(const std::string& sql)
{
    if (sql.size() < 12 || qstrnicmp(sql.c_str(), "INSERT INTO ", 12) != 0)
        return std::string::npos;
    const auto word = [&](std::size_t at, const char* w) { return wordAt(sql, at, w); };
    std::size_t row = std::string::npos;
    int depth = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {   // a literal or a quoted name
            i = closingQuote(sql, i);
        } else if (c == '(') {
            if (depth == 0 && row == std::string::npos && i > 0) {
                std::size_t k = i;
                while (k > 0 && sql[k - 1] == ' ')
                    --k;
                if (k >= 6 && word(k - 6, "VALUES"))
                    row = i;
            }
            ++depth;
        } else if (c == ')') {
            if (--depth == 0 && row != std::string::npos) {
                for (std::size_t k = i + 1; k < sql.size(); ++k)
                    if (sql[k] != ' ' && sql[k] != ';')
                        return std::string::npos;
                return row;
            }
        } else if (c == '$' && row == std::string::npos) {
            return std::string::npos;   // a parameter outside the row
        } else if (word(i, "SELECT") || word(i, "WITH") || word(i, "RETURNING")) {
            return std::string::npos;
        }
    }
    return std::string::npos;
}

// Appends `text` to `out` with each parameter $n outside quotes written by
// `as` instead.
void eachParameter(std::string& out, const std::string& text, const std::function<void(std::string&, std::size_t)>& as)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t j = closingQuote(text, i);
            out.append(text, i, j + 1 - i);
            i = j;
        } else if (c == '$' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            std::size_t n = 0;
            while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
                n = n * 10 + static_cast<std::size_t>(text[++i] - '0');
            as(out, n);
        } else {
            out += c;
        }
    }
}

// The row of a one-row INSERT written `rows` times over, the parameters of
// the n-th numbered on past those of the ones before it.
std::string manyRows(const std::string& sql, std::size_t row, std::size_t parameters, std::size_t rows)
{
    std::string text = sql.substr(0, row);
    const std::string one = sql.substr(row, sql.find_last_of(')') + 1 - row);
    text.reserve(text.size() + rows * (one.size() + 8));
    for (std::size_t r = 0; r < rows; ++r) {
        if (r)
            text += ',';
        eachParameter(text, one, [&](std::string& out, std::size_t n) {
            out += '$';
            out += std::to_string(n + r * parameters);
        });
    }
    return text;
}

// Where the top-level WHERE of "UPDATE t SET … WHERE …" begins; npos for
// any other statement: one that reads a table (a subquery, UPDATE … FROM)
// would read it once for a whole run and not row by row.
std::size_t updateWhere(const std::string& sql)
{
    if (sql.size() < 7 || qstrnicmp(sql.c_str(), "UPDATE ", 7) != 0)
        return std::string::npos;
    const auto word = [&](std::size_t at, const char* w) { return wordAt(sql, at, w); };
    std::size_t where = std::string::npos;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            i = closingQuote(sql, i);
        } else if (word(i, "SELECT") || word(i, "WITH") || word(i, "RETURNING") || word(i, "FROM")) {
            return std::string::npos;
        } else if (where == std::string::npos && word(i, "WHERE")) {
            where = i;
        }
    }
    return where;
}

// Text with each parameter $k named as the column korvex_v.pk.
std::string parametersAsColumns(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 64);
    eachParameter(out, text, [](std::string& to, std::size_t n) {
        to += "korvex_v.p";
        to += std::to_string(n);
    });
    return out;
}

// A one-row UPDATE made the UPDATE of `rows` rows: its parameters are the
// columns of a VALUES list of them, the n-th row's numbered on past those of
// the ones before it. Two rows whose values in the WHERE are the same as
// the server compares them (text by the collation) would change the same
// table rows, which one UPDATE does once: such rows fail the statement
// (division by zero), which then runs one row at a time. Empty when the
// WHERE has no parameter.
std::string manyRowsUpdate(const std::string& sql, std::size_t where, const std::vector<unsigned>& types,
                           std::size_t rows)
{
    const std::size_t parameters = types.size();
    // each row with its place among them (o), which the rows changed return
    std::string values = "(VALUES ";
    for (std::size_t r = 0; r < rows; ++r) {
        values += r ? ",(" : "(";
        for (std::size_t k = 1; k <= parameters; ++k)
            values += '$' + std::to_string(k + r * parameters) + ',';
        values += std::to_string(r) + ')';
    }
    values += ") AS korvex_v(";
    for (std::size_t k = 1; k <= parameters; ++k)
        values += 'p' + std::to_string(k) + ',';
    values += "o)";
    // the parameters the WHERE compares
    const std::string condition = parametersAsColumns(sql.substr(where + 5));
    std::string keys;
    std::vector<bool> seen(parameters + 1, false);
    for (std::size_t at = condition.find("korvex_v.p"); at != std::string::npos; at = condition.find("korvex_v.p", at + 1)) {
        std::size_t k = 0;
        for (std::size_t j = at + 10; j < condition.size() && std::isdigit(static_cast<unsigned char>(condition[j])); ++j)
            k = k * 10 + static_cast<std::size_t>(condition[j] - '0');
        if (k == 0 || k > parameters || seen[k])
            continue;
        seen[k] = true;
        keys += (keys.empty() ? "p" : ",p") + std::to_string(k);
        if (types[k - 1] == bpcharOid)
            keys += " COLLATE public.tsqlci";
    }
    if (keys.empty())
        return {};
    return parametersAsColumns(sql.substr(0, where)) + "FROM " + values + " WHERE (" + condition
         + ") AND 1 / (SELECT CASE WHEN count(*) = 0 THEN 1 ELSE 0 END FROM (SELECT 1 FROM " + values + " GROUP BY "
         + keys + " HAVING count(*) > 1) AS korvex_same) = 1 RETURNING korvex_v.o";
}

// The deadlock, a lock not had in time, a cancelled statement, a session
// ended, the server short of resources: a failure that running the
// statement again need not repeat.
bool mayNotRepeat(const QString& sqlState)
{
    return sqlState.isEmpty() || sqlState.startsWith(QLatin1String("40")) || sqlState == QLatin1String("55P03")
        || sqlState.startsWith(QLatin1String("57")) || sqlState.startsWith(QLatin1String("08"))
        || sqlState.startsWith(QLatin1String("53"));
}

} // namespace

Session::Failure Session::failureOf(const PGresult* result) const
{
    Failure failure{errorField(result, PG_DIAG_SQLSTATE), errorField(result, PG_DIAG_MESSAGE_PRIMARY),
                    errorField(result, PG_DIAG_MESSAGE_DETAIL), errorField(result, PG_DIAG_COLUMN_NAME)};
    if (failure.message.isEmpty())
        failure.message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    return failure;
}

std::size_t Session::pipelineEach(const std::vector<Statement>& statements, std::size_t from, const char* first,
                                  const char* last, std::vector<std::int64_t>& changed, Failure& failure, bool together,
                                  ReadAfter* readAfter)
{
    // Each query sent, in order: what it is, the statement it goes with and,
    // for the rows of a run sent as one INSERT, how many statements it holds.
    // The read after them comes with its savepoint, its prepare and its release.
    enum class Part : std::uint8_t { First, Savepoint, Prepare, Write, Release, ReadSavepoint, ReadPrepare, Read, ReadRelease, Last };
    struct Sent {
        Part part;
        std::size_t statement = 0;
        std::size_t rows = 1;   // a Prepare: its place in `preparing`
        bool update = false;   // a run's UPDATE, which returns the places of the rows it changed
    };
    std::vector<Sent> queue;
    queue.reserve((statements.size() - from) * 3 + 3);
    // A statement that comes again among them is parsed and planned once:
    // prepared under a name at its first run, run by the name after.
    std::vector<std::string> keys(statements.size());
    std::unordered_map<std::string, int> runs;
    for (std::size_t i = from; i < statements.size(); ++i)
        ++runs[keys[i] = placedKey(statements[i])];
    // Prepare messages this pipeline sends: the key each is kept under once
    // the server has made it, and the names sent but not made yet.
    std::vector<std::string> preparing;
    std::unordered_map<std::string, std::string> sentNames;
    const auto named = [&](const std::string& text, const Bound& b) -> std::pair<std::string, bool> {
        std::string key = text;
        key += '\x01';
        key.append(reinterpret_cast<const char*>(b.types.data()), b.types.size() * sizeof(Oid));
        if (const auto kept = preparedWrites_.find(key); kept != preparedWrites_.end())
            return {kept->second, false};
        if (const auto sent = sentNames.find(key); sent != sentNames.end())
            return {sent->second, false};
        // a name never used before: one a failure left behind is in no one's way
        std::string name = "korvex_write" + std::to_string(++writeNames_);
        sentNames.emplace(key, name);
        preparing.push_back(std::move(key));
        return {std::move(name), true};
    };

    drainStream();
    // The statements kept prepared stay few: past that many they all go.
    if (preparedWrites_.size() >= keptWrites) {
        PQclear(PQexec(conn_, "DEALLOCATE ALL"));
        preparedWrites_.clear();
    }
    // The runs of an UPDATE need their parameters' types, found before the
    // pipeline (once for each statement).
    if (together)
        for (std::size_t i = from; i + 1 < statements.size(); ++i)
            if (statements[i].joinsRuns && statements[i + 1].joinsRuns && keys[i] == keys[i + 1]
                && (i == from || keys[i - 1] != keys[i])   // once for a run
                && !statements[i].parameters.empty() && updateWhere(statements[i].sql) != std::string::npos)
                parameterTypes(statements[i], keys[i]);
    if (!PQenterPipelineMode(conn_))
        fail({}, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    const auto sendPart = [&](const char* sql, Part part, std::size_t statement = 0) {
        queue.push_back({part, statement});
        return sendPlain(conn_, sql);
    };
    bool sent = !first || sendPart(first, Part::First);
    sent = sent && (!together || sendPart(savepoint, Part::Savepoint, from));
    for (std::size_t i = from; i < statements.size() && sent; ++i) {
        const Statement& statement = statements[i];
        const std::string& key = keys[i];
        const auto placed = statement.textTakesItsPlace ? placedTypes_.find(key) : placedTypes_.end();
        const std::vector<unsigned>* placedTypes = placed == placedTypes_.end() ? nullptr : &placed->second;
        // A run of the same one-row INSERT: its rows in one INSERT, as many
        // as the protocol's parameters allow at a time.
        std::size_t run = 1;
        std::size_t row = together && statement.joinsRuns ? oneRowValues(statement.sql) : std::string::npos;
        const auto typed = row == std::string::npos && together && statement.joinsRuns
                         ? parameterTypes_.find(key) : parameterTypes_.end();
        std::size_t where = typed != parameterTypes_.end() && typed->second.size() == statement.parameters.size()
                          ? updateWhere(statement.sql) : std::string::npos;
        if (where != std::string::npos && manyRowsUpdate(statement.sql, where, typed->second, 1).empty())
            where = std::string::npos;
        if (where != std::string::npos) {
            row = where;
            placedTypes = &typed->second;
        }
        if (row != std::string::npos)
            while (i + run < statements.size() && statements[i + run].joinsRuns && keys[i + run] == key)
                ++run;
        if (run > 1) {
            const std::size_t width = statement.parameters.size();
            // A few dozen rows at a time: PostgreSQL takes longer over each
            // row of a long VALUES list (1,000 rows: 16 ms, 64 at a time: 5).
            // An UPDATE's rows go twice as many at a time: each statement
            // reads the table and checks its rows apart once, which costs
            // more than the longer list (a 100-line audit's four runs: about
            // 1 ms less at 128 than at 64).
            const std::size_t most = std::max<std::size_t>(
                1, std::min<std::size_t>(where != std::string::npos ? 128 : 64, 30000 / std::max<std::size_t>(width, 1)));
            for (std::size_t at = 0; at < run && sent; at += most) {
                const std::size_t rows = std::min(most, run - at);
                std::vector<Value> values;
                std::vector<unsigned> types;
                values.reserve(rows * width);
                for (std::size_t r = 0; r < rows; ++r) {
                    const std::vector<Value>& own = statements[i + at + r].parameters;
                    values.insert(values.end(), own.begin(), own.end());
                    if (placedTypes)
                        types.insert(types.end(), placedTypes->begin(), placedTypes->end());
                }
                const Bound b(values, statement.textTakesItsPlace || where != std::string::npos, placedTypes ? &types : nullptr);
                const auto rowsText = [&] {
                    return where != std::string::npos ? manyRowsUpdate(statement.sql, where, *placedTypes, rows)
                                                      : manyRows(statement.sql, row, width, rows);
                };
                // the same statement, parsed and planned once for the connection
                const std::string text = rowsText();
                const auto [name, isNew] = named(text, b);
                if (isNew) {
                    queue.push_back({Part::Prepare, i + at, preparing.size() - 1});
                    sent = PQsendPrepare(conn_, name.c_str(), text.c_str(), b.count(), b.types.data()) == 1;
                }
                queue.push_back({Part::Write, i + at, rows, where != std::string::npos});
                sent = sent && PQsendQueryPrepared(conn_, name.c_str(), b.count(), b.values.data(),
                                                   b.lengths.data(), b.formats.data(), 0) == 1;
            }
            i += run - 1;
            continue;
        }
        sent = together || sendPart(savepoint, Part::Savepoint, i);
        if (sent && runs[key] > 1) {
            const Bound b(statement.parameters, statement.textTakesItsPlace, placedTypes);
            const auto [name, isNew] = named(statement.sql, b);
            if (isNew) {
                queue.push_back({Part::Prepare, i, preparing.size() - 1});
                sent = PQsendPrepare(conn_, name.c_str(), statement.sql.c_str(), b.count(), b.types.data()) == 1;
            }
            queue.push_back({Part::Write, i});
            sent = sent && PQsendQueryPrepared(conn_, name.c_str(), b.count(), b.values.data(), b.lengths.data(),
                                               b.formats.data(), 0) == 1;
        } else if (sent) {
            queue.push_back({Part::Write, i});
            sent = send(statement);
        }
        sent = sent && (together || sendPart(releaseSavepoint, Part::Release, i));
    }
    sent = sent && (!together || sendPart(releaseSavepoint, Part::Release, statements.size()));
    Named readHow;
    if (readAfter && sent) {
        sent = sendPart(savepoint, Part::ReadSavepoint)
            && sendNamed(*readAfter->statement, readHow, [&] { queue.push_back({Part::ReadPrepare}); });
        queue.push_back({Part::Read});
        sent = sent && sendPart(releaseSavepoint, Part::ReadRelease);
    }
    sent = sent && (!last || sendPart(last, Part::Last));
    sent = sent && PQpipelineSync(conn_);
    if (!sent) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQexitPipelineMode(conn_);
        fail({}, message);
    }

    // Each query's results up to its null; whether it failed (the first
    // failure kept). After a failure the server runs nothing until the sync.
    bool failed = false;
    const auto read = [&](const Sent* write, Result* rows = nullptr) {
        bool bad = false;
        while (PGresult* raw = PQgetResult(conn_)) {
            ResultHolder r(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (status == PGRES_FATAL_ERROR) {
                bad = true;
                if (!failed)
                    failure = failureOf(raw);
            } else if (rows && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
                if (status == PGRES_TUPLES_OK) {
                    takeColumns(raw, *rows);
                    const int count = PQntuples(raw);
                    rows->rows.reserve(static_cast<std::size_t>(count));
                    for (int row = 0; row < count; ++row)
                        rows->rows.push_back(rowValues(raw, row));
                } else {
                    rows->changed = std::strtoll(PQcmdTuples(raw), nullptr, 10);
                }
                readAfter->done = true;
            } else if (status == PGRES_TUPLES_OK && write && write->update) {
                // a run's UPDATE returns the place of the statement that changed each row
                for (std::size_t k = 0; k < write->rows; ++k)
                    changed[write->statement + k] = 0;
                for (int r = 0; r < PQntuples(raw); ++r) {
                    const std::size_t o = std::strtoull(PQgetvalue(raw, r, 0), nullptr, 10);
                    if (o < write->rows)
                        ++changed[write->statement + o];
                }
            } else if (status == PGRES_COMMAND_OK && write) {
                const std::int64_t count = std::strtoll(PQcmdTuples(raw), nullptr, 10);
                // a run's INSERT writes a row for each of its statements
                for (std::size_t k = 0; k < write->rows; ++k)
                    changed[write->statement + k] = write->rows == 1 ? count : count == std::int64_t(write->rows) ? 1 : 0;
            }
            if (lost())
                break;
        }
        return bad;
    };
    std::size_t failedAt = statements.size();
    bool savepointSet = false;   // the failed statement's savepoint, to go back to
    bool lastFailed = false;
    for (const Sent& q : queue) {
        if (lost())
            break;
        const bool bad = read(q.part == Part::Write ? &q : nullptr, q.part == Part::Read ? &readAfter->result : nullptr);
        // A statement the server made stays made, whatever fails after it
        // (a rollback does not take it back); one it skipped is not there.
        if (q.part == Part::Prepare && !bad && !failed)
            preparedWrites_.emplace(preparing[q.rows], sentNames[preparing[q.rows]]);
        if (q.part == Part::ReadPrepare && !bad && !failed)
            preparedWrites_.emplace(readHow.key, readHow.name);
        if (!bad || failed)
            continue;
        failed = true;
        if (q.part == Part::Last) {
            lastFailed = true;
            continue;
        }
        if (q.part == Part::ReadSavepoint || q.part == Part::ReadPrepare || q.part == Part::Read
            || q.part == Part::ReadRelease) {
            // The writes went through: the read is taken back and not done.
            readAfter->done = false;
            readAfter->result = {};
            savepointSet = q.part != Part::ReadSavepoint;
            continue;
        }
        failedAt = q.part == Part::First ? from : std::min(q.statement, statements.size() - 1);
        savepointSet = q.part != Part::First && q.part != Part::Savepoint;
    }
    if (!lost()) {
        PQclear(PQgetResult(conn_)); // the sync
        PQexitPipelineMode(conn_);
    }
    if (lost())
        fail(failure.state, failure.message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : failure.message);
    if (savepointSet)
        PQclear(PQexec(conn_, backToSavepoint));
    if (lastFailed)   // the closing commit: the transaction is gone with all of them
        fail(failure.state, failure.message, failure.detail, failure.column);
    return failedAt;
}

std::vector<std::int64_t> Session::executeWrites(const std::vector<Statement>& statements, std::size_t* failed,
                                                bool commit, ReadAfter* readAfter, std::vector<std::int64_t>* counted)
{
    std::vector<std::int64_t> changed(statements.size(), 0);
    commit = commit && inTransaction_;
    if (readAfter) {
        readAfter->done = false;
        readAfter->result = {};
        if (!inTransaction_ || statements.empty())
            readAfter = nullptr;   // the caller reads on its own
    }
    if (statements.empty()) {
        if (commit)
            this->commit();
        return changed;
    }
    if (statements.size() == 1 && !commit && !readAfter) {   // as execute() runs it
        if (failed)
            *failed = 0;
        changed.front() = pipeline(statements).front().changed;
        if (failed)
            *failed = 1;
        return changed;
    }
    // Outside the caller's transaction the writes get one of their own, so
    // that each keeps its savepoint; it commits with the last of them, or
    // with those before the one that failed. The caller's own commit goes
    // with the last of them too, but never after a failure: its transaction
    // then goes on. It ends with the COMMIT, or with a failure of the COMMIT
    // or the connection, which pipelineEach() throws.
    const bool own = !inTransaction_;
    struct Ending {
        bool& open;
        bool ends;          // the transaction ends here (own, or committed by the caller)
        bool goesOn = false;   // a write failed: the caller's transaction goes on
        ~Ending()
        {
            if (ends && !goesOn)
                open = false;
        }
    } ending{inTransaction_, own || commit};
    inTransaction_ = true;
    const char* const closing = own || commit ? "COMMIT" : nullptr;
    Failure failure;
    // All of them together first: one savepoint, runs as one INSERT each.
    std::size_t at = pipelineEach(statements, 0, own ? "BEGIN" : nullptr, closing, changed, failure, true, readAfter);
    if (at == statements.size())
        return changed;
    // One failed and took them all back (the transaction is open still):
    // each again in its own savepoint, which keeps those before the failing
    // one and raises its own error. A failure that need not come again
    // (a deadlock, a lock not had in time) is not run into again: those
    // before it are sent again, and then its error raised.
    std::fill(changed.begin(), changed.end(), 0);
    const bool again = !mayNotRepeat(failure.state) || placesUnknown(failure.state);
    std::vector<Statement> before;
    if (!again)
        before.assign(statements.begin(), statements.begin() + static_cast<std::ptrdiff_t>(at));
    const std::vector<Statement>& resent = again ? statements : before;
    const Failure first = failure;
    failure = {};
    for (std::size_t from = 0;;) {
        const std::size_t stop = resent.empty() && !own
            ? 0 : pipelineEach(resent, from, nullptr, own || (commit && again) ? closing : nullptr, changed, failure);
        if (stop == resent.size()) {
            if (again)
                return changed;
            failure = first;   // those before it kept: now its error
            break;
        }
        at = stop;
        // A parameter whose place gives it no type: its type found once, and
        // the writes from it on sent again.
        const Statement& statement = resent[stop];
        if (placesUnknown(failure.state) && statement.textTakesItsPlace && !placedTypes_.count(placedKey(statement))) {
            placedTypes_.emplace(placedKey(statement), placeTypes(statement));
            from = stop;
            failure = {};
            continue;
        }
        if (own && !lost())
            PQclear(PQexec(conn_, "COMMIT"));
        break;
    }
    ending.goesOn = commit && !lost();
    if (failed)
        *failed = at;
    if (counted)
        *counted = std::move(changed);
    fail(failure.state, failure.message, failure.detail, failure.column);
}

const std::vector<unsigned>& Session::parameterTypes(const Statement& statement, const std::string& key)
{
    auto found = parameterTypes_.find(key);
    if (found == parameterTypes_.end())
        found = parameterTypes_.emplace(key, placeTypes(statement)).first;
    return found->second;
}

// The types of a statement's untyped parameters as their places give them:
// the statement described by the server with its parameters' IS [NOT] NULL
// tests set aside (those give no type, and the first place of a parameter
// decides its type); a parameter no place types goes as text of the
// collation.
std::vector<unsigned> Session::placeTypes(const Statement& statement)
{
    static const QRegularExpression nullTest(QStringLiteral("\\$\\d+ IS (NOT )?NULL\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString masked = QString::fromStdString(statement.sql);
    masked.replace(nullTest, QStringLiteral("NULL IS \\1NULL"));
    const std::string text = masked.toStdString();
    drainStream();
    const Bound given(statement.parameters, true);
    std::vector<Oid> types = given.types;
    const bool guarded = inTransaction_;
    for (std::size_t attempt = 0; attempt <= types.size(); ++attempt) {
        if (guarded)
            PQclear(PQexec(conn_, "SAVEPOINT korvex_describe"));
        ResultHolder prepared(PQprepare(conn_, "", text.c_str(), given.count(), types.data()));
        const bool ok = PQresultStatus(prepared.result) == PGRES_COMMAND_OK;
        const QString state = errorField(prepared.result, PG_DIAG_SQLSTATE);
        const QString message = errorField(prepared.result, PG_DIAG_MESSAGE_PRIMARY);
        std::vector<unsigned> out(types.begin(), types.end());
        if (ok) {
            ResultHolder described(PQdescribePrepared(conn_, ""));
            for (int i = 0; i < PQnparams(described.result) && i < static_cast<int>(out.size()); ++i)
                out[static_cast<std::size_t>(i)] = PQparamtype(described.result, i);
        }
        if (guarded)
            PQclear(PQexec(conn_, ok ? "RELEASE SAVEPOINT korvex_describe"
                                     : "ROLLBACK TO SAVEPOINT korvex_describe; RELEASE SAVEPOINT korvex_describe"));
        if (ok || lost())
            return out;
        // "could not determine data type of parameter $3": text it is
        static const QRegularExpression which(QStringLiteral("parameter \\$(\\d+)"));
        const QRegularExpressionMatch match = which.match(message);
        const std::size_t index = match.hasMatch() ? match.captured(1).toULongLong() : 0;
        if ((state != QLatin1String("42P18") && state != QLatin1String("42P08")) || index == 0 || index > types.size() || types[index - 1] != 0)
            break;
        types[index - 1] = bpcharOid;
    }
    // Nothing better found: text typed as the collation's, as before.
    std::vector<unsigned> out(types.size(), 0);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = given.types[i] ? given.types[i] : bpcharOid;
    return out;
}

Result Session::execute(const std::string& sql, const std::vector<Value>& parameters)
{
    return std::move(pipeline({{sql, parameters}}).front());
}

Result Session::execute(const Statement& statement)
{
    return std::move(pipeline({statement}).front());
}

Result Session::execute(const Statement& statement, RowStream& stream)
{
    drainStream();
    Streaming s;
    s.guarded = inTransaction_;
    if (!PQenterPipelineMode(conn_))
        fail({}, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    keepPreparedFew();
    Named how;
    bool preparing = false;
    const bool sent = (!s.guarded || sendPlain(conn_, savepoint)) && sendNamed(statement, how, [&] { preparing = true; })
                   && (!s.guarded || sendPlain(conn_, releaseSavepoint)) && PQpipelineSync(conn_);
    if (!sent) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        PQexitPipelineMode(conn_);
        fail({}, message);
    }
    std::vector<std::vector<Value>> chunk;
    if (s.guarded)   // the savepoint's result
        while (PGresult* raw = PQgetResult(conn_)) {
            ResultHolder r(raw);
            readStreamRow(s, raw, nullptr, chunk);
        }
    if (preparing)   // the prepare's: the name kept once the server made it
        while (PGresult* raw = PQgetResult(conn_)) {
            ResultHolder r(raw);
            if (PQresultStatus(raw) == PGRES_COMMAND_OK && !s.failed)
                preparedWrites_.emplace(how.key, how.name);
            readStreamRow(s, raw, nullptr, chunk);
        }
    Result result;
    bool begun = false;
    if (!lost()) {
        PQsetSingleRowMode(conn_);   // refused (an aborted statement): the rows come whole
        streaming_ = &s;
        try {
            while (s.reading) {
                PGresult* raw = PQgetResult(conn_);
                if (!raw) {
                    s.reading = false;
                    break;
                }
                ResultHolder r(raw);
                if (!begun && (PQresultStatus(raw) == PGRES_SINGLE_TUPLE || PQresultStatus(raw) == PGRES_TUPLES_OK)) {
                    takeColumns(raw, result);
                    begun = true;
                    stream.begin(result);   // may read the rest ahead (s.reading false)
                }
                readStreamRow(s, raw, &result, chunk);
                if (chunk.size() >= streamChunk) {
                    stream.rows(chunk);
                    chunk.clear();
                }
                if (lost())
                    break;
            }
        } catch (...) {
            if (streaming_ == &s)
                streaming_ = nullptr;
            abandonStream(s);
            throw;
        }
        if (streaming_ == &s)
            streaming_ = nullptr;
    }
    if (!s.finished)
        finishStream(s);
    // What a call from inside read ahead comes after the rows read before it.
    for (std::size_t at = 0; at < s.rest.size(); at += streamChunk) {
        const std::size_t end = std::min(s.rest.size(), at + streamChunk);
        chunk.insert(chunk.end(), std::make_move_iterator(s.rest.begin() + static_cast<std::ptrdiff_t>(at)),
                     std::make_move_iterator(s.rest.begin() + static_cast<std::ptrdiff_t>(end)));
        stream.rows(chunk);
        chunk.clear();
    }
    if (!chunk.empty())
        stream.rows(chunk);
    if (lost())
        fail(s.failure.state, s.failure.message.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn_)).trimmed() : s.failure.message);
    if (s.failed) {
        // Kept prepared, its table's columns changed since (see pipeline()): made anew.
        if (!begun && how.kept && s.failure.state == QLatin1String("0A000")) {
            preparedWrites_.erase(how.key);
            return execute(statement, stream);
        }
        // A parameter whose place gives it no type (see pipeline()): found
        // once, and the statement sent again; no row has come yet.
        if (!begun && placesUnknown(s.failure.state) && statement.textTakesItsPlace
            && !placedTypes_.count(placedKey(statement))) {
            placedTypes_.emplace(placedKey(statement), placeTypes(statement));
            return execute(statement, stream);
        }
        fail(s.failure.state, s.failure.message, s.failure.detail, s.failure.column);
    }
    return result;
}

// One result of a streamed statement: a row goes to `into`, a failure is kept.
void Session::readStreamRow(Streaming& s, PGresult* raw, Result* columns, std::vector<std::vector<Value>>& into)
{
    switch (PQresultStatus(raw)) {
    case PGRES_SINGLE_TUPLE:
    case PGRES_TUPLES_OK:
        for (int row = 0; row < PQntuples(raw); ++row)
            into.push_back(rowValues(raw, row));
        break;
    case PGRES_COMMAND_OK:
        if (columns)
            columns->changed = std::strtoll(PQcmdTuples(raw), nullptr, 10);
        break;
    case PGRES_FATAL_ERROR:
        if (!s.failed) {
            s.failed = true;
            s.failure = failureOf(raw);
        }
        break;
    default:
        break;
    }
}

// The rest of a streamed statement's pipeline: its release and the sync;
// back to its savepoint when it failed, so that the transaction goes on.
void Session::finishStream(Streaming& s)
{
    s.finished = true;
    std::vector<std::vector<Value>> none;
    if (s.guarded && !lost())
        while (PGresult* raw = PQgetResult(conn_)) {
            ResultHolder r(raw);
            readStreamRow(s, raw, nullptr, none);
            if (lost())
                break;
        }
    if (lost())
        return;
    PQclear(PQgetResult(conn_)); // the sync
    PQexitPipelineMode(conn_);
    if (s.failed && s.guarded)
        PQclear(PQexec(conn_, backToSavepoint));
}

void Session::abandonStream(Streaming& s)
{
    if (s.reading && !lost()) {
        if (PGcancel* cancel = PQgetCancel(conn_)) {
            char why[256];
            PQcancel(cancel, why, sizeof why);
            PQfreeCancel(cancel);
        }
        std::vector<std::vector<Value>> none;
        while (!lost()) {
            PGresult* raw = PQgetResult(conn_);
            if (!raw)
                break;
            ResultHolder r(raw);
            if (PQresultStatus(raw) != PGRES_SINGLE_TUPLE && PQresultStatus(raw) != PGRES_TUPLES_OK)
                readStreamRow(s, raw, nullptr, none);
        }
    }
    s.reading = false;
    s.rest.clear();
    if (!s.finished)
        finishStream(s);
}

// A call made from inside a stream: the rest of its rows are read ahead
// (the stream hands them on afterwards) and its pipeline ended, so that
// the call has the connection.
void Session::drainStream()
{
    if (awaitsAnswers())
        settle();
    Streaming* s = streaming_;
    if (!s)
        return;
    streaming_ = nullptr;
    while (s->reading && !lost()) {
        PGresult* raw = PQgetResult(conn_);
        if (!raw)
            break;
        ResultHolder r(raw);
        readStreamRow(*s, raw, nullptr, s->rest);
    }
    s->reading = false;
    finishStream(*s);
}

void Session::sendUnanswered(const Statement& statement, const QString& label, const QHash<QString, QString>& spellings)
{
    if (inTransaction_) {   // the caller's transaction waits for no answer: as execute() runs it
        pipeline({statement});
        return;
    }
    if (streaming_)   // a reader's own write: the rest of its rows read first
        drainStream();
    // A parameter whose place gives it no type would fail the write on its
    // own, after the writes sent later ran: its type is found first, once
    // (the answers waiting are read before, their failure kept for later).
    const std::string key = placedKey(statement);
    if (statement.textTakesItsPlace && !placedTypes_.count(key)
        && std::any_of(statement.parameters.begin(), statement.parameters.end(),
                       [](const Value& v) { return v.type() == Value::Type::Text || v.isNull(); })) {
        readUnanswered();
        std::optional<UnansweredFailure> kept = std::exchange(unansweredFailure_, std::nullopt);
        std::vector<unsigned> types = placeTypes(statement);
        unansweredFailure_ = std::move(kept);
        placedTypes_.emplace(key, std::move(types));
    }
    // The answers are read a few hundred at a time: the server's answers
    // never fill the connection while it waits for more writes.
    if (unanswered_.size() >= 512)
        readUnanswered();
    if (lost())
        settle();
    if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) {
        keepPreparedFew();
        if (!PQenterPipelineMode(conn_))
            fail({}, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    }
    Unanswered write{label, spellings, {}, {}};
    Named how;
    const bool sent = sendNamed(statement, how, [&] {
        write.preparing = how.key;
        write.name = how.name;
    }) && PQpipelineSync(conn_);
    // The writes sent after it run by its name, prepared before them.
    if (!write.preparing.empty())
        preparedWrites_.emplace(write.preparing, write.name);
    unanswered_.push_back(std::move(write));
    if (!sent) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        readUnanswered();
        unansweredFailure_.reset();
        fail({}, message);
    }
}

void Session::readUnanswered()
{
    while (!unanswered_.empty() && !lost()) {
        const Unanswered write = std::move(unanswered_.front());
        unanswered_.pop_front();
        bool failed = false;
        Failure failure;
        // its prepare's results (when one went with it), its own, then its sync's
        for (int query = write.preparing.empty() ? 1 : 0; query < 2 && !lost(); ++query)
            while (PGresult* raw = PQgetResult(conn_)) {
                ResultHolder r(raw);
                const ExecStatusType status = PQresultStatus(raw);
                if (status == PGRES_FATAL_ERROR && !failed) {
                    failed = true;
                    failure = failureOf(raw);
                    // not made: the statement is prepared again the next time it comes
                    if (query == 0)
                        if (const auto kept = preparedWrites_.find(write.preparing);
                            kept != preparedWrites_.end() && kept->second == write.name)
                            preparedWrites_.erase(kept);
                }
                if (lost())
                    break;
            }
        if (!lost())
            PQclear(PQgetResult(conn_));   // the sync
        if (failed && !unansweredFailure_)
            unansweredFailure_ = UnansweredFailure{failure, write.label, write.spellings};
    }
    if (lost())
        unanswered_.clear();
    else if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(conn_);
}

void Session::settle()
{
    const bool waited = !unanswered_.empty();
    readUnanswered();
    std::optional<UnansweredFailure> failed = std::exchange(unansweredFailure_, std::nullopt);
    if (!failed) {
        if (waited && lost())
            fail({}, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
        return;
    }
    try {
        fail(failed->failure.state, failed->failure.message, failed->failure.detail, failed->failure.column);
    } catch (Error& e) {
        // a table the server does not have, named as the write's text spells it
        if (e.nativeError() == ServerError::InvalidObject && failed->spellings.contains(e.column())) {
            Error spelled = serverError(ServerError::InvalidObject, {failed->spellings.value(e.column())});
            throw spelled.inStatement(failed->label);
        }
        throw e.inStatement(failed->label);
    }
}

std::int64_t Session::executeBatch(const std::vector<Statement>& statements)
{
    std::int64_t changed = 0;
    if (!statements.empty())
        for (const Result& r : pipeline(statements))
            changed += r.changed;
    return changed;
}

void Session::setCommandTimeout(int seconds)
{
    // A wait for a lock ends as the lock time-out; a statement that runs on
    // ends a second later as the query time-out.
    const int limit = std::max(seconds, 0);
    execute("SELECT set_config('lock_timeout', $1::text, false), set_config('statement_timeout', $2::text, false)",
            {QStringLiteral("%1s").arg(limit), QStringLiteral("%1s").arg(limit > 0 ? limit + 1 : 0)});
}

QString Session::passwordVerifier(const QString& user, const QString& password)
{
    drainStream();
    char* verifier = PQencryptPasswordConn(conn_, password.toUtf8().constData(), user.toUtf8().constData(), "scram-sha-256");
    if (!verifier)
        throw Error(ErrorCode::General, QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

void Session::runScript(const std::string& sql)
{
    drainStream();
    PGresult* raw = PQexec(conn_, sql.c_str());
    ResultHolder r(raw);
    if (PQresultStatus(raw) == PGRES_FATAL_ERROR || !raw)
        fail(errorField(raw, PG_DIAG_SQLSTATE), QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
}

// PQexec's answer, awaited in pieces: between them the program draws its
// windows (LockWaitNotice::stillWaiting) and does nothing else. The last
// result, or the first that failed; null when the statement could not be sent.
PGresult* Session::execWaiting(const std::string& sql, LockWaitNotice& notice)
{
    if (PQsendQuery(conn_, sql.c_str()) != 1)
        return nullptr;
    PGresult* answer = nullptr;
    for (;;) {
        while (PQisBusy(conn_)) {
            pollfd arrived{PQsocket(conn_), POLLIN, 0};
            ::poll(&arrived, 1, 20);
            if (!PQconsumeInput(conn_))
                break;   // lost: PQgetResult tells
            notice.stillWaiting();
        }
        PGresult* next = PQgetResult(conn_);
        if (!next)
            return answer;
        if (answer && PQresultStatus(answer) == PGRES_FATAL_ERROR) {
            PQclear(next);
            continue;
        }
        PQclear(answer);
        answer = next;
    }
}

void Session::beginTransaction(const QString& writeLock, std::string* clock)
{
    if (inTransaction_)
        throw Error(ErrorCode::General, QStringLiteral("A transaction is already open on this connection."));
    // The account's write lock is a table lock on the account's own column
    // catalogue: a mode that excludes itself and no reader, which only a
    // login that may write the account can take (an advisory lock would be
    // open to any login of the server, which could so hold every save of
    // an account it was never granted). It goes in the BEGIN's message, so
    // it costs no round trip of its own, and is let go of at the
    // transaction's end. The name is a checked database name, never a
    // user's text. It is tried first: held by another session, the
    // transaction begins again and waits for it as for any lock
    // (lock_timeout, deadlocks) while the user is told (LockWaitNotice).
    // A login that may not write the account takes none: it has nothing to
    // guard. The clock asked for comes after the lock.
    const std::string lock = writeLock.isEmpty() ? std::string()
                                                 : "LOCK TABLE \"" + writeLock.toStdString() + "\".\"__columns\" IN SHARE ROW EXCLUSIVE MODE";
    const std::string clockItem = clock ? std::string("; ") + clockQuery : std::string();
    const auto failAfterBegin = [this](PGresult* raw) {
        const QString state = errorField(raw, PG_DIAG_SQLSTATE);
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        if (!lost())
            PQclear(PQexec(conn_, "ROLLBACK"));   // the BEGIN went through, the lock did not
        fail(state, message);
    };
    // Runs one BEGIN message; the clock, when asked for, is its last result.
    // One that waits for the lock is awaited so that the program draws its
    // windows meanwhile (execWaiting).
    const auto begin = [&](const std::string& sql, bool tolerateRefusal, LockWaitNotice* waiting = nullptr) -> QString {
        drainStream();
        PGresult* raw = waiting ? execWaiting(sql, *waiting) : PQexec(conn_, sql.c_str());
        ResultHolder r(raw);
        if (!raw || PQresultStatus(raw) == PGRES_FATAL_ERROR) {
            const QString state = errorField(raw, PG_DIAG_SQLSTATE);
            if (tolerateRefusal && !lost() && (state == QLatin1String("55P03") || state == QLatin1String("42501"))) {
                PQclear(PQexec(conn_, "ROLLBACK"));
                return state;
            }
            failAfterBegin(raw);
        }
        if (clock) {
            if (PQntuples(raw) != 1)
                failAfterBegin(raw);
            *clock = PQgetvalue(raw, 0, 0);
        }
        return QString();
    };
    if (lock.empty()) {
        if (clock)
            begin("BEGIN" + clockItem, false);
        else
            execute("BEGIN");
    } else {
        const QString refused = begin("BEGIN; " + lock + " NOWAIT" + clockItem, true);
        if (refused == QLatin1String("55P03")) {
            LockWaitNotice waiting;
            begin("BEGIN; " + lock + clockItem, false, &waiting);
        } else if (!refused.isEmpty()) {
            begin("BEGIN" + clockItem, false);
        }
    }
    inTransaction_ = true;
}

void Session::commit()
{
    inTransaction_ = false;
    execute("COMMIT");
}

void Session::rollback()
{
    inTransaction_ = false;
    if (!lost())
        execute("ROLLBACK");
}

} // namespace db::pg
