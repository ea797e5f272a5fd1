#pragma once
// A small goods-lines data set, a template printing it, and a PDF reader for
// the report tests.

#include "platform/db/DataSet.h"
#include "platform/print/ReportTemplate.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>

namespace report_test {

// Goods (text), Quantity (integer), Price, Amount (reals), BillDate (date); `rows` lines.
inline std::unique_ptr<db::DataSet> goodsLines(int rows)
{
    auto set = std::make_unique<db::DataSet>();
    set->addLocalField(QStringLiteral("Goods"), db::FieldType::String, 40);
    set->addLocalField(QStringLiteral("Quantity"), db::FieldType::Integer);
    set->addLocalField(QStringLiteral("Price"), db::FieldType::Float);
    set->addLocalField(QStringLiteral("Amount"), db::FieldType::Float);
    set->addLocalField(QStringLiteral("BillDate"), db::FieldType::DateTime);
    set->open();
    for (int i = 1; i <= rows; ++i) {
        set->append();
        set->field(0).setAsString(QStringLiteral("商品%1号").arg(i));
        set->field(1).setAsInteger(i);
        set->field(2).setAsFloat(10.25);
        set->field(3).setAsFloat(i * 10.25);
        set->field(4).setAsDateTime(QDateTime(QDate(2026, 3, i % 28 + 1), QTime(0, 0)));
        set->post();
    }
    set->updateBatch();
    set->first();
    return set;
}

inline print::TextObject text(const QString& content, double x, double width,
                              print::HAlign align = print::HAlign::Left)
{
    print::TextObject o;
    o.text = content;
    o.x = x;
    o.y = 0;
    o.width = width;
    o.height = 6;
    o.hAlign = align;
    return o;
}

// A document-style template: title with the operator, column header, lines,
// page footer with the page's sum, summary with the total in capitals.
inline print::ReportTemplate goodsTemplate()
{
    using namespace print;
    ReportTemplate t;
    Band& title = t.ensureBand(BandType::Title);
    title.height = 12;
    title.objects.push_back(text(QStringLiteral("[TITLE]"), 0, 120));
    title.objects.push_back(text(QStringLiteral("操作员：[操作员]"), 120, 70));
    Band& header = t.ensureBand(BandType::ColumnHeader);
    header.objects.push_back(text(QStringLiteral("商品"), 0, 60));
    header.objects.push_back(text(QStringLiteral("数量"), 60, 30));
    header.objects.push_back(text(QStringLiteral("金额"), 90, 40));
    Band& data = t.ensureBand(BandType::MasterData);
    data.objects.push_back(text(QStringLiteral("[Goods]"), 0, 60));
    data.objects.push_back(text(QStringLiteral("[Quantity]"), 60, 30, HAlign::Right));
    TextObject amount = text(QStringLiteral("[Amount]"), 90, 40, HAlign::Right);
    amount.numberFormat = QStringLiteral("0.00");
    data.objects.push_back(amount);
    Band& footer = t.ensureBand(BandType::PageFooter);
    footer.objects.push_back(text(QStringLiteral("本页小计 [SUM(Amount)]"), 0, 90));
    footer.objects.push_back(text(QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页"), 90, 60));
    Band& summary = t.ensureBand(BandType::Summary);
    summary.height = 10;
    summary.objects.push_back(text(QStringLiteral("合计：[SUM(Amount)] 大写：[ChangeToCh(SUM(Amount))]"), 0, 190));
    for (Band& b : t.bands)
        for (TextObject& o : b.objects)
            o.name = t.newObjectName();
    return t;
}

inline bool pdfToTextAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Text as a reader compares it: CJK fonts share one glyph between an
// ideograph and its radical form, and a PDF's text map may name the radical
// (U+2FA6 for 金, U+2EDA for 页). Compatibility folding turns the Kangxi
// radicals back into ideographs; the supplement forms are folded by hand.
inline QString foldForComparison(const QString& text)
{
    static const std::pair<char16_t, char16_t> supplement[] = {
        {u'\u2EDA', u'页'}, {u'\u2ED3', u'长'}, {u'\u2EC5', u'见'}, {u'\u2EA5', u'车'}, {u'\u2ED4', u'门'},
        {u'\u2EE2', u'马'}, {u'\u2EE4', u'鸟'}, {u'\u2EE0', u'饣'}, {u'\u2EC6', u'角'}, {u'\u2EE3', u'鱼'},
    };
    QString out = text.normalized(QString::NormalizationForm_KC);
    for (const auto& [radical, ideograph] : supplement)
        out.replace(QChar(radical), QChar(ideograph));
    return out;
}

// The text of a PDF file as pdftotext reads it, pages separated by form
// feeds, folded for comparison.
inline QString pdfText(const QString& pdfFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          pdfFile, QStringLiteral("-")});
    p.waitForFinished(60000);
    return foldForComparison(QString::fromUtf8(p.readAllStandardOutput()));
}

} // namespace report_test
