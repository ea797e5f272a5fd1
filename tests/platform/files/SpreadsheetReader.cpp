/*
 * Turns a worksheet file into rows of text by having LibreOffice convert it to CSV in a scratch
 * folder and then parsing that CSV. Callers check spreadsheetProgramAvailable first, because
 * without an installed program the conversion has nothing to run. A failed start, a timeout or a
 * missing CSV all come back as nullopt.
 */
#include "SpreadsheetReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace testing_files {

namespace {

QString program()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// A minimal CSV reader: commas, double quotes, doubled quotes inside quotes.
std::vector<QStringList> parseCsv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: "a""b" gives a"b. The extra step skips the
                // second quote, which would otherwise end the quoted part.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row << cell;
            rows.push_back(row);
            row.clear();
            cell.clear();
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CRLF and LF line ends give the same
            // rows.
            cell += c;
        }
    }
    // Keeps a last line that has no newline; text ending in a newline adds no empty row.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

bool spreadsheetProgramAvailable()
{
    return !program().isEmpty();
}

std::optional<std::vector<QStringList>> readCellsWithLibreOffice(const QString& xlsFile)
{
    // Holds both a private LibreOffice profile and the CSV, and is deleted on return, so the CSV
    // is read before then.
    QTemporaryDir work;
    QProcess process;
    process.setProgram(program());
    process.setArguments({
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"),
        QStringLiteral("--convert-to"),
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),  // comma, double quote, UTF-8
        QStringLiteral("--outdir"),
        work.path(),
        xlsFile,
    });
    // A locale without Chinese: the file's code page alone must carry the text.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(180000))
        return std::nullopt;
    // The converter keeps the base name, so goods.xls becomes goods.csv.
    QFile csv(work.filePath(QFileInfo(xlsFile).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseCsv(QString::fromUtf8(csv.readAll()));
}

} // namespace testing_files
