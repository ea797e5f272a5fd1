#include "trade/cash/CashPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/GeneratedDocuments.h"
#include "platform/db/Rows.h"

namespace cash {

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// One stored row of a table by its number, its columns by name; empty when
// there is none.
class StoredRow {
public:
    StoredRow(db::Connection& connection, const QString& table, const QString& orderNo)
    {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        if (auto r = db::query(connection, QStringLiteral("Select * From %1 Where OrderNo=:OrderNo").arg(table), &p);
            r && !r->rows.empty())
            result_ = std::move(*r);
    }
    bool exists() const { return !result_.rows.empty(); }
    db::Value value(const QString& column) const { return exists() ? result_.value(0, column) : db::Value(); }
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
    double number(const QString& column) const { return value(column).toDouble(); }
    int integer(const QString& column) const { return int(value(column).toInt()); }

private:
    db::Result result_;
};

// What the generated payment or receipt copies from the expense.
posting::Source sourceOf(const StoredRow& row, const PartnerSide& side, const QString& orderNo)
{
    posting::Source source;
    source.orderNo = orderNo;
    source.orderDate = row.value(QStringLiteral("OrderDate")).toDateTime();
    source.partnerNo = row.text(side.partnerColumn);
    source.departmentNo = row.text(QStringLiteral("DepartmentNo"));
    source.employeeNo = row.text(QStringLiteral("EmployeeNo"));
    source.operatorName = row.text(QStringLiteral("Operator"));
    source.amount = row.number(QStringLiteral("Amount"));
    source.rePayType = row.text(QStringLiteral("RePayType"));
    source.redFlag = row.integer(QStringLiteral("RedFlag")) == 1;
    source.redDate = row.value(QStringLiteral("RedDate")).toDateTime();
    source.redMan = row.text(QStringLiteral("RedMan"));
    return source;
}

// kind 0: the partner's due balance (NeedPay / NeedRecive), 1 its advance.
void movePartner(db::Connection& connection, const PartnerSide& side, const QString& partner, int kind, double amount)
{
    if (partner.isEmpty() || amount == 0)
        return;
    if (side.purchase)
        posting::updateSupplierBalance(connection, partner, kind, amount, true);
    else
        posting::updateClientBalance(connection, partner, kind, amount, true);
}

void moveAccount(db::Connection& connection, const QString& account, double amount)
{
    if (!account.isEmpty() && amount != 0)
        posting::updateAccountBalance(connection, account, true, amount);
}

// The memo of the payment or receipt a settled expense writes (the red
// copy's names the reversed expense).
QString settlementMemo(const PartnerSide& side, const QString& expenseNo, int typeSign, bool red)
{
    return s(red ? "由冲红" : "由") + side.expenseCaption + s("《") + expenseNo + s("》")
           + (typeSign > 0      ? s("对方垫付的<结款>方式生成")
              : side.purchase ? s("我方垫付的<结款>方式生成")
                              : s("我方付垫付<结款>方式生成"));
}

bool rowExists(db::Connection& connection, const QString& sql, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(connection, sql, &p);
    return r && !r->rows.empty();
}

} // namespace

const PartnerSide& purchaseSide()
{
    static const PartnerSide side{
        .purchase = true,
        .partnerColumn = QStringLiteral("SupplierNo"),
        .payTable = QStringLiteral("JHPay"),
        .payLines = QStringLiteral("JHPayDetail"),
        .expenseTable = QStringLiteral("JHExpense"),
        .expenseBillName = QStringLiteral("JHExpense"),
        .payLink = QStringLiteral("JHPayOrderNO"),
        .stockTable = QStringLiteral("CKJHCheck"),
        .stockCaption = s("采购入库单"),
        .expenseCaption = s("进货费用单"),
        .settledTables = {QStringLiteral("CKJHCheck"), QStringLiteral("JHExpense"), QStringLiteral("WWInStoreOrder")},
        .partnerSign = 1,
        .accountSign = -1,
    };
    return side;
}

const PartnerSide& salesSide()
{
    static const PartnerSide side{
        .purchase = false,
        .partnerColumn = QStringLiteral("ClientNo"),
        .payTable = QStringLiteral("XSReceive"),
        .payLines = QStringLiteral("XSReceiveDetail"),
        .expenseTable = QStringLiteral("XSExpense"),
        .expenseBillName = QStringLiteral("XSExpens"),
        .payLink = QStringLiteral("XSReceiveOrderNO"),
        .stockTable = QStringLiteral("CKXSCheck"),
        .stockCaption = s("销售出库单"),
        .expenseCaption = s("销售费用单"),
        .settledTables = {QStringLiteral("CKXSCheck"), QStringLiteral("XSExpense")},
        .partnerSign = -1,
        .accountSign = 1,
    };
    return side;
}

std::vector<SettlingLine> readSettlingLines(db::Connection& connection, const PartnerSide& side, const QString& orderNo)
{
    // A line stored without its TableType (an older generated one) is
    // settled in the table that holds its number.
    QString derived = QStringLiteral("Case");
    for (int i = 0; i < side.settledTables.size(); ++i)
        derived += QStringLiteral(" When Exists(Select 1 From %1 x Where x.OrderNo=d.PayOrderNo) Then %2")
                       .arg(side.settledTables[i])
                       .arg(i + 1);
    derived += QStringLiteral(" Else 0 End");
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    std::vector<SettlingLine> lines;
    db::forEachRow(connection,
                   QStringLiteral("Select d.PayOrderNo,IsNull(d.TableType,%1),IsNull(d.NowCollated,0),IsNull(d.Adjust,0) "
                                  "From %2 d Where d.OrderNo=:OrderNo And IsNull(d.PayOrderNo,'')<>'' Order By d.SerialNo")
                       .arg(derived, side.payLines),
                   [&](const db::Row& row) {
                       lines.push_back({row.toString(0), int(row.toInt(1)), row.toDouble(2), row.toDouble(3)});
                   },
                   &p);
    return lines;
}

bool payTypeHasLines(int payType)
{
    return payType == SettleDue || payType == AdvanceOffsetsDue;
}

// ---- payments and receipts ---------------------------------------------------------------

void PaymentPostings::post(db::Connection& connection, const QString& orderNo, bool increase)
{
    const StoredRow master(connection, side_.payTable, orderNo);
    const double sign = increase ? 1 : -1;
    const double a = sign * master.number(QStringLiteral("Amount"));
    const double t = sign * master.number(QStringLiteral("TAdjustAmount"));
    const QString partner = master.text(side_.partnerColumn);
    const QString account = master.text(QStringLiteral("RePayType"));
    const int payType = master.integer(QStringLiteral("PayType"));
    if (payTypeHasLines(payType)) {
        std::vector<posting::PayLine> lines;
        for (const SettlingLine& line : readSettlingLines(connection, side_, orderNo))
            lines.push_back({line.payOrderNo, line.tableType, line.nowCollated, line.adjust});
        if (side_.purchase)
            posting::applyPayLines(connection, lines, increase);
        else
            posting::applyReceiveLines(connection, lines, increase);
    }
    switch (payType) {
    case SettleDue:
        movePartner(connection, side_, partner, 0, -a);
        moveAccount(connection, account, side_.accountSign * (a - t));
        break;
    case Advance:
        movePartner(connection, side_, partner, 1, a);
        moveAccount(connection, account, side_.accountSign * a);
        break;
    case AdvanceOffsetsDue:
        movePartner(connection, side_, partner, 0, -a);
        movePartner(connection, side_, partner, 1, -a);
        break;
    case DueToAdvance:
        movePartner(connection, side_, partner, 0, a);
        movePartner(connection, side_, partner, 1, a);
        break;
    case Direct:
        movePartner(connection, side_, partner, 0, -a);
        moveAccount(connection, account, side_.accountSign * a);
        break;
    default:
        break;
    }
}

void PaymentPostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, true);
}

void PaymentPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, false);
}

void PaymentPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy holds the negated amounts and lines: its audit undoes the
    // reversed document's.
    post(connection, red.redNo, true);
}

bool PaymentPostings::isGeneratedByCollate(db::Connection& connection, const QString& orderNo) const
{
    return framework::IsGeneratedByCollate(connection, side_.payTable, side_.stockTable, orderNo,
                                           side_.payLink);
}

bool PaymentPostings::isGeneratedByOtherDocument(db::Connection& connection, const QString& orderNo) const
{
    const StoredRow master(connection, side_.payTable, orderNo);
    const int payType = master.integer(QStringLiteral("PayType"));
    if (payType == SettleDue) {
        for (const SettlingLine& line : readSettlingLines(connection, side_, orderNo)) {
            if (line.tableType < 1 || line.tableType > side_.settledTables.size())
                continue;
            if (rowExists(connection,
                          QStringLiteral("select OrderNo from %1  Where  isnull(CollateType,0)=1 and OrderNo=:OrderNo  ")
                              .arg(side_.settledTables[line.tableType - 1]),
                          line.payOrderNo))
                return true;
        }
        return false;
    }
    if (payType == Advance) {
        const QString bill = master.text(QStringLiteral("BillOrderNo"));
        if (bill.isEmpty())
            return false;
        // The advances and refunds the orders and the returns write.
        const QString sources = side_.purchase
            ? QStringLiteral("select OrderNo from (  Select OrderNo from JHOrder  union all  select OrderNo from WWOrder  "
                             "union all  select OrderNo from JHReOrder  )a where OrderNo=:OrderNo ")
            : QStringLiteral("Select OrderNo from (Select OrderNo,SettleTypeFlag from XSOrder union all "
                             "Select OrderNo,SettleTypeFlag from XSReOrder) a where isnull(SettleTypeFlag,0)>1 and OrderNo=:OrderNo ");
        return rowExists(connection, sources, bill);
    }
    return false;
}

QString PaymentPostings::auditRefusal(db::Connection& connection, const QString& orderNo) const
{
    if (side_.purchase && isGeneratedByCollate(connection, orderNo))
        return s("该单为采购入库单自动生成，不允许审核，请审核对应单据！");
    if (isGeneratedByOtherDocument(connection, orderNo))
        return side_.purchase ? s("该单由其他单自动生成，不允许审核，请审核对应的单据！")
                              : s("该单由其他单据自动生成，不能审核，请审核对应的单据！");
    return {};
}

QString PaymentPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (isGeneratedByCollate(connection, orderNo))
        return s("该单为") + side_.stockCaption + s("自动生成，不允许反审核，请反审核对应单据！");
    if (isGeneratedByOtherDocument(connection, orderNo))
        return side_.purchase ? s("该单由其他单自动生成，不允许反审核，请反审核对应单据！")
                              : s("该单由其他单据自动生成，不能反审核，请反审核对应的单据！");
    return {};
}

// ---- purchase and sales expenses ------------------------------------------------------------

int expenseTypeSign(const QString& expenseType)
{
    const QString type = expenseType.trimmed();
    if (type == s("对方垫付"))
        return 1;
    if (type == s("我方垫付"))
        return -1;
    return 0;
}

QString ExpensePostings::writeSettlement(db::Connection& connection, const QString& expenseNo, const QString& memo)
{
    const StoredRow expense(connection, side_.expenseTable, expenseNo);
    const int typeSign = expenseTypeSign(expense.text(QStringLiteral("ExpenseType")));
    const int sign = typeSign * side_.partnerSign;
    const QString payNo = posting::takeGeneratedNumber(connection, side_.payTable);
    const posting::Source source = sourceOf(expense, side_, expenseNo);
    if (side_.purchase) {
        posting::insertJHPay(connection, source, payNo, memo, SettleDue, sign > 0);
        posting::insertJHPayDetail(connection, source, payNo, expenseNo, memo, sign > 0, posting::Expense);
    } else {
        posting::insertXSReceive(connection, source, payNo, memo, SettleDue, sign > 0);
        posting::insertXSReceiveDetail(connection, source, payNo, expenseNo, memo, sign > 0, posting::Expense);
    }
    // Settled by the generated line: its amount, with the line's sign.
    posting::setPaidAmount(connection, side_.expenseTable, expenseNo, source.amount, sign > 0);
    // Money goes out for what the partner paid for us, comes in for what we paid for them.
    moveAccount(connection, source.rePayType, -typeSign * source.amount);
    return payNo;
}

void ExpensePostings::audit(db::Connection& connection, const QString& orderNo)
{
    const StoredRow expense(connection, side_.expenseTable, orderNo);
    const int typeSign = expenseTypeSign(expense.text(QStringLiteral("ExpenseType")));
    const double amount = expense.number(QStringLiteral("Amount"));
    if (expense.integer(QStringLiteral("CollateType")) == 0) {
        movePartner(connection, side_, expense.text(side_.partnerColumn), 0, typeSign * side_.partnerSign * amount);
        return;
    }
    QString payNo;
    if (typeSign != 0)
        payNo = writeSettlement(connection, orderNo, settlementMemo(side_, orderNo, typeSign, false));
    framework::SetDocumentField(connection, side_.expenseTable, orderNo, side_.payLink, payNo);
}

QString ExpensePostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const StoredRow expense(connection, side_.expenseTable, orderNo);
    if (expense.integer(QStringLiteral("CollateType")) == 0
        && (expense.number(QStringLiteral("PayAmount")) != 0 || expense.number(QStringLiteral("AdjustAmount")) != 0))
        return s("该单已结款，不能反审核。");
    // Its generated payment, reversed on its own, has a red copy that
    // deleting the payment would leave behind, its postings counted twice.
    const QString generated = expense.text(side_.payLink);
    if (expense.integer(QStringLiteral("CollateType")) != 0 && !generated.isEmpty()
        && framework::IsDocumentFlagSet(connection, side_.payTable, framework::status::HasRed, generated))
        return s("该单已结款，不能反审核。");
    return {};
}

void ExpensePostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const StoredRow expense(connection, side_.expenseTable, orderNo);
    const int typeSign = expenseTypeSign(expense.text(QStringLiteral("ExpenseType")));
    const double amount = expense.number(QStringLiteral("Amount"));
    if (expense.integer(QStringLiteral("CollateType")) == 0) {
        movePartner(connection, side_, expense.text(side_.partnerColumn), 0, -typeSign * side_.partnerSign * amount);
        return;
    }
    if (typeSign != 0) {
        // The generated payment goes although it is audited.
        posting::deleteGeneratedDocument(connection, side_.payTable, side_.payLines, expense.text(side_.payLink));
        posting::setPaidAmount(connection, side_.expenseTable, orderNo, 0, true);
        moveAccount(connection, expense.text(QStringLiteral("RePayType")), typeSign * amount);
    }
    framework::SetDocumentField(connection, side_.expenseTable, orderNo, side_.payLink, QString());
}

void ExpensePostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const StoredRow copy(connection, side_.expenseTable, red.redNo);
    const int typeSign = expenseTypeSign(copy.text(QStringLiteral("ExpenseType")));
    const int sign = typeSign * side_.partnerSign;
    const double amount = copy.number(QStringLiteral("Amount"));   // negated
    const QString partner = copy.text(side_.partnerColumn);
    if (copy.integer(QStringLiteral("CollateType")) == 0) {
        movePartner(connection, side_, partner, 0, sign * amount);
        return;
    }
    if (typeSign != 0) {
        if (framework::IsFlagSetByBillOrderNo(connection, side_.payTable, framework::status::HasRed, red.orderNo)) {
            // Its payment was reversed on its own: the expense stands as one
            // that moved the partner's balance.
            movePartner(connection, side_, partner, 0, sign * amount);
        } else {
            writeSettlement(connection, red.redNo, settlementMemo(side_, red.orderNo, typeSign, true));
        }
    }
    const QString generated = framework::GetDocumentField(connection, side_.expenseTable, side_.payLink, red.orderNo);
    if (!generated.trimmed().isEmpty())
        framework::MarkHasRed(connection, side_.payTable, generated.trimmed());
}

// ---- other expense, other income, bank --------------------------------------------------

void AccountPostings::post(db::Connection& connection, const QString& orderNo, bool increase)
{
    const double sign = increase ? 1 : -1;
    if (kind_ != Bank) {
        const StoredRow master(connection, master_, orderNo);
        moveAccount(connection, master.text(QStringLiteral("RePayType")),
                    (kind_ == Income ? 1 : -1) * sign * master.number(QStringLiteral("Amount")));
        return;
    }
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    struct Move {
        QString out, in;
        double amount;
    };
    std::vector<Move> moves;
    db::forEachRow(connection,
                   QStringLiteral("Select OutRePayType,InRePayType,IsNull(Amount,0) From %1 Where OrderNo=:OrderNo And "
                                  "IsNull(OutRePayType,'')<>'' And IsNull(InRePayType,'')<>'' Order By SerialNo")
                       .arg(lines_),
                   [&](const db::Row& row) { moves.push_back({row.toString(0), row.toString(1), row.toDouble(2)}); }, &p);
    for (const Move& m : moves) {
        moveAccount(connection, m.out, -sign * m.amount);
        moveAccount(connection, m.in, sign * m.amount);
    }
}

} // namespace cash
