#include "platform/files/TextCodec.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace files {

namespace {

// One conversion handle per call: iconv handles keep shift state and are not
// shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts everything it can. On a sequence it cannot convert it writes
    // `replacement` and skips `skip` input bytes.
    QByteArray run(const QByteArray& input, const QByteArray& replacement, size_t skip)
    {
        QByteArray out;
        out.reserve(input.size() * 2 + 16);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ (cannot convert) or EINVAL (truncated sequence at the end).
            out.append(replacement);
            const size_t n = std::min(skip, inLeft);
            in += n;
            inLeft -= n;
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        return out;
    }

private:
    iconv_t handle_;
};

} // namespace

QByteArray toGbk(const QString& text)
{
    if (text.isEmpty())
        return {};
    // UTF-32 input lets an unconvertible character be skipped as one unit.
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray input(reinterpret_cast<const char*>(ucs4.constData()),
                     static_cast<qsizetype>(ucs4.size() * sizeof(uint)));
    Converter converter("GBK", Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-32LE" : "UTF-32BE");
    return converter.run(input, QByteArrayLiteral("?"), 4);
}

QString fromGbk(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    Converter converter("UTF-8", "GBK");
    return QString::fromUtf8(converter.run(bytes, QByteArrayLiteral("\xEF\xBF\xBD"), 1));
}

} // namespace files
