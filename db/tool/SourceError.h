#pragma once
// A fault in the text of the account database: the file, the line and what is wrong. The build
// step prints it as "file:line: message" and fails.

#include <QString>
#include <stdexcept>

namespace dbbuild {

class SourceError : public std::runtime_error {
public:
    SourceError(const QString& file, int line, const QString& message)
        : std::runtime_error(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message).toStdString()),
          file_(file), line_(line), message_(message) {}
    const QString& file() const { return file_; }
    int line() const { return line_; }
    const QString& message() const { return message_; }

private:
    QString file_;
    int line_;
    QString message_;
};

// Reads a UTF-8 text file; a missing file is a SourceError at line 0.
QString readSourceFile(const QString& path);

} // namespace dbbuild
