/*
 * Fetches the certificate a PostgreSQL server presents at the start of TLS, stores accepted ones
 * as one PEM file per host and port, and holds the callback that decides on a certificate met for
 * the first time. fetchServerCertificate only reports what it saw; its PEM counts as pinned once a
 * caller hands it to pinCertificate, which writes to the path pinnedCertificateFile builds. The
 * folder setting and the callback are shared between threads under one mutex.
 */
#include "platform/db/pg/PgCertificates.h"

#include "platform/db/Connection.h"
#include "platform/db/Server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

namespace db::pg {

namespace {

// Guards the folder settings and also the question kept by firstCertificateQuestion().
QMutex folderLock;
QString folderSet;
// Kept apart from folderSet so that an empty folder set on purpose stays empty and does not fall
// back to the program's folder.
bool folderGiven = false;
std::atomic<bool> loopbackRemote{false};

// The free function is a template argument, so the deleter holds no state; unique_ptr does not
// call it for null.
template <typename T, void (*Free)(T*)>
struct Freed {
    void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Freed<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freed<BIO, BIO_free_all>>;

// A write to a socket the server closed raises SIGPIPE, which would end the
// program: blocked in this thread while the TLS session is tried, and one
// raised meanwhile taken away, as libpq does.
class NoBrokenPipe {
public:
    NoBrokenPipe()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE pending before this object existed belongs to someone else, and the destructor
        // leaves it pending.
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &before_);
    }
    ~NoBrokenPipe()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            // Taken with a zero timeout, so it never blocks. This must come before the old mask
            // returns, or the pending signal would be delivered at that moment.
            while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }

private:
    sigset_t before_;
    bool wasPending_ = false;
};

struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Waits for the socket to be readable or writable, at most the seconds given.
bool waitFor(int fd, short events, int timeoutSeconds)
{
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutSeconds * 1000);
    } while (r < 0 && errno == EINTR);
    // A hang-up or socket error counts as ready too; the recv that follows then finds it. Zero
    // means the time ran out.
    return r > 0;
}

// Tries the resolved addresses in the resolver's order and returns the first connected socket,
// which the caller must close, or -1 with error set.
int connectTo(const QString& host, int port, int timeoutSeconds, QString& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port);
    if (::getaddrinfo(h.constData(), p.constData(), &hints, &found) != 0 || !found) {
        error = QStringLiteral("unknown host");
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // On Linux the send timeout bounds connect as well. It applies per address: with 5 seconds
        // and three silent addresses, the call can take about 15. The same limits later hold for
        // the reads and writes of the handshake.
        struct timeval tv{timeoutSeconds, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        error = QStringLiteral("no connection");
    return fd;
}

QByteArray pemOf(X509* cert)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_X509(out.get(), cert) != 1)
        return {};
    // The data belongs to the BIO, so it is copied into the QByteArray before the BIO is freed.
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Blocks of other kinds ahead of the certificate, such as a key, are skipped; null when no
// certificate can be read.
X509Ptr firstCertificate(const QByteArray& pem)
{
    BioPtr in(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return X509Ptr(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

QString fingerprintOf(X509* cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &length) != 1)
        return {};
    // The 32 bytes of SHA-256 become 95 characters: 64 hex digits and 31 colons.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex(':').toUpper());
}

// X509_check_issued compares names and key identifiers, not the signature, so the signature is
// also checked with the certificate's own key. That key is borrowed and must not be freed.
bool signedItself(X509* cert)
{
    EVP_PKEY* key = X509_get0_pubkey(cert);
    return key && X509_check_issued(cert, cert) == X509_V_OK && X509_verify(cert, key) == 1;
}

// Keeps ASCII letters, digits, dots and hyphens; "::1" becomes "__1". Separators are replaced too,
// so a host adds no folder level.
QString fileSafe(const QString& host)
{
    QString out;
    for (const QChar c : host)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return out;
}

} // namespace

void setCertificateFolder(const QString& folder)
{
    QMutexLocker lock(&folderLock);
    folderSet = folder;
    folderGiven = true;
}

QString certificateFolder()
{
    QMutexLocker lock(&folderLock);
    if (folderGiven)
        return folderSet;
    const QString program = Server::programFolder();
    // Tested for empty first, because QDir of an empty path means the current directory.
    return program.isEmpty() ? QString() : QDir(program).filePath(QStringLiteral("ServerCertificates"));
}

// Trimmed and lower-cased, so spellings of one host share a file: " DB1.Local " with port 5432
// gives "db1.local_5432.pem".
QString pinnedCertificateFile(const QString& host, int port)
{
    const QString folder = certificateFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(fileSafe(host.trimmed().toLower()) + QLatin1Char('_') + QString::number(port) + QStringLiteral(".pem"));
}

ServerCertificate fetchServerCertificate(const QString& host, int port, int timeoutSeconds)
{
    ServerCertificate out;
    // Declared first and so destroyed last, after the TLS objects and the socket are gone.
    NoBrokenPipe noBrokenPipe;
    Socket socket;
    // At least one second, since a zero socket timeout would mean no limit.
    socket.fd = connectTo(host, port, std::max(timeoutSeconds, 1), out.error);
    if (socket.fd < 0)
        return out;
    // The server's answer to a request for TLS: 'S' and the handshake, or 'N'.
    static const unsigned char sslRequest[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
    char answer = 0;
    // Exactly one byte is read, so that whatever follows stays in the socket for the handshake.
    if (::send(socket.fd, sslRequest, sizeof sslRequest, MSG_NOSIGNAL) != sizeof sslRequest
        || !waitFor(socket.fd, POLLIN, timeoutSeconds) || ::recv(socket.fd, &answer, 1, 0) != 1 || answer != 'S') {
        out.error = QStringLiteral("the server offers no TLS");
        return out;
    }
    std::unique_ptr<SSL_CTX, Freed<SSL_CTX, SSL_CTX_free>> context(SSL_CTX_new(TLS_client_method()));
    if (!context)
        return out;
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // Not verified here: what it shows is compared with what was pinned, or pinned.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    std::unique_ptr<SSL, Freed<SSL, SSL_free>> tls(SSL_new(context.get()));
    if (!tls || SSL_set_fd(tls.get(), socket.fd) != 1)
        return out;
    const QByteArray name = host.toUtf8();
    SSL_set_tlsext_host_name(tls.get(), name.constData());
    if (SSL_connect(tls.get()) != 1) {
        out.error = QStringLiteral("no TLS session");
        // OpenSSL's error queue belongs to the thread; entries left here could be taken for the
        // failure of a later TLS call.
        ERR_clear_error();
        return out;
    }
    // Holds a reference of its own, released by cert.
    X509Ptr cert(SSL_get1_peer_certificate(tls.get()));
    SSL_shutdown(tls.get());
    if (!cert) {
        out.error = QStringLiteral("no certificate");
        return out;
    }
    out.pem = pemOf(cert.get());
    out.selfSigned = signedItself(cert.get());
    out.fingerprint = fingerprintOf(cert.get());
    return out;
}

QString certificateFingerprint(const QByteArray& pem)
{
    X509Ptr cert = firstCertificate(pem);
    return cert ? fingerprintOf(cert.get()) : QString();
}

// Only the first certificate is stored, written anew from its parsed form; anything else in pem is
// dropped. It is parsed before the folder is made, so bad input leaves the disk untouched.
void pinCertificate(const QString& host, int port, const QByteArray& pem)
{
    X509Ptr cert = firstCertificate(pem);
    if (!cert)
        throw Error(ErrorCode::BadArgument, QStringLiteral("文件中没有证书。"));
    const QString file = pinnedCertificateFile(host, port);
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        throw Error(ErrorCode::General, QStringLiteral("无法保存服务器的证书。"));
    // Writes go to a temporary file that replaces the old one at commit, so a failure leaves an
    // earlier pin as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pemOf(cert.get())) < 0 || !out.commit())
        throw Error(ErrorCode::General, QStringLiteral("无法保存服务器的证书：%1").arg(out.errorString()));
}

namespace {
// Callers hold folderLock while they use the returned reference.
FirstCertificateQuestion& firstCertificateQuestion()
{
    static FirstCertificateQuestion question;
    return question;
}
} // namespace

void setFirstCertificateQuestion(FirstCertificateQuestion question)
{
    QMutexLocker lock(&folderLock);
    firstCertificateQuestion() = std::move(question);
}

bool firstCertificateAccepted(const QString& server, const QString& fingerprint)
{
    // Copied under the lock but called after its release: the question may wait for a user, and
    // one that called certificateFolder() would deadlock on this non-recursive mutex.
    FirstCertificateQuestion question;
    {
        QMutexLocker lock(&folderLock);
        question = firstCertificateQuestion();
    }
    // With no question installed the answer is no.
    return question && question(server, fingerprint);
}

void setLoopbackTreatedAsRemote(bool remote) { loopbackRemote = remote; }

bool loopbackTreatedAsRemote() { return loopbackRemote; }

} // namespace db::pg
