/*
 * Turns a connection string into a ConnectionString, or throws db::Error with BadArgument. The
 * parser walks the text once with a single index, cutting out one key and value at a time and
 * storing each under its lower-cased key. The provider is judged only after the loop, so it may
 * stand anywhere in the string, and the check for a data source depends on it.
 */
#include "platform/db/ConnectionString.h"
#include "platform/db/ServerMessages.h"

#include "platform/db/Connection.h"

namespace db {

namespace {

[[noreturn]] void malformed(const QString& why)
{
    throw Error(ErrorCode::BadArgument, serverMessage(ServerError::BadConnectionString, {why}), ServerError::BadConnectionString);
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString out;
    QString provider;
    bool haveSource = false;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // A semicolon before the next equals sign means this piece has no value: "Mode;Server=x"
        // fails and reports "Mode".
        if (eq < 0 || (semi >= 0 && semi < eq))
            malformed(text.mid(i, semi < 0 ? -1 : semi - i));
        // Runs of blanks inside a key shrink to one, so "User   ID" still matches "user id".
        const QString key = text.mid(i, eq - i).simplified();
        if (key.isEmpty())
            malformed(QStringLiteral("empty key"));
        i = eq + 1;
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && (text[i] == QLatin1Char('\'') || text[i] == QLatin1Char('"'))) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n)
                    malformed(QStringLiteral("unterminated quote in %1").arg(key));
                if (text[i] == quote) {
                    // A doubled quote stands for one quote character and does not end the value:
                    // 'a''b' gives a'b.
                    if (i + 1 < n && text[i + 1] == quote) { value += quote; i += 2; continue; }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            if (i < n && text[i] != QLatin1Char(';'))
                malformed(key);
        } else {
            // An unquoted value runs to the next semicolon, so it may contain equals signs:
            // "pwd=a=b" gives a=b. One that contains a semicolon must be quoted.
            const int end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        const QString k = key.toLower();
        // A repeated key, or its synonym, overwrites the earlier value. The Jet password has to be
        // tested before the general "jet oledb:" prefix, which would otherwise swallow it.
        if (k == QLatin1String("provider")) provider = value;
        else if (k == QLatin1String("user id") || k == QLatin1String("uid")) out.userId = value;
        else if (k == QLatin1String("password") || k == QLatin1String("pwd")) out.password = value;
        else if (k == QLatin1String("initial catalog") || k == QLatin1String("database")) out.initialCatalog = value;
        else if (k == QLatin1String("data source") || k == QLatin1String("server")) { out.dataSource = value; haveSource = true; }
        else if (k == QLatin1String("jet oledb:database password")) out.jetPassword = value;
        else if (k == QLatin1String("persist security info") || k == QLatin1String("mode")
                 || k.startsWith(QLatin1String("jet oledb:")) || k == QLatin1String("connect timeout")) {
            // accepted, nothing to do
        } else {
            malformed(key);
        }
    }
    // Without a Provider key this is empty, matches neither family and ends in NoProvider.
    const QString p = provider.toLower();
    if (p == QLatin1String("sqloledb") || p == QLatin1String("sqloledb.1"))
        out.provider = Provider::SqlServer;
    else if (p.startsWith(QLatin1String("microsoft.jet.oledb")))
        out.provider = Provider::Jet;
    else
        throw Error(ErrorCode::BadArgument, serverMessage(ServerError::NoProvider, {provider}), ServerError::NoProvider);
    // Only Jet insists on a data source; for SQL Server it may stay empty.
    if (out.provider == Provider::Jet && (!haveSource || out.dataSource.isEmpty()))
        malformed(QStringLiteral("Data Source is missing"));
    return out;
}

} // namespace db
