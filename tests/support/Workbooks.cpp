#include "support/Workbooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

namespace testing_support {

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

QString csvCell(const QString& cell)
{
    if (cell.startsWith(QLatin1Char('\''))) {
        QString text = cell.mid(1);
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return cell;
}

} // namespace

bool workbookMakerAvailable()
{
    return !program().isEmpty();
}

bool makeWorkbooks(const std::vector<WorkbookRows>& workbooks)
{
    QTemporaryDir work;
    std::map<QString, std::vector<std::pair<QString, QString>>> bySuffix;   // suffix -> (csv, target)
    for (std::size_t i = 0; i < workbooks.size(); ++i) {
        const WorkbookRows& book = workbooks[i];
        const QString suffix = QFileInfo(book.fileName).suffix().toLower();
        const QString csvName = work.filePath(QStringLiteral("book%1.csv").arg(i));
        QFile csv(csvName);
        if (!csv.open(QIODevice::WriteOnly))
            return false;
        for (const QStringList& row : book.rows) {
            QStringList cells;
            for (const QString& cell : row)
                cells << csvCell(cell);
            csv.write(cells.join(QLatin1Char(',')).toUtf8() + "\n");
        }
        bySuffix[suffix].emplace_back(csvName, book.fileName);
    }
    for (const auto& [suffix, books] : bySuffix) {
        const QString target = suffix == QLatin1String("xlsx") ? QStringLiteral("xlsx:Calc MS Excel 2007 XML")
                                                               : QStringLiteral("xls:MS Excel 97");
        QStringList arguments{
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
            QStringLiteral("--headless"),
            // Comma, double quote, UTF-8, from line 1, standard cells, English,
            // quoted fields as text, special numbers (dates) detected.
            QStringLiteral("--infilter=CSV:44,34,76,1,,1033,true,true"),
            QStringLiteral("--convert-to"),
            target,
            QStringLiteral("--outdir"),
            work.filePath(suffix),
        };
        for (const auto& book : books)
            arguments << book.first;
        QProcess process;
        process.setProgram(program());
        process.setArguments(arguments);
        process.start();
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            return false;
        for (const auto& [csvName, fileName] : books) {
            const QString made = work.filePath(suffix + QLatin1Char('/') + QFileInfo(csvName).completeBaseName()
                                               + QLatin1Char('.') + suffix);
            QFile::remove(fileName);
            if (!QFile::copy(made, fileName))
                return false;
        }
    }
    return true;
}

bool makeWorkbook(const QString& fileName, const std::vector<QStringList>& rows)
{
    return makeWorkbooks({{fileName, rows}});
}

std::vector<QStringList> goodsRows(int count)
{
    std::vector<QStringList> rows{{"商品编号", "商品名称", "型号规格", "基本单位", "商品类别", "品牌名称", "参考进价", "条码"}};
    for (int r = 1; r <= count; ++r)
        rows.push_back({QStringLiteral("'%1").arg(r, 3, 10, QLatin1Char('0')), QStringLiteral("不锈钢螺栓%1号").arg(r),
                        QStringLiteral("M8x%1").arg(r % 97), QStringLiteral("个"), QStringLiteral("五金%1").arg(r % 20),
                        QStringLiteral("老牌%1").arg(r % 7), QString::number(0.35 + r % 7, 'f', 2), QStringLiteral("6900%1").arg(r)});
    return rows;
}

bool damageXls(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QString text = QStringLiteral("不锈钢螺栓39号");
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const qsizetype at = bytes.indexOf(utf16);
    // A string stored in two bytes a character with formatting runs: its
    // flags (0x09), then the count of runs.
    if (at < 3 || bytes.at(at - 3) != 0x09)
        return false;
    bytes[at - 3] = char(0xCF);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace testing_support
