// The barcode label dialog on a real account: goods collected with their
// label counts, the three label files line-aligned in GBK, the print data
// set holding one record per label sorted by bar code, a printed label's
// barcode read back, and exports that cannot be written saying so.

#include "common/ProcessValues.h"
#include "forms/PrintMenu.h"
#include "masterdata/labels/LabelFiles.h"
#include "masterdata/labels/PrintBarcode.h"
#include "platform/db/DataSet.h"
#include "platform/files/TextCodec.h"
#include "platform/print/PreparedReport.h"
#include "platform/print/Report.h"
#include "support/AccountFixture.h"
#include "support/BarcodeReader.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using labels::TfrmPrintBarcode;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// Each test gets its own account, dialog script and temporary folder. The three goods cover the
// cases the exports tell apart: G1 has everything, G2 has a bar code of one space and a Null sale
// price, and G3 has a bar code with letters and a whole-number price.
struct LabelsFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;
    QTemporaryDir dir;

    void SetUp() override
    {
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,BRefPrice,SRefPrice) "
                                    "Values('G1','P001','毛巾','6901234567892','大号','条',8,12.5)"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,BRefPrice,SRefPrice) "
                                    "Values('G2','P002','牙刷',' ','软毛','支',1,Null)"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,BRefPrice,SRefPrice) "
                                    "Values('G3','P003','香皂','100-A','','块',2,3)"));
    }

    // Shows the dialog, runs the body on it and closes it.
    void run(const std::function<void(TfrmPrintBarcode&)>& body) { testing_support::runModalForm<TfrmPrintBarcode>(script, body); }
    // The goods in pick order with their label counts.
    static void collect(TfrmPrintBarcode& form, const std::vector<std::pair<QString, int>>& goods)
    {
        // Relies on AddGoods leaving the new row current, so edit() hits the goods just picked.
        // Each later AddGoods rereads the table, which also puts the earlier counts to the test.
        for (const auto& [goodsNo, num] : goods) {
            form.AddGoods(goodsNo);
            form.dtsList->edit();
            form.dtsList->fieldByName(QStringLiteral("Num")).setAsInteger(num);
            form.dtsList->post();
        }
    }
    QStringList lines(const QString& name) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // Every line must end in CR LF, the last one too. A file without labels is empty.
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << name.toStdString();
        QStringList out = files::fromGbk(bytes).split(QStringLiteral("\r\n"));
        // The split leaves an empty item after the final CR LF: "a\r\nb\r\n" gives a, b and an
        // empty string. Empty lines inside the file, such as a Null price, are kept.
        out.removeLast();
        return out;
    }
};

} // namespace

TEST_F(LabelsFixture, LabelFilesHoldNumLinesPerGoodsInListOrderLineAlignedInGbk)
{
    // A Chinese character in the code makes GBK differ from plain ASCII, so the byte check at the
    // end means something.
    account.exec(QStringLiteral("Update JBGoods Set GoodsCode='P一' Where GoodsNo='G3'"));
    run([&](TfrmPrintBarcode& form) {
        EXPECT_EQ(form.dtsList->recordCount(), 0);
        // Num edits survive adding more goods and deleting a row.
        collect(form, {{QStringLiteral("G3"), 2}, {QStringLiteral("G2"), 1}, {QStringLiteral("G1"), 0},
                       {QStringLiteral("G1"), 3}});
        EXPECT_EQ(form.dtsList->recordCount(), 4) << "a goods picked twice is listed twice";
        EXPECT_EQ(form.dtsList->fieldByName(QStringLiteral("i")).asInteger(), 5) << "the first pick is 2";
        // The first row has been through three rereads since its count was set, so 2 here shows
        // that the edit reached the table.
        form.dtsList->first();
        EXPECT_EQ(form.dtsList->fieldByName(QStringLiteral("Num")).asInteger(), 2);
        testing_support::saveScreenshot(&form, QStringLiteral("frmPrintBarcode"));

        // The file name and the expected message are queued before the click, because both dialogs
        // open inside it. The name "labels" serves only to give the folder.
        script.file(dir.filePath(QStringLiteral("labels")));
        // 2 + 1 + 0 + 3 labels make 6; the G1 row with Num 0 adds none.
        script.answer(ui::Answer::Ok, QStringLiteral("共导出6 个条码数据！"));
        form.btnExportPrint->click();
    });
    EXPECT_EQ(lines(QStringLiteral("Style.txt")),
              (QStringList{QStringLiteral("P一"), QStringLiteral("P一"), QStringLiteral("P002"), QStringLiteral("P001"),
                           QStringLiteral("P001"), QStringLiteral("P001")}));
    EXPECT_EQ(lines(QStringLiteral("Price.txt")),
              (QStringList{QStringLiteral("3"), QStringLiteral("3"), QString(), QStringLiteral("12.5"),
                           QStringLiteral("12.5"), QStringLiteral("12.5")}));
    // The files keep the single space of P002 as stored, whereas printing puts the goods code in
    // its place.
    EXPECT_EQ(lines(QStringLiteral("BarCode.txt")),
              (QStringList{QStringLiteral("100-A"), QStringLiteral("100-A"), QStringLiteral(" "),
                           QStringLiteral("6901234567892"), QStringLiteral("6901234567892"),
                           QStringLiteral("6901234567892")}));
    // Compares raw bytes, since lines() has already decoded the text.
    QFile style(dir.filePath(QStringLiteral("Style.txt")));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    EXPECT_TRUE(style.readAll().startsWith(files::toGbk(QStringLiteral("P一\r\n"))));
}

TEST_F(LabelsFixture, ExportsThatCannotBeWrittenSaySo)
{
    run([&](TfrmPrintBarcode& form) {
        collect(form, {{QStringLiteral("G1"), 1}});
        const QString missing = dir.filePath(QStringLiteral("no-such-folder/labels"));
        script.file(missing);
        // Style.txt is the first file written, so it is the one the error names.
        script.answer(ui::Answer::Ok, QStringLiteral("Style.txt"));
        form.btnExportPrint->click();
        script.file(missing);
        // The name was given without an extension, and the message shows .xls added to it.
        script.answer(ui::Answer::Ok, QStringLiteral("no-such-folder/labels.xls"));
        form.btnExport->click();
        // a name that has its extension keeps it
        script.file(dir.filePath(QStringLiteral("list.xls")));
        form.btnExport->click();
        // An empty file name stands for a cancelled save dialog.
        script.file(QString());
        form.btnExportPrint->click();
    });
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("list.xls"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Style.txt")))) << "a cancelled export writes nothing";
}

TEST_F(LabelsFixture, PrintedLabelsAreOneRecordPerLabelSortedByBarCodeAndTheirBarcodesReadBack)
{
    // A label template with the bar code as a Code 128 barcode.
    print::ReportTemplate layout;
    // Sizes are in millimetres. At a band height of 30, the 400 mm page has room for all three
    // labels of this test.
    layout.page.width = 60;
    layout.page.height = 400;
    layout.page.marginLeft = layout.page.marginTop = 2;
    print::Band& label = layout.ensureBand(print::BandType::MasterData);
    label.height = 30;
    print::TextObject name;
    name.text = QStringLiteral("[GoodsName]");
    name.width = 50;
    label.objects.push_back(name);
    print::TextObject bars;
    bars.text = QStringLiteral("[BarCode]");
    // The bars run from 7 to 27 within the band of 30, clear of the name above. With the top
    // margin of 2 they lie at 9 to 29, inside the 30 mm strips cut out below.
    bars.y = 7;
    bars.width = 56;
    bars.height = 20;
    bars.barcode = QStringLiteral("Code128");
    label.objects.push_back(bars);
    db::Parameters params;
    params.set(QStringLiteral("Report"), layout.toBytes());
    // ModuleNo is the name the dialog hands to its base class, and the template must be stored
    // before the dialog opens, because InitForm builds the print menu.
    account.connection().execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report,IsDefault) "
                                                "Values('frmPrintBarcode','商品标签',:Report,0)"),
                                 &params);
    // Without the preview, the report goes straight to the print target set below.
    common::PreviewBeforePrint = false;
    QStringList printed;
    int prints = 0;
    // The earlier target is kept and put back after the dialog has closed, because the setting
    // outlasts this test.
    const forms::DirectPrintTarget previous = forms::SetDirectPrintTarget([&](const print::Report& report) {
        ++prints;
        const print::PreparedReport pages = report.prepare();
        constexpr double dotsPerMm = 8;
        for (int p = 0; p < pages.pageCount(); ++p) {
            // At 8 dots per millimetre the page is 480 by 3200 pixels and a label strip 240 high.
            // That gives 13 whole strips; the remaining 80 pixels are not read.
            QImage image(int(60 * dotsPerMm), int(400 * dotsPerMm), QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            pages.paintPage(painter, p, dotsPerMm, dotsPerMm);
            painter.end();
            // One label at a time, as a scanner reads them.
            for (int top = 0; top + 30 * dotsPerMm <= image.height(); top += int(30 * dotsPerMm))
                printed << testing_support::readBarcodes(image.copy(0, top, image.width(), int(30 * dotsPerMm)));
        }
    });
    run([&](TfrmPrintBarcode& form) {
        QAction* item = nullptr;
        // The template is found by its report name, which is the text of its menu item.
        for (QAction* a : form.suiPrintMenu->actions())
            if (a->text() == QStringLiteral("商品标签"))
                item = a;
        ASSERT_NE(item, nullptr);
        // The list is still empty, so PrintMenuClick returns before anything reaches the print
        // target.
        form.PrintMenuClick(item);
        EXPECT_EQ(prints, 0) << "an empty list prints nothing";
        // Num 2, 1 and 0 make three records; G3 must not appear at all.
        collect(form, {{QStringLiteral("G1"), 2}, {QStringLiteral("G2"), 1}, {QStringLiteral("G3"), 0}});
        form.PrintMenuClick(item);
        QStringList records;
        // dtsPrint keeps its records after printing, so they can be checked here. Digits sort
        // before letters, which puts 6901234567892 ahead of P002.
        for (form.dtsPrint->first(); !form.dtsPrint->eof(); form.dtsPrint->next())
            records << form.dtsPrint->fieldByName(QStringLiteral("BarCode")).asString() + QLatin1Char('|')
                           + form.dtsPrint->fieldByName(QStringLiteral("Num")).asString();
        EXPECT_EQ(records, (QStringList{QStringLiteral("6901234567892|1"), QStringLiteral("6901234567892|1"),
                                        QStringLiteral("P002|1")}))
            << "the goods code stands for a blank bar code";
    });
    forms::SetDirectPrintTarget(previous);
    // Three labels make one print job, and the earlier attempt on the empty list added none.
    EXPECT_EQ(prints, 1);
    // Blank strips add nothing, so exactly one barcode per label is read, in the sorted order of
    // the records.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("CODE-128:6901234567892"), QStringLiteral("CODE-128:6901234567892"),
                                    QStringLiteral("CODE-128:P002")}));
}
