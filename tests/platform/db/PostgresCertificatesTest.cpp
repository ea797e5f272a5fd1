// A desk off the server's machine keeps the server's certificate the first
// time it meets it, once asked with its fingerprint before anything is
// sent, and verifies the server against it from then on: a
// listener in the middle with a certificate of its own gets no password
// exchange, and a server whose certificate another issued is refused until
// its issuer's certificate is given. The loopback is treated as another
// machine's address here. The tests that reach a server need
// KORVEX_TEST_PGSERVER.

#include "support/PgTestServer.h"

#include "DbFixture.h"

#include "platform/db/pg/PgCertificates.h"
#include "platform/db/pg/PgSession.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A certificate and its key made with the openssl tool: self-signed, or
// issued by the certificate authority given.
struct MadeCertificate {
    QString certificate, key;
};

MadeCertificate makeCertificate(const QTemporaryDir& dir, const QString& name, const MadeCertificate* issuer = nullptr)
{
    const MadeCertificate made{dir.filePath(name + ".crt"), dir.filePath(name + ".key")};
    QProcess openssl;
    if (!issuer) {
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
                                  "-keyout", made.key, "-out", made.certificate});
        openssl.waitForFinished(60000);
        return made;
    }
    const QString request = dir.filePath(name + ".csr");
    openssl.start("openssl", {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", made.key,
                              "-out", request});
    openssl.waitForFinished(60000);
    QProcess sign;
    sign.start("openssl", {"x509", "-req", "-in", request, "-CA", issuer->certificate, "-CAkey", issuer->key,
                           "-CAcreateserial", "-days", "2", "-out", made.certificate});
    sign.waitForFinished(60000);
    return made;
}

QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A listener that answers a PostgreSQL client's request for TLS with a
// certificate of its own, as one in the middle would, and counts what
// reaches it through the TLS session once the handshake is done.
class ListenerInTheMiddle {
public:
    explicit ListenerInTheMiddle(const MadeCertificate& shown)
    {
        listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listening_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::signal(SIGPIPE, SIG_IGN);   // a client that gives up ends no test
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(context_, QFile::encodeName(shown.certificate).constData());
        SSL_CTX_use_PrivateKey_file(context_, QFile::encodeName(shown.key).constData(), SSL_FILETYPE_PEM);
        thread_ = std::thread([this] { serve(); });
    }
    ~ListenerInTheMiddle()
    {
        stop_ = true;
        ::shutdown(listening_, SHUT_RDWR);
        ::close(listening_);
        thread_.join();
        SSL_CTX_free(context_);
    }
    int port() const { return port_; }
    // Handshakes completed, and bytes the client sent through a completed one.
    int handshakes() const { return handshakes_; }
    int bytesReceived() const { return received_; }

private:
    void serve()
    {
        while (!stop_) {
            const int client = ::accept(listening_, nullptr, nullptr);
            if (client < 0)
                return;
            struct timeval tv{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char request[8];
            if (::recv(client, request, sizeof request, MSG_WAITALL) == sizeof request
                && ::send(client, "S", 1, MSG_NOSIGNAL) == 1) {
                SSL* tls = SSL_new(context_);
                SSL_set_fd(tls, client);
                if (SSL_accept(tls) == 1) {
                    ++handshakes_;
                    char buffer[512];
                    int n;
                    while ((n = SSL_read(tls, buffer, sizeof buffer)) > 0)
                        received_ += n;
                }
                ERR_clear_error();
                SSL_free(tls);
            }
            ::close(client);
        }
    }
    int listening_ = -1;
    int port_ = 0;
    SSL_CTX* context_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0}, received_{0};
};

class PostgresCertificates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The test server's name, found before the loopback counts as remote.
        testsupport::pgTestDatabase();
        db::pg::setCertificateFolder(dir.filePath("pinned"));
        db::pg::setLoopbackTreatedAsRemote(true);
    }
    void TearDown() override
    {
        db::pg::setFirstCertificateQuestion({});
        db::pg::setLoopbackTreatedAsRemote(false);
        db::pg::setCertificateFolder(QString());
    }
    // The question at first contact answered so, each time asked recorded
    // as "server fingerprint".
    void answerFirstCertificate(bool accept)
    {
        db::pg::setFirstCertificateQuestion([this, accept](const QString& server, const QString& fingerprint) {
            asked << server + QLatin1Char(' ') + fingerprint;
            return accept;
        });
    }
    QStringList asked;
    static db::Error errorThrown(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const db::Error& e) {
            return e;
        }
        ADD_FAILURE() << "no error";
        return db::Error(db::ErrorCode::General, {});
    }
    QTemporaryDir dir;
};

TEST_F(PostgresCertificates, TheFirstContactPinsTheServersCertificateAndLaterOnesVerifyIt)
{
    KORVEX_REQUIRE_PGSERVER();
    const db::pg::ServerName at = *testsupport::pgTestDatabase();
    const QString pinned = db::pg::pinnedCertificateFile(at.host, at.port);
    ASSERT_FALSE(QFile::exists(pinned));
    const db::pg::ServerCertificate shown = db::pg::fetchServerCertificate(at.host, at.port, 5);
    ASSERT_FALSE(shown.pem.isEmpty()) << shown.error.toStdString() << " (the test server runs without TLS)";
    EXPECT_TRUE(shown.selfSigned);
    EXPECT_EQ(shown.fingerprint.size(), 32 * 3 - 1);

    // Not accepted: nothing is kept, and the server gets no login.
    answerFirstCertificate(false);
    const db::Error refused = errorThrown([&] { db::pg::Session(at, QStringLiteral("sa"), QString()); });
    EXPECT_EQ(refused.nativeError(), db::pg::CertificateNotAccepted) << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(shown.fingerprint)) << refused.message().toStdString();
    EXPECT_FALSE(QFile::exists(pinned));
    EXPECT_EQ(asked, QStringList{at.text() + QLatin1Char(' ') + shown.fingerprint});

    answerFirstCertificate(true);
    EXPECT_NO_THROW(db::pg::Session(at, QStringLiteral("sa"), QString()));
    EXPECT_EQ(db::pg::certificateFingerprint(fileText(pinned)), shown.fingerprint);
    EXPECT_EQ(asked.size(), 2);
    // Verified against what was kept, the server is reached again.
    db::pg::Session again(at, QStringLiteral("sa"), QString());
    EXPECT_EQ(again.execute("SELECT ssl::int FROM pg_stat_ssl WHERE pid = pg_backend_pid()").rows.front().front().toInt(), 1);
    EXPECT_EQ(asked.size(), 2) << "asked again of a certificate kept";
}

// A server met for the first time is asked about before anything is sent
// to it: one in the middle whose certificate the user does not accept, or
// a desk with no one to ask, gets no password exchange and is not kept.
TEST_F(PostgresCertificates, AServerMetForTheFirstTimeGetsNothingUntilItsCertificateIsAccepted)
{
    const MadeCertificate own = makeCertificate(dir, QStringLiteral("first"));
    ListenerInTheMiddle listener(own);
    const db::pg::ServerName at{QStringLiteral("127.0.0.1"), listener.port()};
    const QString fingerprint = db::pg::certificateFingerprint(fileText(own.certificate));
    for (const bool someoneToAsk : {false, true}) {
        SCOPED_TRACE(someoneToAsk);
        if (someoneToAsk)
            answerFirstCertificate(false);
        const db::Error refused = errorThrown([&] { db::pg::Session(at, QStringLiteral("sa"), QStringLiteral("secret")); });
        EXPECT_EQ(refused.nativeError(), db::pg::CertificateNotAccepted) << refused.message().toStdString();
        EXPECT_TRUE(refused.message().contains(fingerprint)) << refused.message().toStdString();
        EXPECT_TRUE(refused.message().contains(QStringLiteral("接受证书")));
        EXPECT_FALSE(QFile::exists(db::pg::pinnedCertificateFile(at.host, at.port)));
    }
    EXPECT_EQ(asked, QStringList{at.text() + QLatin1Char(' ') + fingerprint});
    EXPECT_EQ(listener.bytesReceived(), 0) << "the desk talked to a server it had not accepted";
}

TEST_F(PostgresCertificates, AListenerWithACertificateOfItsOwnGetsNoPasswordExchange)
{
    KORVEX_REQUIRE_PGSERVER();
    const db::pg::ServerName at = *testsupport::pgTestDatabase();
    const MadeCertificate own = makeCertificate(dir, QStringLiteral("middle"));
    ListenerInTheMiddle middle(own);
    db::pg::ServerName spoofed = at;
    spoofed.port = middle.port();
    // The desk met the real server at that address before.
    db::pg::pinCertificate(spoofed.host, spoofed.port, db::pg::fetchServerCertificate(at.host, at.port, 5).pem);

    const db::Error refused = errorThrown([&] { db::pg::Session(spoofed, QStringLiteral("sa"), QStringLiteral("secret")); });
    EXPECT_EQ(refused.nativeError(), db::pg::CertificateChanged) << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(db::pg::certificateFingerprint(fileText(own.certificate))))
        << refused.message().toStdString();
    EXPECT_TRUE(refused.message().contains(QStringLiteral("接受证书")));
    EXPECT_EQ(middle.bytesReceived(), 0) << "the client talked to the listener over its TLS session";
}

TEST_F(PostgresCertificates, ACertificateAnotherIssuedIsRefusedUntilItsIssuerIsGiven)
{
    const MadeCertificate authority = makeCertificate(dir, QStringLiteral("authority"));
    const MadeCertificate issued = makeCertificate(dir, QStringLiteral("issued"), &authority);
    ListenerInTheMiddle server(issued);
    const db::pg::ServerName at{QStringLiteral("127.0.0.1"), server.port()};

    const db::Error refused = errorThrown([&] { db::pg::Session(at, QStringLiteral("sa"), QStringLiteral("secret")); });
    EXPECT_EQ(refused.nativeError(), db::pg::CertificateOfAnIssuer) << refused.message().toStdString();
    EXPECT_FALSE(QFile::exists(db::pg::pinnedCertificateFile(at.host, at.port))) << "a certificate another issued was pinned";
    EXPECT_EQ(server.bytesReceived(), 0);

    // Given its issuer, the server's certificate passes: what follows is
    // the listener's own failure, not a refusal of its certificate.
    db::pg::pinCertificate(at.host, at.port, fileText(authority.certificate));
    const db::Error later = errorThrown([&] { db::pg::Session(at, QStringLiteral("sa"), QStringLiteral("secret")); });
    EXPECT_NE(later.nativeError(), db::pg::CertificateChanged) << later.message().toStdString();
    EXPECT_NE(later.nativeError(), db::pg::CertificateOfAnIssuer);
    EXPECT_GE(server.handshakes(), 1);

    EXPECT_THROW(db::pg::pinCertificate(at.host, at.port, QByteArray("no certificate")), db::Error);
}

} // namespace
