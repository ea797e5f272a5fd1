// A document printed to PDF through its window's print menu reads back as
// the words that were printed: pdftotext of a wage entry finds 工资, of a
// purchase stock-in 金额 and 日期, as they were drawn, not the radicals a
// CJK font's map lists first for the glyphs (⼯ U+2F2F for 工, ⾦ U+2FA6 for
// 金, ⽇ U+2F47 for 日). Printed in the font the program prints in here.

#include "forms/PrintMenu.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "platform/print/Report.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/AnsweringDialogs.h"
#include "support/FormFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct PrintedText : ::testing::Test {
    testing_support::AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    QMdiArea area;
    QTemporaryDir dir;

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        area.resize(1200, 700);
        area.show();
        ui::setMdiArea(&area);
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        testing_support::settle();
        ui::setMdiArea(nullptr);
    }

    // The document opened in its window and printed with the window's own
    // template to a PDF, read back by pdftotext as it is.
    QString printed(const char* window, const QString& orderNo)
    {
        testing_support::AnsweringDialogs clerk;
        QPointer<QWidget> widget = forms::createForm(QString::fromLatin1(window), {.orderNo = orderNo});
        auto* form = qobject_cast<framework::TfrmRootOrder*>(widget.data());
        EXPECT_NE(form, nullptr) << window;
        if (!form)
            return {};
        form->Open();
        testing_support::settle();
        form->BuildPrintMenu();
        QAction* item = nullptr;
        for (QAction* a : form->suiPrintMenu->actions())
            if (a->objectName().startsWith(QLatin1String("Pm")) && !item)
                item = a;
        EXPECT_NE(item, nullptr) << window << " has a print template of its own";
        if (!item)
            return {};
        const QString pdf = dir.filePath(QString::fromLatin1(window) + QStringLiteral(".pdf"));
        const forms::DirectPrintTarget previous = forms::SetDirectPrintTarget([&](const print::Report& report) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            report.printTo(printer);
        });
        form->PrintMenuClick(item);
        forms::SetDirectPrintTarget(previous);
        ui::closeForm(form);
        testing_support::settle();
        delete widget.data();
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        reader.waitForFinished(60000);
        return QString::fromUtf8(reader.readAllStandardOutput());
    }
};

TEST_F(PrintedText, APrintedDocumentReadsBackAsTheWordsPrinted)
{
    account.exec(QStringLiteral("Insert Into GZWageOrder(OrderNo,OrderDate,Operator,Amount,CheckFlag) Values('GZ-P1','2024-03-05','admin',3650.25,0)"));
    account.exec(QStringLiteral("Insert Into GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,TimeWage,OneWage,"
                                "Baseamt,Payamt,Truepayamt) Values('GZ-P1',1,'1111000001','001','张采购',3200,450.25,3000,3650.25,3650.25)"));
    const QString wages = printed("TfrmGZInert", QStringLiteral("GZ-P1"));
    EXPECT_TRUE(wages.contains(QStringLiteral("工资"))) << wages.toStdString();
    EXPECT_TRUE(wages.contains(QStringLiteral("张采购"))) << wages.toStdString();

    account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,InOutTypeNo,Amount,CheckFlag) "
                                "Values('JR-P1','2024-03-02','1111000001','1111000001',1,850,0)"));
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,Amount,"
                                "UnitQuantity,UnitPrice) Values('JR-P1',1,'1111000001','00001','冷轧钢板',10,85,850,10,85)"));
    const QString text = printed("TfrmCKJHOrder", QStringLiteral("JR-P1"));
    for (const char* word : {"金额", "日期", "单价", "入库"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    // No radical stands for an ideograph.
    QString radicals;
    for (const QString& t : {wages, text})
        for (const QChar c : t)
            if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
                radicals += c;
    EXPECT_EQ(radicals, QString());
}

} // namespace
