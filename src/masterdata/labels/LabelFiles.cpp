/*
 * Expands the rows of a barcode list into labels, either as records of a second data set or as
 * lines of three text files. Both ways walk the list with eachRow and repeat a row as often as
 * copiesOf says, so they give the same number of labels. They differ on a blank bar code, which
 * only the print records replace.
 */
#include "masterdata/labels/LabelFiles.h"

#include "platform/db/DataSet.h"
#include "platform/files/TextCodec.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace labels {

namespace {

// BarCode and Num are left out because FillPrintLabels sets them by its own rules.
const QStringList CopiedFields = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("BRefPrice"),
                                  QStringLiteral("SRefPrice"),  QStringLiteral("Model"),     QStringLiteral("BaseUnit")};

// Runs over the list's rows in order and comes back to the current one.
template <class Body>
void eachRow(db::DataSet& list, Body body)
{
    // Record numbers start at 1, so a list without a current row is left where the walk ended.
    const int current = list.recNo();
    for (list.first(); !list.eof(); list.next())
        body();
    if (current > 0)
        list.setRecNo(current);
}

int copiesOf(db::DataSet& list)
{
    // A negative Num counts as 0 and gives no label.
    return static_cast<int>(std::max<std::int64_t>(0, list.fieldByName(QStringLiteral("Num")).asInteger()));
}

} // namespace

int FillPrintLabels(db::DataSet& list, db::DataSet& labels)
{
    int count = 0;
    eachRow(list, [&] {
        for (int copy = 0; copy < copiesOf(list); ++copy) {
            labels.append();
            for (const QString& name : CopiedFields)
                labels.fieldByName(name).setValue(list.fieldByName(name).value());
            // A bar code of spaces counts as blank: ' ' on goods P002 becomes P002. Any other
            // value is copied untrimmed.
            const db::Field barCode = list.fieldByName(QStringLiteral("BarCode"));
            labels.fieldByName(QStringLiteral("BarCode"))
                .setValue(barCode.asString().trimmed().isEmpty() ? list.fieldByName(QStringLiteral("GoodsCode")).value()
                                                                 : barCode.value());
            labels.fieldByName(QStringLiteral("Num")).setAsInteger(1);
            labels.post();
            ++count;
        }
    });
    if (count > 0) {
        labels.setSort(QStringLiteral("BarCode"));
        labels.first();
    }
    return count;
}

int WriteLabelFiles(db::DataSet& list, const QString& folder)
{
    QString style, price, barCode;
    int count = 0;
    const QString crlf = QStringLiteral("\r\n");
    eachRow(list, [&] {
        const db::Field sale = list.fieldByName(QStringLiteral("SRefPrice"));
        for (int copy = 0; copy < copiesOf(list); ++copy) {
            style += list.fieldByName(QStringLiteral("GoodsCode")).asString() + crlf;
            // Ten decimals are written and the trailing zeros cut: 12.5000000000 becomes 12.5 and
            // 3.0000000000 becomes 3.
            price += (sale.isNull() ? QString() : QString::number(sale.asFloat(), 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")))) + crlf;
            barCode += list.fieldByName(QStringLiteral("BarCode")).asString() + crlf;
            ++count;
        }
    });
    const QDir dir(folder);
    for (const auto& [name, text] : {std::pair{QStringLiteral("Style.txt"), style}, std::pair{QStringLiteral("Price.txt"), price},
                                     std::pair{QStringLiteral("BarCode.txt"), barCode}}) {
        // QSaveFile replaces the target only on commit. Each file is committed by itself, so those
        // before a failing one are already replaced.
        QSaveFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(files::toGbk(text)) < 0 || !file.commit())
            throw std::runtime_error(QStringLiteral("文件无法写入：%1").arg(QDir::toNativeSeparators(dir.filePath(name))).toStdString());
    }
    return count;
}

} // namespace labels
