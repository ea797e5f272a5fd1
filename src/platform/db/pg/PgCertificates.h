#pragma once

// The certificates of the PostgreSQL servers a desk reaches off this
// machine, pinned the first time the desk meets them, as SSH keeps a host's
// key: a later connection verifies the server against the pinned
// certificate (libpq's verify-ca with it as the only root), so a listener
// in the middle with a certificate of its own gets no password exchange.
// A self-signed server certificate is pinned as it is; a server whose
// certificate another issued is refused at first contact until the
// administrator gives that issuer's certificate (pinCertificate).

#include <QByteArray>
#include <QString>

#include <functional>

namespace db::pg {

// The numbers of the connection's refusals (db::Error::nativeError()): the
// server shows another certificate than the one pinned for it, or one that
// another issued at first contact; at first contact, the certificate was
// not accepted.
inline constexpr int CertificateChanged = 50001;
inline constexpr int CertificateOfAnIssuer = 50002;
inline constexpr int CertificateNotAccepted = 50003;

// The folder the pinned certificates are kept in: ServerCertificates in the
// program's folder, beside the server settings, unless set otherwise; empty
// (no program folder): nothing is pinned, and a server off this machine is
// reached over TLS unverified.
void setCertificateFolder(const QString& folder);
QString certificateFolder();

// The file a server's pinned certificate is kept in (host and port as the
// server name gives them), whether it exists or not.
QString pinnedCertificateFile(const QString& host, int port);

// What a server shows at the start of its TLS session, read without
// authenticating: its certificate (PEM), whether it signed itself, and its
// SHA-256 fingerprint as "AB:CD:…". Empty pem: the server offers no TLS or
// could not be reached (why in error).
struct ServerCertificate {
    QByteArray pem;
    bool selfSigned = false;
    QString fingerprint;
    QString error;
};
ServerCertificate fetchServerCertificate(const QString& host, int port, int timeoutSeconds);

// The SHA-256 fingerprint of the first certificate of a PEM text, empty
// when it holds none.
QString certificateFingerprint(const QByteArray& pem);

// Keeps pem (a self-signed server certificate, or the issuer's of a
// server's certificate) as the one a server is verified against from now
// on. Throws db::Error when pem holds no certificate or cannot be written.
void pinCertificate(const QString& host, int port, const QByteArray& pem);

// At the first contact with a server off this machine (no certificate
// pinned for it yet), its self-signed certificate is pinned only once the
// question given here, asked with the server's name and the certificate's
// fingerprint before anything is sent to the server, says yes, as an SSH
// client asks of a host it has not met. The program asks the user (the UI
// layer installs the question); without a question the certificate is not
// taken and the connection is refused, naming the fingerprint, until the
// administrator accepts it in the connection settings.
using FirstCertificateQuestion = std::function<bool(const QString& server, const QString& fingerprint)>;
void setFirstCertificateQuestion(FirstCertificateQuestion question);
bool firstCertificateAccepted(const QString& server, const QString& fingerprint);

// For tests: treat the loopback as another machine's address, so that the
// pinning can be tried against a server of this machine.
void setLoopbackTreatedAsRemote(bool remote);
bool loopbackTreatedAsRemote();

} // namespace db::pg
