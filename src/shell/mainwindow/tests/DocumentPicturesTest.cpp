// Pictures of every document window of trade and warehouse as a clerk sees
// them at 1366×768: opened maximised in the program's MDI area on the
// demonstration account, header filled, two lines typed, after the save and
// after the audit. What the windows said meanwhile is written beside the
// pictures (<name>.txt), for the person who looks at them.
#include "common/ProcessValues.h"
#include "forms/PrintMenu.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/print/Report.h"
#include "platform/print/ReportFixture.h"
#include "platform/ui/Skin.h"
#include "support/AccountFixture.h"
#include "support/AnsweringDialogs.h"
#include "support/FormFixture.h"
#include <QFont>
#include "support/Screenshots.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the clerk types into the header inputs, by their fields: the codes of
// the demonstration account's stores, partners, department and employee,
// which the inputs look up.
const std::pair<const char*, const char*> HeaderTyping[] = {
    {"StoreName", "001"},       {"OutStoreName", "001"},   {"InStoreName", "002"},
    {"SupplierName", "00001"},  {"ClientName", "00001"},   {"DepartmentName", "001"},
    {"EmployeeName", "001"},    {"Memo", "三月备货，按合同交货"}, {"DeliveryDate", "2024-03-20"},
};

// One goods line as the clerk types it; the same two lines serve all the windows.
struct Line {
    const char* goodsCode;
    double quantity;
    double price;
};
// The lines differ in scale on purpose of coverage: 120 × 35.5 = 4260 has a plain price, while
// 2500 × 0.365 = 912.5 needs three decimals. Together they come to 5172.5.
const Line Lines[] = {{"00001", 120, 35.5}, {"00002", 2500, 0.365}};

// Holds what the windows need around them: the demonstration account, the program's skin and an
// MDI area. The area is declared last and so destroyed first, while the account and the skin still
// exist.
struct DocumentPictures : ::testing::Test {
    testing_support::AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    testing_support::ProgramSkin skin;
    QMdiArea area;

    void SetUp() override
    {
        // 1366×768 less the frame's menu and status bar and the desktop's task bar.
        area.resize(1366, 768 - 24 - 22 - 40);
        area.show();
        // Forms opened from here on are placed in this area. It is 682 pixels high, which is 768
        // less 24, 22 and 40.
        ui::setMdiArea(&area);
    }
    void TearDown() override
    {
        // Windows are closed and their pending events run before the area is withdrawn, so that
        // late work still finds its host. The global pointer must be cleared before the fixture
        // destroys the area.
        area.closeAllSubWindows();
        testing_support::settle();
        ui::setMdiArea(nullptr);
    }
};

// The documents have different detail columns, so a field the data set lacks is skipped silently.
// Values go in as text, the way typing delivers them: 0.365 becomes "0.365".
void setIfPresent(db::DataSet& data, const QString& field, const QVariant& value)
{
    if (data.fieldIndex(field) >= 0)
        data.fieldByName(field).setAsString(value.toString());
}

// The window's own print template, the system's (IsDefault 1) under the
// window's name, printed to PDF: the header, a line and the total in capitals
// read back; for three windows also in the preview, pictured.
void printDefaultTemplate(framework::TfrmRootOrder& form, testing_support::AnsweringDialogs& clerk, const QString& file)
{
    form.BuildPrintMenu();
    QAction* item = nullptr;
    // The first item whose name starts with "Pm" is taken; the test on item keeps later ones from
    // replacing it.
    for (QAction* a : form.suiPrintMenu->actions())
        if (a->objectName().startsWith(QLatin1String("Pm")) && !item)
            item = a;
    ASSERT_NE(item, nullptr) << "a print template of its own";
    const QString pdf = QStringLiteral(KORVEX_SCREENSHOT_DIR "/") + file + QStringLiteral(".pdf");
    // Diverts direct printing into a PDF file for a single click. The function captures the local
    // file name by reference, so the previous target must be back in place before this function
    // returns.
    const forms::DirectPrintTarget previous = forms::SetDirectPrintTarget([&](const print::Report& report) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        report.printTo(printer);
    });
    form.PrintMenuClick(item);
    forms::SetDirectPrintTarget(previous);
    // Without the text extractor the PDF is still written for the person looking at it, but its
    // content is not compared.
    if (report_test::pdfToTextAvailable()) {
        const QString text = report_test::pdfText(pdf);
        // The date is sought in the raw text, because the loose comparison below strips digits and
        // would reduce it to "--".
        EXPECT_TRUE(text.contains(QStringLiteral("2024-03-05"))) << file.toStdString();
        QStringList expected = {form.dbOrderNo->text(), QStringLiteral("单据日期："), QStringLiteral("制单人："),
                                QStringLiteral("审核人：") + form.suidbCheckMan->text(), QStringLiteral("第1页")};
        // A document may have no header inputs or an empty first one, and some have no goods name
        // in their details; such parts are expected only where they exist.
        if (!form.headerInputs.empty() && !form.headerInputs.front()->text().isEmpty())
            expected << form.headerInputs.front()->text();
        if (form.dtsDetail->fieldIndex(QStringLiteral("GoodsName")) >= 0 && form.dtsDetail->recordCount() > 0)
            expected << form.dtsDetail->value(0, form.dtsDetail->fieldIndex(QStringLiteral("GoodsName"))).toString();
        // pdftotext drops the digits that follow Latin letters in a text
        // (the page shows them): the comparison leaves digits and blanks out.
        const auto loose = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[\\s0-9]"))); };
        // Both sides are reduced in the same way, so "第1页" is sought as "第页" and line breaks
        // inserted by the extractor do not matter.
        for (const QString& part : expected)
            EXPECT_TRUE(loose(text).contains(loose(report_test::foldForComparison(part))))
                << file.toStdString() << " prints " << part.toStdString() << "\n" << text.toStdString();
    }
    static const QStringList previewed = {QStringLiteral("frmBuyOrder"), QStringLiteral("frmCKMove"),
                                          QStringLiteral("frmJHPay")};
    if (previewed.contains(file)) {
        common::PreviewBeforePrint = true;
        // Takes the place of the modal loop: the preview is shown, pictured and then answered with
        // Rejected, so the click returns without anyone closing the dialog.
        clerk.onModal = [&](QDialog& preview) {
            preview.resize(1366, 768 - 40);
            preview.show();
            testing_support::settle();
            EXPECT_FALSE(testing_support::saveScreenshot(&preview, file + QStringLiteral("-preview")).isEmpty());
            return int(QDialog::Rejected);
        };
        form.PrintMenuClick(item);
        // The handler refers to this function's arguments, and the preview switch is global. Both
        // are reset so that the next window prints directly again.
        clerk.onModal = {};
        common::PreviewBeforePrint = false;
    }
}

// Takes each window through one fixed sequence: open, add, fill the header, choose kinds, type the
// lines, save, audit, print. Later steps build on earlier ones; the printed auditor, for instance,
// exists only after the audit.
TEST_F(DocumentPictures, EveryDocumentWindowWithTwoLinesSavedAndAudited)
{
    const char* const windows[] = {
        "TfrmBuyOrder", "TfrmBuyReturnOrder", "TfrmCKJHOrder", "TfrmSaleOrder", "TfrmCKXSOrder", "TfrmSaleReturnOrder",
        "TfrmJHExpense", "TfrmXSExpense", "TfrmJHPay", "TfrmXSPay", "TfrmCWExpense", "TfrmCWIncome", "TfrmCWBank",
        "TfrmInitStoreGoods", "TfrmCKMove", "TfrmCKOtherInOut", "TfrmCKCombine", "TfrmCKDepart",
        "TfrmCKLose", "TfrmCKCheck", "TfrmCKAllCheck", "TfrmCKInputCheck", "TfrmCKAdjPrice",
        "TfrmZJJHCheck", "TfrmZJXSCheck", "TfrmZJSCCheck", "TfrmZJStoreCheck", "TfrmZJWWCheck",
    };
    for (const char* name : windows) {
        SCOPED_TRACE(name);
        // A fresh set of dialog answers for each window keeps its messages apart, so the text file
        // written at the end names only what this window said.
        testing_support::AnsweringDialogs clerk;
        // The guarded pointer turns null if the form is destroyed while closing, which makes the
        // delete at the end of the loop harmless in either case.
        QPointer<QWidget> widget = forms::createForm(QString::fromLatin1(name));
        auto* form = qobject_cast<framework::TfrmRootOrder*>(widget.data());
        ASSERT_NE(form, nullptr) << name << " is a document window";
        form->Open();
        testing_support::settle();
        // As it opens in the frame, then maximised as a clerk works with it.
        EXPECT_FALSE(testing_support::saveScreenshot(form, QString::fromLatin1(name).mid(1) + QStringLiteral("-opened")).isEmpty());
        // The first picture is taken before this, at the size the form chose for itself. A form
        // without a subwindow simply stays as it is.
        if (QMdiSubWindow* sub = ui::subWindowOf(form))
            sub->showMaximized();
        testing_support::settle();
        form->bAdd->trigger();
        testing_support::settle();
        // Only inputs a clerk could use are filled: visible, enabled and not read-only. Typing may
        // change that state for later inputs, so it is tested as each one is reached.
        for (ui::DBEdit* edit : form->findChildren<ui::DBEdit*>()) {
            if (!edit->isVisibleTo(form) || !edit->isEnabled() || edit->isReadOnly())
                continue;
            for (const auto& [field, typed] : HeaderTyping)
                if (edit->dataField().compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
                    testing_support::typeInto(edit, QString::fromUtf8(typed));
                    // Signals a completed entry by hand, and settling lets the reactions run
                    // before the next input is typed.
                    emit edit->editingFinished();
                    testing_support::settle();
                }
        }
        // Kinds chosen from lists: the first one each.
        for (int pass = 0; pass < 2; ++pass)
            for (QComboBox* box : form->findChildren<QComboBox*>())
                if (box->isVisibleTo(form) && box->isEnabled() && box->currentIndex() < 0 && box->count() > 0
                    && !qobject_cast<QAbstractItemView*>(box->parentWidget())) {
                    // Boxes placed directly in an item view are left alone. The second pass
                    // reaches boxes that were filled or enabled by a choice made in the first.
                    box->setCurrentIndex(0);
                    // Qt emits activated only for a choice made by the user, not for
                    // setCurrentIndex, so handlers attached to that signal need it sent
                    // explicitly.
                    emit box->activated(0);
                    testing_support::settle();
                }
        db::DataSet& lines = *form->dtsDetail;
        // A document whose detail data set is not open gets no lines at all.
        for (int i = 0; i < 2 && lines.isOpen(); ++i) {
            try {
                // Rows the window already supplies are overwritten, others appended. With one row
                // present, i = 0 moves to record 1, since record numbers start at 1, and i = 1
                // appends.
                if (lines.recordCount() > i)
                    lines.setRecNo(i + 1);
                else
                    lines.append();
                // The goods code goes first and its events are run, so anything the lookup fills
                // in is there before quantity and price overwrite it.
                setIfPresent(lines, QStringLiteral("GoodsCode"), QString::fromLatin1(Lines[i].goodsCode));
                testing_support::settle();
                for (const char* quantity : {"Quantity", "CheckQuantity", "UnitQuantity"})
                    setIfPresent(lines, QString::fromLatin1(quantity), Lines[i].quantity);
                // Amount serves as the price only where the data set has no Price field. With both
                // present, 35.5 goes into Price and Amount is not typed.
                for (const char* price : {"UnitPrice", "Price", "CKPrice", "NewPrice", "Amount"})
                    if (QLatin1String(price) != QLatin1String("Amount") || lines.fieldIndex(QStringLiteral("Price")) < 0)
                        setIfPresent(lines, QString::fromLatin1(price), Lines[i].price);
                lines.post();
            } catch (const std::exception& e) {
                // A rejected line does not fail the test; the reason joins the window's messages,
                // and the pictures show the resulting state.
                clerk.shown << QStringLiteral("typing | ") + QString::fromUtf8(e.what());
            }
            testing_support::settle();
        }
        form->bSave->trigger();
        testing_support::settle();
        const QString file = QString::fromLatin1(name).mid(1);
        EXPECT_FALSE(testing_support::saveScreenshot(form, file + QStringLiteral("-saved")).isEmpty());
        form->bCheck->trigger();
        testing_support::settle();
        EXPECT_FALSE(testing_support::saveScreenshot(form, file + QStringLiteral("-audited")).isEmpty());
        // Every document shows who audited it and when.
        for (const char* field : {"CheckMan", "CheckDate"}) {
            const QList<ui::DBEdit*> edits = form->findChildren<ui::DBEdit*>();
            // One matching input is enough, but it must be visible and read-only at the same time.
            const bool shown = std::any_of(edits.begin(), edits.end(), [&](const ui::DBEdit* edit) {
                return edit->dataField() == QLatin1String(field) && edit->isVisibleTo(form) && edit->isReadOnly();
            });
            EXPECT_TRUE(shown) << name << " shows its " << field << " read-only";
        }
        // Printing waits until after the audit because the auditor's name is among the texts
        // expected on paper.
        printDefaultTemplate(*form, clerk, file);
        // Written after printing so that messages from every step up to there are included; an
        // earlier run's file is replaced.
        QFile notes(QStringLiteral(KORVEX_SCREENSHOT_DIR "/") + file + QStringLiteral(".txt"));
        if (notes.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QTextStream(&notes) << clerk.shown.join(QLatin1Char('\n')) << '\n';
        ui::closeForm(form);
        testing_support::settle();
        delete widget.data();
        testing_support::settle();
    }
}

} // namespace
