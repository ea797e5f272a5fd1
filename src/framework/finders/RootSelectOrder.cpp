/*
 * Builds SQL queries from stored templates and shows the documents found in an upper grid, with
 * the lines of the current one below, until the user picks a number or leaves. InitForm loads the
 * templates and the server's date through OpenFinder. Plain and advanced searches then build a
 * condition and hand it to OpenDocuments, which reopens the document list. Moving in that list
 * calls OpenDetailLines, so the lower grid follows. MainSql and DetailSql must be loaded before a
 * search can run, and SelectedOrderNo carries the result to the caller after closing.
 */
#include "framework/finders/RootSelectOrder.h"
#include "forms/Utf8.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "forms/GridExport.h"
#include "forms/GridLayoutMenu.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace framework {

namespace {

// These captions are both the entries of the status box and the keys GetStatusCondition compares
// against, so box and filter have to share the same constants. A text that matches neither of the
// first two puts no limit on the status.
const QString Unaudited = QStringLiteral("未审核");
const QString Audited = QStringLiteral("已审核");
const QString All = QStringLiteral("全部");
const QString SyntaxError = QStringLiteral("SQL语句存在语法错误！");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

using forms::utf8;

// Return on the main keyboard and Enter on the keypad have different key codes, so both are
// tested. The type check comes first because the cast is valid for key events only.
bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The setup's condition is a starting value: a caller may replace MainCondition, but has to do so
// before InitForm, which derives the status box and the first list from it.
TfrmRootSelectOrder::TfrmRootSelectOrder(const FinderSetup& setup, QWidget* owner)
    : TfrmRootDialog(utf8(setup.name), nullptr), Setup(setup)
{
    ui::setOwner(this, owner);
    setWindowTitle(utf8(setup.caption));
    DataNo = utf8(setup.dataNo);
    DetailDataNo = utf8(setup.detailDataNo);
    MainCondition = utf8(setup.mainCondition);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    dbtBeginDate = new ui::DateEdit(pnlTop);
    dbtBeginDate->setObjectName(QStringLiteral("dbtBeginDate"));
    dbtEndDate = new ui::DateEdit(pnlTop);
    dbtEndDate->setObjectName(QStringLiteral("dbtEndDate"));
    edtOrderNo = new QLineEdit(pnlTop);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    lblStatus = new QLabel(QStringLiteral("状态"), pnlTop);
    suicmbStatus = new QComboBox(pnlTop);
    suicmbStatus->setObjectName(QStringLiteral("suicmbStatus"));
    suicmbStatus->addItems({Unaudited, Audited, All});
    suicmbStatus->setMinimumWidth(90);
    btQuery = ui::pushButton(pnlTop, "btQuery", QStringLiteral("查找"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 4, 4, 4);
    const auto labelled = [&](const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, pnlTop);
        label->setBuddy(control);
        top->addWidget(label);
        top->addWidget(control);
    };
    labelled(QStringLiteral("开始日期"), dbtBeginDate);
    labelled(QStringLiteral("结束日期"), dbtEndDate);
    labelled(QStringLiteral("单号"), edtOrderNo);
    top->addWidget(lblStatus);
    top->addWidget(suicmbStatus);
    top->addWidget(btQuery);
    top->addStretch(1);

    dtsMain = new db::DataSet(nullptr, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail = new db::DataSet(nullptr, this);
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    dbgMain = new ui::DataGrid(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setReadOnly(true);
    dbgMain->setRowSelect(true);
    dbgMain->setDataSet(dtsMain);
    dbgDetail = new ui::DataGrid(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    dbgDetail->setReadOnly(true);
    dbgDetail->setDataSet(dtsDetail);
    DrawRowNumber(dbgMain);
    DrawRowNumber(dbgDetail);
    // The lambdas read the number when the menu asks for it, not now, so a later change of DataNo
    // or DetailDataNo is honoured.
    forms::AddGridLayoutMenu(*this, dbgMain, QStringLiteral("保存界面"), [this] { return DataNo; });
    forms::AddGridLayoutMenu(*this, dbgDetail, QStringLiteral("保存界面"), [this] { return DetailDataNo; });

    detailArea = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detailArea);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(dbgDetail, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(dbgMain);
    splitter->addWidget(detailArea);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btSelect = ui::pushButton(pnlButtons, "btSelect", QStringLiteral("选择"));
    btAdvanced = ui::pushButton(pnlButtons, "btAdvanced", QStringLiteral("高级查询"));
    btExport = ui::pushButton(pnlButtons, "btExport", QStringLiteral("导出"));
    btPrint = ui::pushButton(pnlButtons, "btPrint", QStringLiteral("打印"));
    btPrint->setVisible(false);
    btQuit = ui::pushButton(pnlButtons, "btQuit", QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    for (QPushButton* b : {btSelect, btAdvanced, btExport, btPrint, btQuit})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pnlTop);
    layout->addWidget(splitter, 1);
    layout->addWidget(pnlButtons);

    connect(btQuery, &QPushButton::clicked, this, &TfrmRootSelectOrder::btQueryClick);
    connect(btSelect, &QPushButton::clicked, this, &TfrmRootSelectOrder::btSelectClick);
    connect(btAdvanced, &QPushButton::clicked, this, &TfrmRootSelectOrder::btAdvancedClick);
    connect(btExport, &QPushButton::clicked, this, &TfrmRootSelectOrder::btExportClick);
    connect(btQuit, &QPushButton::clicked, this, &TfrmRootSelectOrder::btQuitClick);
    // BindsKeys is tested at each double click, so a subclass can turn the shortcut off after this
    // constructor has run.
    connect(dbgMain, &QAbstractItemView::doubleClicked, this, [this] {
        if (BindsKeys)
            btSelectClick();
    });
    dtsMain->setAfterScroll([this](db::DataSet&) { OpenDetailLines(); });
    for (QWidget* grid : {static_cast<QWidget*>(dbgMain), static_cast<QWidget*>(dbgDetail)})
        grid->installEventFilter(this);
    resize(820, 560);
    // Installed after the form's key handling, so it sees Enter first.
    qApp->installEventFilter(this);
}

// The application-wide filter is taken out before the form's parts go. qApp is null once the
// application object is destroyed, and then there is nothing to remove it from.
TfrmRootSelectOrder::~TfrmRootSelectOrder()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TfrmRootSelectOrder::CheckRights()
{
    // A finder opens for everyone: the document that opens it decides.
    NoRight = false;
}

QString TfrmRootSelectOrder::mainCondition() const
{
    return MainCondition.isEmpty() ? QStringLiteral(" 1=1 ") : MainCondition;
}

// DateDiff counts from OrderDate to the given day. With the 3rd as start, an order of the 5th
// gives -2 and passes, one of the 1st gives 2 and fails. Counting in days keeps both end days
// whole, whatever time OrderDate holds. The three values go into one arg call, so a percent sign
// with a digit inside the hook is not taken for another place marker.
QString TfrmRootSelectOrder::dateRange(const QString& hook) const
{
    return QStringLiteral(" And %1 And  DateDiff(day,OrderDate,'%2')<=0 and DateDiff(day,OrderDate,'%3')>=0 ")
        .arg(hook, BeginDate, EndDate);
}

void TfrmRootSelectOrder::InitForm()
{
    TfrmRootDialog::InitForm();
    // Clearing here keeps an earlier choice from being returned when the finder is opened again
    // and closed without choosing.
    SelectedOrderNo.clear();
    // A finder that cannot read its templates or the server's date (its
    // session ended) closes, and the failure goes on to the program's
    // handler, which reconnects: opened again, it takes the server's date.
    try {
        OpenFinder();
    } catch (...) {
        CloseAfterShow();
        throw;
    }
}

// The order matters: the dates are read back and the status box is set before dateRange, because
// the date strings and documentsHook draw on them. Without a document template MainSql stays as it
// was, and the search handlers do nothing while it is empty.
void TfrmRootSelectOrder::OpenFinder()
{
    const QDate today = common::GetServerTime(connection()).date();
    const std::optional<QString> mainSql = common::GetModuleSql(connection(), DataNo);
    if (!mainSql || mainSql->isEmpty())
        return;
    MainSql = *mainSql;
    // A finder of documents without lines has no line template, and shows no lines.
    detailArea->setVisible(!DetailDataNo.isEmpty());
    DetailSql = DetailDataNo.isEmpty() ? QString() : common::GetModuleSql(connection(), DetailDataNo).value_or(QString());
    // Both end days count, so 15 days back gives a span of 16 days.
    dbtBeginDate->setDateOrNull(today.addDays(-15));
    dbtEndDate->setDateOrNull(today);
    readDates();
    // The caller's condition has to contain CheckFlag=1 in this form, in upper or lower case, to
    // be recognised. The box is then fixed on audited, since the unaudited filter together with
    // that condition would find nothing.
    const bool audited = MainCondition.toUpper().contains(QLatin1String("CHECKFLAG=1"));
    suicmbStatus->setCurrentText(audited ? Audited : Unaudited);
    suicmbStatus->setEnabled(!audited);
    const QString filter = dateRange(documentsHook());
    // The lines follow once the documents and their layout are in place.
    dtsMain->setAfterScroll({});
    OpenDocuments(mainCondition() + filter);
    dtsMain->setAfterScroll([this](db::DataSet&) { OpenDetailLines(); });
    LoadGridLayout(dbgMain, DataNo);
    OpenDetailLines();
    if (!DetailDataNo.isEmpty())
        LoadGridLayout(dbgDetail, DetailDataNo);
}

// The condition is appended after " where ", so the template must end where a WHERE clause can
// follow. A search for unaudited documents ends in " where  1=1  And  IsNull(CheckFlag,0)=0  And
// ...". The set is closed before its connection and text change. The result is false only after a
// database error, which has then been shown.
bool TfrmRootSelectOrder::OpenDocuments(const QString& condition, const QString& separator)
{
    dtsMain->close();
    dtsMain->setConnection(&connection());
    dtsMain->setLockType(db::LockType::ReadOnly);
    dtsMain->setFetchOnDemand(true);
    dtsMain->setReadingOnly(true);   // a template only reads
    dtsMain->setCommandText(MainSql + separator + QStringLiteral(" where ") + condition);
    try {
        dtsMain->open();
    } catch (const db::Error&) {
        common::ShowError(SyntaxError);
        return false;
    }
    return true;
}

// isHidden reports a box that was hidden on purpose. isVisible would also be false while the form
// itself is not yet on screen, and the first list would lose its status filter. A null CheckFlag
// counts as unaudited.
QString TfrmRootSelectOrder::GetStatusCondition()
{
    if (suicmbStatus->isHidden())
        return QStringLiteral(" 1=1 ");
    const QString status = suicmbStatus->currentText();
    if (status == Unaudited)
        return QStringLiteral(" IsNull(CheckFlag,0)=0 ");
    if (status == Audited)
        return QStringLiteral(" IsNull(CheckFlag,0)=1 ");
    return QStringLiteral(" 1=1 ");
}

// With no current document the query still runs, with a condition that is never true, so the lines
// come back empty rather than keeping those of an earlier document. Otherwise the number is bound
// as a parameter, so a quote in it cannot end the SQL text.
void TfrmRootSelectOrder::OpenDetailLines()
{
    dtsDetail->close();
    if (!dtsMain->isOpen() || DetailSql.isEmpty())
        return;
    dtsDetail->setConnection(&connection());
    dtsDetail->setLockType(db::LockType::ReadOnly);
    dtsDetail->setReadingOnly(true);
    if (dtsMain->isEmpty()) {
        dtsDetail->setCommandText(DetailSql + QStringLiteral(" where 1=2 "));
    } else {
        dtsDetail->setCommandText(DetailSql + QStringLiteral(" where OrderNo=:OrderNo")
                                  + (DetailCondition.trimmed().isEmpty() ? QString() : QStringLiteral(" And ") + DetailCondition));
        dtsDetail->parameters().set(QStringLiteral("OrderNo"),
                                    dtsMain->fieldByName(QStringLiteral("OrderNo")).asString());
    }
    dtsDetail->open();
}

void TfrmRootSelectOrder::readDates()
{
    BeginDate = dbtBeginDate->isNull() ? QString() : dbtBeginDate->date().toString(DateFormat);
    EndDate = dbtEndDate->isNull() ? QString() : dbtEndDate->date().toString(DateFormat);
}

void TfrmRootSelectOrder::btQueryClick()
{
    readDates();
    // A cleared date box reads as an empty string. An advanced query clears both boxes, so the
    // next plain search asks for dates again.
    if (BeginDate.isEmpty() || EndDate.isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    if (MainSql.isEmpty())
        return;
    QString text = dateRange(documentsHook());
    const QString number = edtOrderNo->text().trimmed();
    if (!number.isEmpty()) {
        // The typed number is a bound value matched literally, wherever it
        // stands in the document number.
        text += QStringLiteral(" And OrderNo Like :OrderNoPart");
        dtsMain->parameters().set(QStringLiteral("OrderNoPart"), db::likeContains(edtOrderNo->text()));
    }
    OpenDocuments(mainCondition() + text);
}

void TfrmRootSelectOrder::btAdvancedClick()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    if (!filter || filter->where.trimmed().isEmpty() || MainSql.isEmpty())
        return;
    // The filter's rows may be joined by 或者: bracketed, they narrow the
    // caller's documents and never reach past them.
    const QString condition = mainCondition() + QStringLiteral(" And (") + filter->where + QStringLiteral(") And ")
                              + documentsHook();
    ConditionText = filter->explain;
    // The advanced query ignores the date range and the number, so their boxes are emptied to
    // match. The status filter still applies through documentsHook.
    dbtBeginDate->setNull();
    dbtEndDate->setNull();
    edtOrderNo->clear();
    dtsMain->setAfterScroll({});
    const bool opened = OpenDocuments(condition, QStringLiteral("\n"));
    dtsMain->setAfterScroll([this](db::DataSet&) { OpenDetailLines(); });
    if (opened && !dtsMain->isEmpty())
        dtsMain->first();
    // This also runs after a failed query: the document set is then closed, and OpenDetailLines
    // leaves the lines closed too.
    OpenDetailLines();
}

void TfrmRootSelectOrder::btSelectClick()
{
    // The number is read before Close, and an empty or closed list gives an empty string, which
    // the caller reads as nothing chosen.
    SelectedOrderNo = dtsMain->isOpen() && !dtsMain->isEmpty()
                          ? dtsMain->fieldByName(QStringLiteral("OrderNo")).asString()
                          : QString();
    Close();
}

void TfrmRootSelectOrder::btQuitClick()
{
    SelectedOrderNo.clear();
    Close();
}

void TfrmRootSelectOrder::btExportClick()
{
    const QString name = ui::chooseSaveFile(QStringLiteral("导出文件"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (name.isEmpty())
        return;
    // The document grid is exported whichever grid had the focus last.
    forms::ExportGridToXls(*dbgMain, forms::ExportFileName(name));
}

bool TfrmRootSelectOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == dbgMain)
            FocusedGrid = 1;
        else if (watched == dbgDetail)
            FocusedGrid = 2;
    }
    // The filter sees the key events of the whole application from construction to destruction, so
    // the visibility test keeps a finder that is not on screen from acting on Enter.
    if (BindsKeys && isEnter(event) && isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on a child inside a composite control, so descendants count as well as
        // the control itself.
        const auto within = [focus](QWidget* control) {
            return focus && (focus == control || control->isAncestorOf(focus));
        };
        if (within(dbtBeginDate) || within(dbtEndDate) || within(edtOrderNo)) {
            btQueryClick();
            // Returning true ends the handling of the key here, so the form's own Enter handling
            // does not act on it as well.
            return true;
        }
        if (within(dbgMain)) {
            btSelectClick();
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

} // namespace framework
