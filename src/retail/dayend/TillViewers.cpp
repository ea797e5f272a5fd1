/*
 * Builds the till windows from two sources. The sale viewer and its picker get their behaviour
 * from framework base classes, fed with a setup record each, and their constructors only hide or
 * add controls. The shift log is laid out by hand and runs its own SQL: a fixed base query when
 * the form shows, then the same query plus the panel's condition on each press of the query
 * button. The viewer and the picker are tied by a finder name, which has to be registered under
 * the same spelling.
 */
#include "retail/dayend/TillViewers.h"

#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridColumn.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dayend {

namespace {

// The finder named here must equal tillSaleFinder.name, the key registerTillViewers registers the
// picker under.
framework::DocumentSetup tillSaleSetup()
{
    framework::DocumentSetup s{.formName = QStringLiteral("frmQTSaleOrder"),
                               .caption = QStringLiteral("前台零售单"),
                               .billTitle = QStringLiteral("前台零售单"),
                               .dataNo = QStringLiteral("SQLQTSaleOrder"),
                               .detailDataNo = QStringLiteral("SQLQTSaleOrderDetail"),
                               .mainTable = QStringLiteral("QTSaleORder"),
                               .detailTable = QStringLiteral("QTSaleORderDetail"),
                               .billName = QStringLiteral("XSOrder"),
                               .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
                               .finder = QStringLiteral("frmSelectQTSaleORder")};
    s.addHeaderInput(QStringLiteral("零售店"), QStringLiteral("ShopName"))
        .addHeaderInput(QStringLiteral("仓  库"), QStringLiteral("StoreName"))
        .addHeaderInput(QStringLiteral("收银员"), QStringLiteral("CashierName"))
        .addHeaderInput(QStringLiteral("导购员"), QStringLiteral("EmployeeName"))
        .addHeaderInput(QStringLiteral("总金额"), QStringLiteral("Amount"))
        .addHeaderInput(QStringLiteral("应收金额"), QStringLiteral("RealAmount"))
        .addHeaderInput(QStringLiteral("抹零金额"), QStringLiteral("AdjustAmount"))
        .addHeaderInput(QStringLiteral("卡  号"), QStringLiteral("CardCode"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    return s;
}

// Used twice: the picker's constructor hands it to its base, and registerTillViewers takes the
// registry key from its name.
const framework::FinderSetup tillSaleFinder{.name = "frmSelectQTSaleORder",
                                            .caption = "选择前台零售单",
                                            .dataNo = "SQLSelectQTSaleOrder",
                                            .detailDataNo = "SQLSelectQTSaleOrderDetail"};

} // namespace

TfrmQTSaleOrder::TfrmQTSaleOrder(QWidget* parent) : TfrmRootOrder(tillSaleSetup(), parent)
{
    // A till sale is the till's: it is only looked at here.
    for (QAction* action : {bAdd, bEdit, bDeleteLine, bDeleteOrder, bCancel, bSave, bCheck, bUnCheck, bRed, bCopy}) {
        // A QPushButton does not follow a QAction's visibility by itself, so the button is hidden
        // as well. An action may have no button, hence the null test.
        action->setVisible(false);
        if (QPushButton* button = toolButton(action))
            button->hide();
    }
    pnlBottom->hide();
    suiDBTotalFlag = new ui::DBCheckBox(QStringLiteral("是否日结"), pnlMain);
    suiDBTotalFlag->setObjectName(QStringLiteral("suiDBTotalFlag"));
    // Bound to the main record, so the box follows the sale on show; disabled, it can't be used to
    // change the flag.
    suiDBTotalFlag->setDataField(dtsMain, QStringLiteral("TotalFlag"));
    suiDBTotalFlag->setEnabled(false);
    // rowCount() is the index one past the last grid row, so the box gets a new row and covers no
    // header input.
    if (auto* grid = qobject_cast<QGridLayout*>(pnlMain->layout()))
        grid->addWidget(suiDBTotalFlag, grid->rowCount(), 1);
    else if (pnlMain->layout())
        pnlMain->layout()->addWidget(suiDBTotalFlag);
}

TfrmSelectQTSaleORder::TfrmSelectQTSaleORder(QWidget* owner) : TfrmRootSelectOrder(tillSaleFinder, owner)
{
    // Hidden rather than deleted, so the base's pointers to them stay valid.
    lblStatus->hide();
    suicmbStatus->hide();
}

TfrmQTOnOverLog::TfrmQTOnOverLog(QWidget* parent) : TfrmRootMDI(QStringLiteral("frmQTOnOverLog"), parent)
{
    setWindowTitle(QStringLiteral("前台收银员交接班日志"));
    // Dates start null, which dateRange reads as no limit; a query on an untouched panel therefore
    // lists every shift.
    auto date = [this](const char* name) {
        auto* d = new ui::DateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setDateOrNull(QDate());
        return d;
    };
    dtOnBeginDate = date("dtOnBeginDate");
    dtOnEndDate = date("dtOnEndDate");
    dtOverBeginDate = date("dtOverBeginDate");
    dtOverEndDate = date("dtOverEndDate");
    edtShopName = new QLineEdit(this);
    edtShopName->setObjectName(QStringLiteral("edtShopName"));
    edtCashierName = new QLineEdit(this);
    edtCashierName->setObjectName(QStringLiteral("edtCashierName"));
    suiButton1 = new QPushButton(QStringLiteral("查 询"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));

    auto* panel = new QGridLayout;
    panel->addWidget(new QLabel(QStringLiteral("当班日期"), this), 0, 0);
    panel->addWidget(dtOnBeginDate, 0, 1);
    panel->addWidget(new QLabel(QStringLiteral("至"), this), 0, 2);
    panel->addWidget(dtOnEndDate, 0, 3);
    panel->addWidget(new QLabel(QStringLiteral("零售店"), this), 0, 4);
    panel->addWidget(edtShopName, 0, 5);
    panel->addWidget(new QLabel(QStringLiteral("交班日期"), this), 1, 0);
    panel->addWidget(dtOverBeginDate, 1, 1);
    panel->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    panel->addWidget(dtOverEndDate, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("收银员"), this), 1, 4);
    panel->addWidget(edtCashierName, 1, 5);
    panel->addWidget(suiButton1, 0, 6, 2, 1);
    // Column 7 holds nothing and takes the spare width, so the inputs don't stretch with the
    // window.
    panel->setColumnStretch(7, 1);

    // Created without a connection; FormShow must supply one before the first open.
    dtsLog = new db::DataSet(nullptr, this);
    dtsLog->setObjectName(QStringLiteral("dtsLog"));
    gdSystemLog = new ui::DataGrid(this);
    gdSystemLog->setObjectName(QStringLiteral("gdSystemLog"));
    gdSystemLog->setReadOnly(true);
    gdSystemLog->setSortOnTitleClick(true);
    auto column = [](const char* field, const char* title, int width) {
        ui::GridColumn c = ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title), width, true);
        c.titleButton = true;
        return c;
    };
    gdSystemLog->setColumns({column("OrderNo", "编号", 110), column("ShopName", "零售店", 100),
                             column("CashierCode", "收银员代码", 80), column("CashierName", "收银员名称", 90),
                             column("OnTime", "当班时间", 130), column("OnBoxAmount", "当班钱箱金额", 90),
                             column("SaleAmount", "销售金额", 90), column("GetAmount", "钱箱提款金额", 90),
                             column("OverTime", "交班时间", 130), column("OverAmount", "交班时钱箱金额", 100)});
    gdSystemLog->setFrozenColumns(2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(gdSystemLog, 1);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmQTOnOverLog::suiButton1Click);
    resize(900, 500);
}

namespace {

// Left joins keep a shift whose shop or cashier has no master row, with the names Null. Condition
// relies on the aliases b and c, and on the text ending where a Where clause can follow.
const QString shiftLogSql = QStringLiteral(
    "Select a.*,b.ShopName,c.CashierCode, c.CashierName from QTOnOverORder a   Left Join QTShop      b On a.ShopNo=b.ShopNo"
    "   Left Join QTCashier   c On a.CashierNo=c.CashierNo");

// Limits a column to whole days, both ends included, or returns nothing unless both dates are set.
// DateDiff counts from the column to the bound: for 2024-03-04 18:00 within 03-01 to 03-31 it
// gives -3 and 27, so the row passes. A shift late on 03-31 gives 0 and still passes. A Null
// column fails both tests.
QString dateRange(const QString& column, const ui::DateEdit* begin, const ui::DateEdit* end)
{
    const QDate first = begin->dateOrNull();
    const QDate last = end->dateOrNull();
    if (!first.isValid() || !last.isValid())
        return {};
    return QStringLiteral(" And DateDiff(Day,%1,'%2')<=0 And DateDiff(Day,%1,'%3')>=0")
        .arg(column, first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

// Where 1=1 lets every later part start with And, whichever of them are present. OnTime and
// OverTime carry no alias, so their names must stay unique among the joined tables.
QString TfrmQTOnOverLog::Condition() const
{
    QString condition = QStringLiteral(" Where 1=1 ");
    condition += dateRange(QStringLiteral("OnTime"), dtOnBeginDate, dtOnEndDate);
    condition += dateRange(QStringLiteral("OverTime"), dtOverBeginDate, dtOverEndDate);
    // The percent signs are added before quoting so that they land inside the SQL literal. Once a
    // name is given, shifts with no matching shop row drop out, since Like is not true for Null.
    if (!edtShopName->text().isEmpty())
        condition += QStringLiteral(" And b.ShopName Like ") + db::quoted(QLatin1Char('%') + edtShopName->text() + QLatin1Char('%'));
    if (!edtCashierName->text().isEmpty())
        condition += QStringLiteral(" And c.CashierName Like ")
                     + db::quoted(QLatin1Char('%') + edtCashierName->text() + QLatin1Char('%'));
    return condition;
}

void TfrmQTOnOverLog::FormShow()
{
    TfrmRootMDI::FormShow();
    dtsLog->setConnection(&connection());
    dtsLog->setLockType(db::LockType::ReadOnly);
    // The base query alone: the panel is not read until the query button is pressed.
    dtsLog->setCommandText(shiftLogSql);
    dtsLog->open();
    gdSystemLog->setDataSet(dtsLog);
}

void TfrmQTOnOverLog::suiButton1Click()
{
    // The text is rebuilt from the base query each time, so conditions of earlier searches don't
    // pile up. The data set is closed before its command changes and reopened after.
    dtsLog->close();
    dtsLog->setCommandText(shiftLogSql + Condition());
    dtsLog->open();
    gdSystemLog->setDataSet(dtsLog);
}

// The two windows are registered as forms, the picker as a finder through a factory. The factory
// returns a unique_ptr, so whoever asks for the picker owns it, although it also has the given
// widget as its owner.
void registerTillViewers()
{
    forms::registerForm<TfrmQTSaleOrder>();
    forms::registerForm<TfrmQTOnOverLog>();
    framework::registerFinder(QString::fromLatin1(tillSaleFinder.name),
                              [](QWidget* owner) { return std::make_unique<TfrmSelectQTSaleORder>(owner); });
}

} // namespace dayend
