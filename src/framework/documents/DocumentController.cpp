#include "framework/documents/DocumentController.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/InsertStatements.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "platform/db/DataSet.h"
#include "platform/db/Decimals.h"
#include "platform/db/Rows.h"
#include "platform/ui/Dialogs.h"

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>

namespace framework {

namespace {

const QString OrderNoField = QStringLiteral("OrderNo");
// The audit's refusal of a document another program changed since it was read.
const QString ChangedByOtherText = QStringLiteral("该单据已被其他用户修改，请刷新后再操作。");

bool editing(const db::DataSet& set)
{
    return set.state() == db::DataSetState::Edit || set.state() == db::DataSetState::Insert;
}

void postPending(db::DataSet& set)
{
    if (set.isOpen() && editing(set))
        set.post();
}

bool hasField(db::DataSet& set, const QString& name)
{
    return set.fieldIndex(name) >= 0;
}

// Suspends a data set's bound controls for a scope.
class ControlsSuspended {
public:
    explicit ControlsSuspended(db::DataSet& set) : set_(set) { set_.disableControls(); }
    ~ControlsSuspended() { set_.enableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;
private:
    db::DataSet& set_;
};

QString messageOf(const std::exception& error)
{
    if (const auto* provider = dynamic_cast<const db::Error*>(&error))
        return provider->message();
    if (const auto* refusal = dynamic_cast<const DocumentRefusal*>(&error))
        return refusal->text();
    return QString::fromStdString(error.what());
}

// The decimal places a column stores, -1 where it is no decimal column.
int storedScale(const db::ColumnInfo& column)
{
    const QString type = column.declaredType.toLower();
    if (type == QLatin1String("numeric") || type == QLatin1String("decimal"))
        return column.scale;
    if (type == QLatin1String("money") || type == QLatin1String("smallmoney"))
        return 4;
    return -1;
}

// A number as a decimal column of `scale` places stores it, in units of its
// last place: rounded half away from zero on the decimal value the double
// stands for, as the server's round() that stores it rounds (2.675, held as
// 2.67499..., is stored as 2.68). A number too large for that reads whole.
QString scaledText(double value, int scale)
{
    double scaled = 0;
    if (scale < 0 || scale > 12 || !db::scaledDecimal(value, scale, &scaled))
        return QString::number(value, 'f', std::max(scale, 0));
    return QString::number(static_cast<qint64>(std::round(scaled)));
}

// A value's text as Value::toString gives it, a whole number held as a
// double written as the integer it is without formatting it as a double.
QString valueText(const db::Value& v)
{
    if (v.type() == db::Value::Type::Real) {
        const double d = v.toDouble();
        if (std::abs(d) < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

// A value's text in a row's text; null differs from empty. A number of a
// decimal column reads as the column stores it, so a figure the window
// holds with more places than that reads as the stored one.
QString cellText(const db::Value& v, int scale)
{
    if (v.isNull())
        return QStringLiteral("\x1e");
    if (scale >= 0 && (v.type() == db::Value::Type::Real || v.type() == db::Value::Type::Integer))
        return scaledText(v.toDouble(), scale);
    return valueText(v);
}

// Whether two values read alike in a row's text: the same value of the same
// type does without making its text.
bool sameCell(const db::Value& a, int scaleA, const db::Value& b, int scaleB)
{
    if (a.type() == b.type() && scaleA == scaleB) {
        switch (a.type()) {
        case db::Value::Type::Null:
            return true;
        case db::Value::Type::Integer:
            if (a.toInt() == b.toInt())
                return true;
            break;
        case db::Value::Type::Real: {
            const double x = a.toDouble(), y = b.toDouble();
            if (std::memcmp(&x, &y, sizeof x) == 0)
                return true;
            break;
        }
        case db::Value::Type::Text:
            if (a.toString() == b.toString())
                return true;
            break;
        default:
            break;
        }
    }
    return cellText(a, scaleA) == cellText(b, scaleB);
}

// A row's values as one text (a column the row lacks reads null).
QString rowText(const std::function<db::Value(int)>& value, const std::vector<int>& columns,
                const std::vector<int>& scales)
{
    QString text;
    text.reserve(qsizetype(columns.size()) * 8);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int column = columns[i];
        text += cellText(column < 0 ? db::Value() : value(column), i < scales.size() ? scales[i] : -1);
        text += QChar(0x1f);
    }
    return text;
}

// The stored rows of one of the document's tables, sorted, and their columns.
QStringList storedRows(db::Connection& connection, const QString& table, const QString& keyField,
                       const QString& orderNo, QStringList& columns, bool withRows = true)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    QStringList rows;
    columns.clear();
    std::vector<int> all;
    std::vector<int> scales;
    // Each row's text is made as the row is read, without keeping its values.
    db::RowReader reader(
        [&](const db::Row& row) { rows << rowText([&](int c) { return row.value(c); }, all, scales); },
        [&](const std::vector<db::ColumnInfo>& result) {
            for (const db::ColumnInfo& c : result) {
                all.push_back(int(columns.size()));
                scales.push_back(storedScale(c));
                columns << c.name;
            }
        });
    connection.execute(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + keyField
                           + QStringLiteral("=:OrderNo") + (withRows ? QString() : QStringLiteral(" And 1=2")),
                       &params, &reader);
    rows.sort();
    return rows;
}

// The shown rows of a data set in the table's columns (a column the set
// lacks reads null), sorted; with a line key, lines without it are blank
// and left out.
QStringList shownRows(db::DataSet& set, const QStringList& columns, const QString& lineKey = {})
{
    QStringList rows;
    if (!set.isOpen())
        return rows;
    std::vector<int> indexes;
    std::vector<int> scales;
    for (const QString& name : columns) {
        indexes.push_back(set.fieldIndex(name));
        scales.push_back(indexes.back() < 0 ? -1 : storedScale(set.columnInfo(indexes.back())));
    }
    const int key = lineKey.isEmpty() ? -1 : set.fieldIndex(lineKey);
    for (int row = 0; row < set.rowCount(); ++row)
        if (key < 0 || !set.value(row, key).toString().isEmpty())
            rows << rowText([&](int c) { return set.value(row, c); }, indexes, scales);
    rows.sort();
    return rows;
}

// Whether the stored rows of one of the document's tables are the rows a
// data set shows (as shownRows takes them) in the order it shows them, each
// value reading as in its row's text. Rows alike in another order read
// false: the sorted texts tell those.
bool storedInShownOrder(db::Connection& connection, const QString& table, const QString& keyField,
                        const QString& orderNo, db::DataSet& set, const QString& lineKey = {})
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    const int rowCount = set.isOpen() ? set.rowCount() : 0;
    const int key = lineKey.isEmpty() || !set.isOpen() ? -1 : set.fieldIndex(lineKey);
    std::vector<int> indexes, storedScales, shownScales;
    int row = 0;   // the next shown row to match
    const auto skipBlank = [&] {
        while (key >= 0 && row < rowCount && set.value(row, key).toString().isEmpty())
            ++row;
    };
    bool same = true;
    db::RowReader reader(
        [&](const db::Row& stored) {
            skipBlank();
            if (!same || row >= rowCount) {
                same = false;
                return;
            }
            for (std::size_t i = 0; i < indexes.size() && same; ++i)
                same = sameCell(stored.value(int(i)), storedScales[i],
                                indexes[i] < 0 ? db::Value() : set.value(row, indexes[i]), shownScales[i]);
            ++row;
        },
        [&](const std::vector<db::ColumnInfo>& columns) {
            for (const db::ColumnInfo& c : columns) {
                storedScales.push_back(storedScale(c));
                indexes.push_back(rowCount > 0 ? set.fieldIndex(c.name) : -1);
                shownScales.push_back(indexes.back() < 0 ? -1 : storedScale(set.columnInfo(indexes.back())));
            }
        });
    connection.execute(QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + keyField
                           + QStringLiteral("=:OrderNo"),
                       &params, &reader);
    skipBlank();
    return same && row == rowCount;
}

void negate(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid() && !f.isNull())
            f.setAsFloat(-f.asFloat());
}

void zero(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid())
            f.setAsInteger(0);
}

void clearFields(db::DataSet& set, const QStringList& fields)
{
    for (const QString& name : fields)
        if (db::Field f = set.findField(name); f.isValid())
            f.clear();
}

// Appends to target one row per row of source, with the values of the
// fields both have.
void copyRows(db::DataSet& source, db::DataSet& target)
{
    std::vector<std::pair<int, int>> columns;
    for (int i = 0; i < source.fieldCount(); ++i)
        if (const int t = target.fieldIndex(source.field(i).name()); t >= 0)
            columns.emplace_back(i, t);
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (const auto& [s, t] : columns)
            target.field(t).setValue(source.field(s).value());
        target.post();
    }
}

} // namespace

DocumentController::DocumentController(DocumentSetup setup, DocumentHooks& hooks, QObject* parent)
    : QObject(parent), dtsMain(new db::DataSet(nullptr, this)), dtsDetail(new db::DataSet(nullptr, this)),
      setup_(std::move(setup)), hooks_(hooks)
{
    if (setup_.billName.isEmpty())
        setup_.billName = setup_.mainTable;
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsDetail->setObjectName(QStringLiteral("dtsDetail"));
    for (db::DataSet* set : {dtsMain, dtsDetail})
        set->setLockType(db::LockType::BatchOptimistic);
    dtsMain->setAfterOpen([this](db::DataSet&) { afterMasterOpen(); });
    dtsMain->setAfterInsert([this](db::DataSet&) { hooks_.dtsMainAfterInsert(); });
    dtsDetail->setAfterOpen([this](db::DataSet&) { hooks_.dtsDetailAfterOpen(); });
    dtsDetail->setAfterInsert([this](db::DataSet&) { hooks_.dtsDetailAfterInsert(); });
    details_.push_back(dtsDetail);
    for (std::size_t i = 0; i < setup_.moreDetails.size() && i < 3; ++i) {
        auto* set = new db::DataSet(nullptr, this);
        const int number = int(i) + 2;
        set->setObjectName(QStringLiteral("dtsDetail%1").arg(number));
        set->setLockType(db::LockType::BatchOptimistic);
        set->setAfterOpen([this, number](db::DataSet& lines) { hooks_.detailAfterOpen(number, lines); });
        set->setAfterInsert([this, number](db::DataSet& lines) { hooks_.detailAfterInsert(number, lines); });
        details_.push_back(set);
        moreSql_.push_back({});
    }
    tags_.fill(1);
    enabled_.fill(true);
}

DocumentController::~DocumentController() = default;

QString DocumentController::detailDataNo(int index) const
{
    return index == 0 ? setup_.detailDataNo : setup_.moreDetails[std::size_t(index - 1)].dataNo;
}

QString DocumentController::detailTable(int index) const
{
    return index == 0 ? setup_.detailTable : setup_.moreDetails[std::size_t(index - 1)].table;
}

QStringList DocumentController::detailSumFields(int index) const
{
    return index == 0 ? setup_.sumFields : setup_.moreDetails[std::size_t(index - 1)].sumFields;
}

QString DocumentController::detailLineKeyField(int index) const
{
    const QString own = index == 0 ? QString() : setup_.moreDetails[std::size_t(index - 1)].lineKeyField;
    return own.isEmpty() ? setup_.lineKeyField : own;
}

void DocumentController::setEnabled(DocumentAction action, bool on)
{
    enabled_[index(action)] = on;
}

void DocumentController::hideStamps()
{
    stamps_ = {};
    emit stampsChanged();
}

void DocumentController::showCheckStamp(bool visible)
{
    stamps_.check = visible;
    emit stampsChanged();
}

bool DocumentController::hasMasterRow() const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty();
}

QString DocumentController::masterOrderNo() const
{
    if (!hasMasterRow() || dtsMain->fieldIndex(OrderNoField) < 0)
        return {};
    return dtsMain->findField(OrderNoField).asString();
}

// ---- Opening ------------------------------------------------------------------------------

void DocumentController::openDocument()
{
    hooks_.SetEditMode(BrowseMode);
    const std::optional<QString> mainSql = common::GetModuleSql(connection(), setup_.dataNo);
    if (!mainSql || mainSql->isEmpty())
        return;
    MainSql = *mainSql;
    MainKeyField = common::GetModuleKeyField(connection(), setup_.dataNo);
    if (MainKeyField.isEmpty())
        return;
    if (!setup_.detailDataNo.isEmpty()) {
        const std::optional<QString> detailSql = common::GetModuleSql(connection(), setup_.detailDataNo);
        if (!detailSql || detailSql->isEmpty())
            return;
        DetailSql = *detailSql;
        DetailKeyField = common::GetModuleKeyField(connection(), setup_.detailDataNo);
        if (DetailKeyField.isEmpty())
            return;
        dtsDetail->setConnection(&connection());
    }
    // Details 2 to n: a missing template leaves that detail out; they are
    // attached only when detail 1 is.
    for (int i = 1; i < detailCount(); ++i) {
        moreSql_[std::size_t(i - 1)] = {};
        if (detailDataNo(i).isEmpty())
            continue;
        const std::optional<QString> sql = common::GetModuleSql(connection(), detailDataNo(i));
        moreSql_[std::size_t(i - 1)] = {sql.value_or(QString()), common::GetModuleKeyField(connection(), detailDataNo(i))};
        if (detailInUse(0))
            detail(i).setConnection(&connection());
    }
    try {
        if (CurrentOrderNo.isEmpty())
            openMaster(MainSql + QStringLiteral(" where 1=2"), {});
        else
            openMaster(MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo") + masterScope(), CurrentOrderNo);
    } catch (const std::exception&) {
        common::ShowError(QStringLiteral("该模块SQL语句有语法错误"));
    }
}

void DocumentController::openMaster(const QString& sql, const QString& orderNo)
{
    if (dtsMain->isOpen())
        dtsMain->close();
    dtsMain->setConnection(&connection());
    dtsMain->parameters() = db::Parameters();
    dtsMain->setCommandText(sql);
    if (sql.contains(QStringLiteral(":OrderNo")))
        dtsMain->parameters().set(QStringLiteral("OrderNo"), orderNo);
    if (sql.contains(QStringLiteral(":ScopeValue")))
        dtsMain->parameters().set(QStringLiteral("ScopeValue"), scopeValue);
    dtsMain->open();
}

void DocumentController::reloadDocument()
{
    if (MainSql.isEmpty() || MainKeyField.isEmpty() || shownAsStored_)
        return;
    reopenMaster(MainSql + QStringLiteral(" where ") + MainKeyField + QStringLiteral("=:OrderNo") + masterScope(), CurrentOrderNo);
}

void DocumentController::reopenMaster(const QString& sql, const QString& orderNo)
{
    try {
        openMaster(sql, orderNo);
    } catch (...) {
        if (dtsMain->isOpen())
            throw;
        // The lines never stay without their header: a save or an audit of
        // them would store lines under no document.
        for (db::DataSet* set : details_)
            if (set->isOpen())
                set->close();
        emit actionsChanged();
        if (!documentLost_)
            // After the failure has been handled (the program reconnects).
            QTimer::singleShot(0, this, [this] {
                if (documentLost_)
                    readLostDocument();
            });
        documentLost_ = true;
        throw;
    }
}

void DocumentController::readLostDocument()
{
    cancelDocument();   // browse mode, and the document by CurrentOrderNo
    documentLost_ = false;
}

bool DocumentController::readAgainIfLost()
{
    if (!documentLost_)
        return false;
    readLostDocument();
    common::ShowInfo(QStringLiteral("与服务器的连接曾中断，单据已重新读取，请核对后再操作！"));
    return true;
}

QString DocumentController::masterScope() const
{
    return setup_.scopeField.isEmpty() ? QString() : QStringLiteral(" And ") + setup_.scopeField + QStringLiteral("=:ScopeValue");
}

void DocumentController::openDetail(int index)
{
    db::DataSet& lines = detail(index);
    try {
        ControlsSuspended suspended(lines);
        if (lines.isOpen())
            lines.close();
        lines.parameters() = db::Parameters();
        if (hasMasterRow()) {
            const bool scoped = index == 0 && !setup_.detailScopeField.isEmpty();
            lines.setCommandText(detailSql(index) + QStringLiteral(" where ") + detailKeyField(index) + QStringLiteral("=:OrderNo")
                                 + (scoped ? QStringLiteral(" And ") + setup_.detailScopeField + QStringLiteral("=:ScopeValue")
                                           : QString()));
            lines.parameters().set(QStringLiteral("OrderNo"), dtsMain->fieldByName(MainKeyField).value());
            if (scoped)
                lines.parameters().set(QStringLiteral("ScopeValue"), scopeValue);
        } else {
            lines.setCommandText(detailSql(index) + QStringLiteral(" where 1=2"));
        }
        lines.open();
    } catch (const std::exception&) {
        common::ShowError(QStringLiteral("该模块SQL语句有语法错误"));
    }
    if (index == 0)
        emit linesReopened();
    emit detailReopened(index);
}

void DocumentController::afterMasterOpen()
{
    // Each detail in its turn; one that fails to open leaves the others.
    const bool keepsLines = keepsLines_ && hasMasterRow();
    for (int i = 0; i < detailCount() && !keepsLines; ++i)
        if (detailInUse(i) && (i == 0 || detail(i).connection()))
            openDetail(i);
    applyStoredState();
    hooks_.dtsMainAfterOpen();
}

void DocumentController::applyStoredState()
{
    const auto flag = [this](const QString& name) {
        const db::Field f = dtsMain->findField(name);
        return f.isValid() && hasMasterRow() && f.asInteger() == 1;
    };
    const bool audited = flag(setup_.stateFlagField);
    const bool red = flag(status::RedFlag);
    const bool hasRed = flag(status::HasRed);
    const auto byTag = [this](DocumentAction a, bool on) { setEnabled(a, on && tag(a) == 1); };
    byTag(DocumentAction::Edit, !audited);
    byTag(DocumentAction::DeleteOrder, !audited);
    byTag(DocumentAction::Check, !audited);
    // A document whose table keeps no reversal mark is never reversed,
    // unless the window puts an action of its own there.
    const bool reversible = setup_.redOffered || dtsMain->findField(status::HasRed).isValid();
    byTag(DocumentAction::Red, reversible && audited && !red && !hasRed);
    byTag(DocumentAction::UnCheck, audited && !red && !hasRed);
    stamps_ = {audited, red, hasRed};
    emit actionsChanged();
    emit stampsChanged();
}

// ---- Modes --------------------------------------------------------------------------------------

void DocumentController::applyEditMode(int mode)
{
    using A = DocumentAction;
    if (mode == NewMode || mode == EditingMode || mode == BrowseMode) {
        const bool browse = mode == BrowseMode;
        for (A a : {A::Add, A::Edit, A::DeleteOrder, A::Print, A::Query, A::FirOrder, A::PreOrder, A::NextOrder,
                    A::LastOrder, A::Check})
            setEnabled(a, browse);
        for (A a : {A::Cancel, A::Save, A::DeleteLine})
            setEnabled(a, !browse);
        setEnabled(A::Copy, true);
        setEnabled(A::Quit, true);
        setEnabled(A::Red, false);
        setEnabled(A::UnCheck, false);
    }
    if (!setup_.form.offersCopy)
        setEnabled(A::Copy, false);
    for (A a : {A::Add, A::Edit, A::DeleteOrder, A::Print, A::Excel, A::Check, A::Red, A::UnCheck})
        if (tag(a) == 0)
            setEnabled(a, false);
    emit actionsChanged();
}

void DocumentController::newDocument()
{
    db::Connection::OneLook once(connection());
    if (dtsMain->isOpen())
        common::DeleteAllRows(*dtsMain);
    for (int i = 0; i < detailCount(); ++i) {
        db::DataSet& lines = detail(i);
        if (!lines.isOpen() || (i > 0 && detailKeyField(i).isEmpty()))
            continue;
        ControlsSuspended suspended(lines);
        common::DeleteAllRows(lines);
        common::PadRows(lines, PaddedLineCount);
    }
    hooks_.SetEditMode(NewMode);
    EditMode = NewMode;
}

void DocumentController::editDocument()
{
    if (!hasMasterRow())
        return;
    dtsMain->edit();
    if (dtsDetail->isOpen() && hasField(*dtsDetail, QStringLiteral("SerialNo")))
        dtsDetail->setSort(QStringLiteral("SerialNo"));
    EditMode = EditingMode;
    hooks_.SetEditMode(EditingMode);
    hideStamps();
}

void DocumentController::cancelDocument()
{
    hideStamps();
    hooks_.SetEditMode(BrowseMode);
    EditMode = BrowseMode;
    hooks_.ReloadDocument();
}

void DocumentController::deleteLine()
{
    db::DataSet& lines = activeDetailSet();
    if (lines.isOpen() && !lines.isEmpty())
        lines.deleteRecord();
}

// ---- Transactions and logs ------------------------------------------------------------------------

void DocumentController::inTransaction(const std::function<void()>& body)
{
    db::Connection& db = connection();
    const bool logged = pendingLog_.written;
    db.beginTrans();
    try {
        body();
        db.commitTrans();
    } catch (...) {
        pendingLog_.written = logged;   // a line written in it went with it
        if (db.inTransaction())
            db.rollbackTrans();
        throw;
    }
}

void DocumentController::writeLog(const QString& content, bool doubleQuotes)
{
    QString line = content;
    if (doubleQuotes)
        line.replace(QLatin1Char('\''), QStringLiteral("''"));
    hooks_.WriteDocumentLog(line);
}

DocumentController::SuccessLog::SuccessLog(DocumentController& document, LoggedFrame frame,
                                           std::function<QString(const QString&)> line, bool doubleQuotes)
    : document_(document)
{
    document_.pendingLog_ = PendingLog{frame, std::move(line), doubleQuotes, false};
}

DocumentController::SuccessLog::~SuccessLog()
{
    document_.pendingLog_ = PendingLog{};
}

void DocumentController::SuccessLog::writeUnlessWritten(const QString& number)
{
    PendingLog& pending = document_.pendingLog_;
    if (!pending.written && pending.line)
        document_.writeLog(pending.line(number), pending.doubleQuotes);
    pending.written = true;
}

void DocumentController::logSuccessWithCommit(LoggedFrame frame, const QString& number)
{
    if (pendingLog_.frame != frame || frame == LoggedFrame::None || pendingLog_.written || !pendingLog_.line)
        return;
    writeLog(pendingLog_.line(number), pendingLog_.doubleQuotes);
    pendingLog_.written = true;
}

void DocumentController::refuse(QString& errorText, const QString& text)
{
    errorText = text;
    // The audit's, red reversal's and un-audit's refusals come in a box
    // without caption; a document another program changed meanwhile is the
    // hint the other windows give.
    if (text == ChangedByOtherText) {
        common::ShowInfo(text);
        return;
    }
    ui::dialogs().message({QString(), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
}

// ---- Save ---------------------------------------------------------------------------------------------

bool DocumentController::saveAction()
{
    db::Connection::OneLook once(connection());
    hideStamps();
    QString errorText;
    const auto verb = [this] { return EditMode == EditingMode ? QStringLiteral("修改[") : QStringLiteral("新增["); };
    SuccessLog success(*this, LoggedFrame::Save,
                       [this, verb](const QString& number) {
                           return verb() + hooks_.documentCaption() + QStringLiteral("]完毕,单据编号为(") + number
                                  + QStringLiteral(")");
                       },
                       false);
    hooks_.SaveDocument(1, errorText);
    const QString number = masterOrderNo();
    if (!errorText.isEmpty()) {
        writeLog(verb() + hooks_.documentCaption() + QStringLiteral("]发生错误,单据编号为(") + number
                     + QStringLiteral("),原因:") + errorText,
                 false);
        return false;
    }
    success.writeUnlessWritten(number);
    CurrentOrderNo = number;
    return true;
}

QString DocumentController::typedLineWithoutKey()
{
    for (int i = 0; i < detailCount(); ++i) {
        db::DataSet& lines = detail(i);
        const QString lineKey = detailLineKeyField(i);
        if (!lines.isOpen() || !hasField(lines, lineKey))
            continue;
        QStringList ignored = setup_.lineDefaultFields;
        ignored << lineKey << QStringLiteral("SerialNo") << OrderNoField;
        std::vector<int> typedColumns;
        for (int c = 0; c < lines.fieldCount(); ++c)
            if (!ignored.contains(lines.field(c).name(), Qt::CaseInsensitive))
                typedColumns.push_back(c);
        const int key = lines.fieldIndex(lineKey);
        for (int row = 0; row < lines.rowCount(); ++row) {
            if (!lines.value(row, key).toString().trimmed().isEmpty())
                continue;
            for (int column : typedColumns) {
                const db::Value v = lines.value(row, column);
                if (!v.isNull() && !v.toString().trimmed().isEmpty())
                    return QStringLiteral("第%1行已录入内容，但没有有效的%2，请重新选择%2或清空该行后再保存！")
                        .arg(row + 1)
                        .arg(setup_.lineKeyCaption);
            }
        }
    }
    return {};
}

void DocumentController::RunSaveFrame(QString& errorText)
{
    errorText.clear();
    postPending(*dtsMain);
    // The details that take part: detail 1, and the others in use.
    std::vector<int> saved;
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detail(i).isOpen() && !detailTable(i).isEmpty()))
            saved.push_back(i);
    for (int i : saved)
        postPending(detail(i));
    if (const QString refusal = typedLineWithoutKey(); !refusal.isEmpty()) {
        errorText = refusal;
        common::ShowInfo(refusal);
        return;
    }
    // Blank lines are dropped for the save and padded back whatever happens.
    struct Repad {
        std::vector<db::DataSet*> lines;
        ~Repad()
        {
            for (db::DataSet* set : lines) {
                if (set->isOpen())
                    common::PadRows(*set, PaddedLineCount);
                set->enableControls();
            }
        }
    } repad;
    for (int i : saved) {
        db::DataSet& lines = detail(i);
        lines.disableControls();
        repad.lines.push_back(&lines);
        if (lines.isOpen())
            common::DeleteEmptyRows(lines, detailLineKeyField(i));
    }

    // A new document whose window added no master row yet gets it here, so
    // that its totals are stored too.
    if (!hasMasterRow() && EditMode == NewMode && dtsMain->isOpen()) {
        dtsMain->append();
        dtsMain->post();
    }
    if (hasMasterRow()) {
        dtsMain->edit();
        for (const auto& [masterField, lineField] : setup_.totalFields) {
            db::Field total = dtsMain->findField(masterField);
            const int column = dtsDetail->fieldIndex(lineField);
            if (!total.isValid() || column < 0)
                continue;
            double sum = 0;
            for (int row = 0; row < dtsDetail->rowCount(); ++row)
                sum += dtsDetail->value(row, column).toDouble();
            total.setAsFloat(sum);
        }
        dtsMain->post();
    }

    hooks_.ValidateDocumentDetails(*dtsMain, details_, errorText);
    if (!errorText.isEmpty())
        return;
    QString mainInsert;
    std::vector<QString> detailInserts;
    try {
        if (setup_.writesHeader)
            mainInsert = common::BuildInsertSql(connection(), setup_.mainTable, *dtsMain);
        for (int i : saved)
            detailInserts.push_back(common::BuildInsertSql(connection(), detailTable(i), detail(i)));
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
        return;
    }
    if (mainInsert.isEmpty() && setup_.writesHeader) {
        errorText = QStringLiteral("生成主表SQL时为空");
        return;
    }
    for (std::size_t k = 0; k < detailInserts.size(); ++k) {
        if (detailInserts[k].isEmpty()) {
            // With several details the message names the one (细表1, 细表2…).
            errorText = QStringLiteral("生成细表%1SQL时为空")
                            .arg(detailCount() > 1 ? QString::number(saved[k] + 1) : QString());
            return;
        }
    }

    // A new document's number is drawn in the transaction that stores it, so
    // that a save commits once; a number taken is never given back, so a
    // failed save takes it again on its own.
    const bool changesOnly = EditMode == EditingMode && writesChangesOnly(saved);
    struct NoNumber {};
    QString number = masterOrderNo();
    bool numberTaken = false;
    const auto keepNumberTaken = [&] {
        if (!numberTaken || connection().inTransaction())
            return;
        const QString taken = common::NextDocumentNumber(connection(), setup_.billName, 1);
        if (!taken.isEmpty() && taken != number && hasMasterRow()) {
            dtsMain->edit();
            dtsMain->fieldByName(OrderNoField).setAsString(taken);
            dtsMain->post();
        }
    };
    try {
        inTransaction([&] {
            if (EditMode == NewMode) {
                number = common::NextDocumentNumber(connection(), setup_.billName, 1);
                if (number.isEmpty())
                    throw NoNumber{};
                numberTaken = true;
                if (hasMasterRow())
                    dtsMain->edit();
                else
                    dtsMain->append();
                dtsMain->fieldByName(OrderNoField).setAsString(number);
                dtsMain->post();
            }
            for (int i : saved)
                StampDetailOrderNo(detail(i), number);
            const auto insertAll = [&] {
                db::Connection::Batch rows(connection());
                if (setup_.writesHeader)
                    common::ExecInsertRows(rows, mainInsert, *dtsMain);
                for (std::size_t k = 0; k < saved.size(); ++k)
                    common::ExecInsertRows(rows, detailInserts[k], detail(saved[k]));
                rows.run();
            };
            if (changesOnly) {
                if (setup_.rowDeletion == RowDeletion::RefuseAudited)
                    RefuseStoredAudited(connection(), setup_.mainTable, setup_.keyField, number);
                if (postings())
                    postings()->deleting(connection(), number);
                if (!writeChangedRows(saved, mainInsert, detailInserts)) {
                    DeleteOrderRows(setup_.mainTable, lineTables(), setup_.keyField, number);
                    insertAll();
                }
            } else {
                if (EditMode == EditingMode)
                    hooks_.DeleteDocument(number, 1);
                insertAll();
            }
            if (postings())
                postings()->saved(connection(), number);
            logSuccessWithCommit(LoggedFrame::Save, number);
        });
        // What the data sets hold is stored now: the next save writes what
        // changes from here.
        dtsMain->acceptChanges();
        for (int i : saved)
            detail(i).acceptChanges();
        hooks_.SetEditMode(BrowseMode);
    } catch (const NoNumber&) {
        errorText = QStringLiteral("存取单号时失败！");
    } catch (const std::exception& e) {
        keepNumberTaken();
        showSaveError(e);
        errorText = messageOf(e);
    }
}

void DocumentController::DeleteOrderRows(const QString& mainTable, const QStringList& detailTables,
                                         const QString& keyField, const QString& orderNo)
{
    // A document that deletes its generated follow-ups on its un-audit
    // deletes them audited; its own rows never while stored audited.
    RowDeletion how = setup_.rowDeletion;
    if (how == RowDeletion::RefuseAudited && setup_.deletesGeneratedFollowUps
        && mainTable.compare(setup_.mainTable, Qt::CaseInsensitive) != 0)
        how = RowDeletion::AuditedToo;
    framework::DeleteOrderRows(connection(), mainTable, detailTables, keyField, orderNo, how,
                               setup_.form.deletesTableByTable);
}

QStringList DocumentController::lineTables() const
{
    QStringList tables;
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detailInUse(i) && !detailTable(i).isEmpty()))   // a detail without a table is a view
            tables << detailTable(i);
    return tables;
}

void DocumentController::RunDeleteFrame(const QString& orderNo)
{
    if (postings())
        postings()->deleting(connection(), orderNo);
    DeleteOrderRows(setup_.mainTable, lineTables(), setup_.keyField, orderNo);
}

bool DocumentController::writesChangesOnly(const std::vector<int>& saved)
{
    if (!setup_.writesHeader || !hooks_.DeletesByStandardFrame() || !dtsMain->isOpen())
        return false;
    QStringList tables;
    for (int i : saved)
        tables << detailTable(i);
    if (tables != lineTables())
        return false;
    // A row the data sets do not hold whole would lose its other columns'
    // stored values on a write of everything, and keep them on an update.
    if (!common::HoldsWholeRows(connection(), setup_.mainTable, *dtsMain))
        return false;
    for (int i : saved)
        if (!detail(i).isOpen() || !common::HoldsWholeRows(connection(), detailTable(i), detail(i)))
            return false;
    return true;
}

bool DocumentController::writeChangedRows(const std::vector<int>& saved, const QString& mainInsert,
                                          const std::vector<QString>& detailInserts)
{
    try {
        dtsMain->setUpdateTable(setup_.mainTable);
        dtsMain->writeChanges(false);
        for (int i : saved) {
            detail(i).setUpdateTable(detailTable(i));
            detail(i).writeChanges(false);
        }
    } catch (const db::Error&) {
        return false;
    }
    // Added rows as every save writes them: a null typed as null, not the
    // column's default.
    db::Connection::Batch rows(connection());
    common::ExecInsertedRows(rows, mainInsert, *dtsMain);
    for (std::size_t k = 0; k < saved.size(); ++k)
        common::ExecInsertedRows(rows, detailInserts[k], detail(saved[k]));
    rows.run();
    return true;
}

// ---- Delete -----------------------------------------------------------------------------------------------

void DocumentController::deleteAction()
{
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("删除改但不能恢复，确认要删除该单吗？")) != ui::Answer::Yes)
        return;
    db::Connection::OneLook once(connection());
    const QString caption = hooks_.documentCaption();
    const QString number = masterOrderNo();
    try {
        inTransaction([&] {
            hooks_.DeleteDocument(number, 1);
            writeLog(QStringLiteral("删除[") + caption + QStringLiteral("]完毕,单据编号为(") + number + QStringLiteral(")"),
                     false);
        });
    } catch (const std::exception& e) {
        const QString message = messageOf(e);
        common::ShowError(QStringLiteral("删除单据失败！，原因：") + message);
        writeLog(QStringLiteral("删除[") + caption + QStringLiteral("]失败！,单据编号为(") + number
                     + QStringLiteral(")  原因:") + message,
                 false);
    }
    hooks_.ReloadDocument();
}

// ---- Audit, un-audit, red reversal ------------------------------------------------------------------------

bool DocumentController::runStatusAction(const QString& word, LoggedFrame frame,
                                         const std::function<void(QString&)>& hook, bool checkStampOnSuccess)
{
    db::Connection::OneLook once(connection());
    QString errorText;
    SuccessLog success(*this, frame,
                       [this, word](const QString& number) {
                           return word + hooks_.documentCaption() + QStringLiteral(" ]完毕,单据编号为(") + number
                                  + QStringLiteral(")");
                       },
                       true);
    hook(errorText);
    const QString caption = hooks_.documentCaption();
    const QString number = masterOrderNo();
    if (!errorText.isEmpty()) {
        writeLog(word + caption + QStringLiteral("]发生错误,单据编号为(") + number + QStringLiteral(",原因:") + errorText,
                 true);
        return false;
    }
    success.writeUnlessWritten(number);
    showCheckStamp(checkStampOnSuccess);
    CurrentOrderNo = number;
    return true;
}

bool DocumentController::auditAction()
{
    return runStatusAction(QStringLiteral("审核["), LoggedFrame::Audit,
                           [this](QString& e) { hooks_.AuditDocumentDetails(*dtsMain, details_, e); }, true);
}

bool DocumentController::unauditAction()
{
    return runStatusAction(QStringLiteral("反审核["), LoggedFrame::Unaudit,
                           [this](QString& e) { hooks_.UnauditDocumentDetails(*dtsMain, details_, e); }, false);
}

bool DocumentController::redAction()
{
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")) != ui::Answer::Yes)
        return false;
    return runStatusAction(QStringLiteral("冲红["), LoggedFrame::None,
                           [this](QString& e) { hooks_.ReverseDocument(*dtsMain, *dtsDetail, e); }, true);
}

QString DocumentController::lineFilter(int index) const
{
    db::DataSet& lines = detail(index);
    const QString lineKey = detailLineKeyField(index);
    QStringList conditions;
    // Goods lines by their goods; the lines of a further detail keyed by
    // something else (a process) by that key.
    if (index == 0 || lineKey.compare(QStringLiteral("GoodsNo"), Qt::CaseInsensitive) == 0)
        for (const QString& name : {QStringLiteral("GoodsCode"), QStringLiteral("GoodsNo")})
            if (lines.fieldIndex(name) >= 0)
                conditions << name + QStringLiteral("<>Null");
    if (conditions.isEmpty() && lines.fieldIndex(lineKey) >= 0)
        conditions << lineKey + QStringLiteral("<>Null");
    return conditions.join(QStringLiteral(" And "));
}

QString DocumentController::auditLineFilter()
{
    return lineFilter(0);
}

DocumentController::BlankLinesHidden::BlankLinesHidden(DocumentController& document)
{
    for (int i = 0; i < document.detailCount(); ++i) {
        db::DataSet& lines = document.detail(i);
        if (!lines.isOpen())
            continue;
        lines_.push_back(&lines);
        lines.disableControls();
        if (const QString filter = document.lineFilter(i); !filter.isEmpty())
            common::SetDataSetFilter(lines, filter);
    }
}

DocumentController::BlankLinesHidden::~BlankLinesHidden()
{
    showAll();
}

void DocumentController::BlankLinesHidden::showAll()
{
    for (db::DataSet* lines : lines_) {
        lines->setFiltered(false);
        lines->setFilter(QString());
        lines->enableControls();
    }
    lines_.clear();
}

void DocumentController::RunAuditFrame(QString& errorText)
{
    errorText.clear();
    if (!hasMasterRow()) {
        refuse(errorText, QStringLiteral("空单不能审核！"));
        return;
    }
    const QString number = masterOrderNo();
    const QString audited = QStringLiteral("该单已审核，不能再次审核。");
    if (IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number)) {
        refuse(errorText, audited);
        return;
    }
    // The audit posts what the window shows: a document another program
    // changed or deleted since is refused, here by reading it again and in
    // the transaction by its stored rows under the write lock.
    const QString changed = ChangedByOtherText;
    std::vector<int> compared;   // the details whose rows are compared
    for (int i = 0; i < detailCount(); ++i)
        if (i == 0 ? setup_.hasLines : (detailInUse(i) && detail(i).isOpen() && !detailTable(i).isEmpty()))
            compared.push_back(i);
    const auto stored = [&](QStringList& masterColumns, std::vector<QStringList>& columns, bool withRows = true) {
        columns.resize(compared.size());
        QStringList rows = storedRows(connection(), setup_.mainTable, setup_.keyField, number, masterColumns, withRows);
        for (std::size_t k = 0; k < compared.size(); ++k)
            rows += storedRows(connection(), detailTable(compared[k]), setup_.keyField, number, columns[k], withRows);
        return rows;
    };
    const auto shown = [&](const QStringList& masterColumns, const std::vector<QStringList>& columns) {
        QStringList rows = shownRows(*dtsMain, masterColumns);
        for (std::size_t k = 0; k < compared.size(); ++k)
            rows += shownRows(detail(compared[k]), columns[k], detailLineKeyField(compared[k]));
        return rows;
    };
    // The stored rows mostly come in the order shown: they are compared
    // value by value then, and by their sorted texts otherwise.
    const auto storedAsShown = [&] {
        if (!storedInShownOrder(connection(), setup_.mainTable, setup_.keyField, number, *dtsMain))
            return false;
        for (int i : compared)
            if (!storedInShownOrder(connection(), detailTable(i), setup_.keyField, number, detail(i), detailLineKeyField(i)))
                return false;
        return true;
    };
    CurrentOrderNo = number;
    QStringList masterColumns;
    std::vector<QStringList> lineColumns;
    stored(masterColumns, lineColumns, false);
    // The rows shown as texts, made when the quick comparison fails; the data
    // sets stay as they are until then.
    std::optional<QStringList> shownTexts;
    const auto shownBefore = [&]() -> const QStringList& {
        if (!shownTexts)
            shownTexts = shown(masterColumns, lineColumns);
        return *shownTexts;
    };
    // A window mostly shows its stored rows as they stand (as after its
    // save): it keeps them, and the transaction finds them so under its
    // write lock, reading them once.
    shownAsStored_ = true;
    hooks_.ReloadDocument();
    shownAsStored_ = false;
    const QDateTime auditDate(common::GetServerTime(connection()).date(), QTime(0, 0));
    const auto post = [&] {
        if (postings())
            postings()->audit(connection(), number);
        MarkAudited(connection(), setup_.mainTable, number, common::CurrentUserName, auditDate);
        logSuccessWithCommit(LoggedFrame::Audit, number);
    };
    std::optional<BlankLinesHidden> blankLinesHidden;
    bool linesAsStored = false;   // found under the write lock as shown
    struct ShownOtherwise {};
    bool shownOtherwise = false;
    const auto run = [&](const std::function<void()>& body) {
        try {
            inTransaction(body);
        } catch (const ShownOtherwise&) {
            shownOtherwise = true;
        } catch (const DocumentRefusal& r) {
            refuse(errorText, r.text());
        } catch (const std::exception& e) {
            showSaveError(e);
            errorText = messageOf(e);
        }
    };
    run([&] {
        // Another program may have audited it since the test above.
        if (IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
            throw DocumentRefusal(audited);
        if (!storedAsShown()) {
            QStringList ignored;
            std::vector<QStringList> ignoredLines;
            if (stored(ignored, ignoredLines) != shownBefore())
                throw ShownOtherwise{};
        }
        linesAsStored = true;
        blankLinesHidden.emplace(*this);
        post();
    });
    if (shownOtherwise) {
        // It shows them otherwise, or they changed: what it shows once read
        // again must be what it showed, and the stored rows under the write
        // lock what they were when read.
        const QStringList before = stored(masterColumns, lineColumns);
        hooks_.ReloadDocument();
        if (!hasMasterRow() || shown(masterColumns, lineColumns) != shownBefore()) {
            refuse(errorText, changed);
            return;
        }
        blankLinesHidden.emplace(*this);
        run([&] {
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(audited);
            QStringList ignored;
            std::vector<QStringList> ignoredLines;
            if (stored(ignored, ignoredLines) != before)
                throw DocumentRefusal(changed);
            linesAsStored = true;
            post();
        });
    }
    if (!blankLinesHidden)
        blankLinesHidden.emplace(*this);
    // Read again while the lines' controls still wait, so that the grids
    // are laid out once, when they show every line; lines the postings do
    // not write stay as they were found.
    keepsLines_ = linesAsStored && !setup_.auditWritesLines;
    hooks_.ReloadDocument();
    keepsLines_ = false;
    blankLinesHidden->showAll();
}

void DocumentController::RunUnauditFrame(QString& errorText)
{
    errorText.clear();
    const QString number = masterOrderNo();
    const QString notAudited = QStringLiteral("该单未审核，不能反审核。");
    const auto first = [&] { return postings() ? postings()->unauditRefusalFirst(connection(), number) : QString(); };
    if (hasMasterRow()) {
        if (const QString text = first(); !text.isEmpty()) {
            refuse(errorText, text);
            return;
        }
    }
    if (!hasMasterRow() || !IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number)) {
        refuse(errorText, notAudited);
        return;
    }
    const auto refusal = [&] { return postings() ? postings()->unauditRefusal(connection(), number) : QString(); };
    if (const QString text = refusal(); !text.isEmpty()) {
        refuse(errorText, text);
        return;
    }
    CurrentOrderNo = number;
    hooks_.ReloadDocument();
    BlankLinesHidden blankLinesHidden(*this);
    try {
        inTransaction([&] {
            // Again under the write lock: another program may have un-audited
            // it, or paid, received or reversed what it wrote, since.
            if (const QString text = first(); !text.isEmpty())
                throw DocumentRefusal(text);
            if (!IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(notAudited);
            if (const QString text = refusal(); !text.isEmpty())
                throw DocumentRefusal(text);
            if (postings())
                postings()->unaudit(connection(), number);
            MarkUnaudited(connection(), setup_.mainTable, number);
            logSuccessWithCommit(LoggedFrame::Unaudit, number);
        });
    } catch (const DocumentRefusal& r) {
        refuse(errorText, r.text());
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
    }
    // Read again while the lines' controls still wait, so that the grids
    // are laid out once, when they show every line.
    hooks_.ReloadDocument();
    blankLinesHidden.showAll();
}

void DocumentController::RunReverseFrame(QString& errorText)
{
    errorText.clear();
    const QString number = masterOrderNo();
    const QString reversed = QStringLiteral("该单已冲红，不能再次冲红。");
    if (IsDocumentFlagSet(connection(), setup_.mainTable, status::HasRed, number)) {
        refuse(errorText, reversed);
        return;
    }
    RedCopyRows red;
    try {
        inTransaction([&] {
            // The stored flags, read under the transaction's write lock: a
            // window opened before another program un-audited or reversed the
            // document, or showing a red copy, cannot reverse it.
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::HasRed, number))
                throw DocumentRefusal(reversed);
            if (!IsDocumentFlagSet(connection(), setup_.mainTable, status::CheckFlag, number))
                throw DocumentRefusal(QStringLiteral("该单未审核，不能冲红。"));
            if (IsDocumentFlagSet(connection(), setup_.mainTable, status::RedFlag, number))
                throw DocumentRefusal(QStringLiteral("该单是冲红单据，不能再冲红。"));
            red = WriteRedCopy(number);
            if (postings())
                postings()->reverse(connection(), RedCopy{number, red.redNo, red.master.get(), red.lines.get()});
            MarkHasRed(connection(), setup_.mainTable, number);
        });
    } catch (const DocumentRefusal& r) {
        refuse(errorText, r.text());
        return;
    } catch (const std::exception& e) {
        showSaveError(e);
        errorText = messageOf(e);
        return;
    }
    CurrentOrderNo = red.redNo;
    hooks_.ReloadDocument();
}

DocumentController::RedCopyRows DocumentController::WriteRedCopy(const QString& reversedNo)
{
    std::unique_ptr<db::DataSet> master = dtsMain->clone();
    std::unique_ptr<db::DataSet> lines = dtsDetail->isOpen() ? dtsDetail->clone() : nullptr;
    const QString redNo = common::NextDocumentNumber(connection(), setup_.billName, 1);
    if (redNo.isEmpty())
        throw DocumentRefusal(QStringLiteral("取单号失败！"));
    const QDateTime today(common::GetServerTime(connection()).date(), QTime(0, 0));

    master->first();
    master->edit();
    master->fieldByName(OrderNoField).setAsString(redNo);
    const auto set = [&](const QString& name, const db::Value& value) {
        if (db::Field f = master->findField(name); f.isValid())
            f.setValue(value);
    };
    set(status::RedFlag, 1);
    set(status::RedMan, common::CurrentUserName);
    set(status::RedDate, db::Value(today));
    set(QStringLiteral("Memo"), QStringLiteral("冲红单据[") + reversedNo + QStringLiteral("]"));
    set(status::HasRed, 0);
    negate(*master, setup_.copyColumns.masterNegated);
    zero(*master, setup_.copyColumns.masterProgress);
    master->post();
    common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), setup_.mainTable, *master), *master);

    if (lines) {
        const QString key =
            lines->fieldIndex(QStringLiteral("GoodsCode")) >= 0 ? QStringLiteral("GoodsCode") : setup_.lineKeyField;
        common::SetDataSetFilter(*lines, key + QStringLiteral("<>Null"));
        for (lines->first(); !lines->eof(); lines->next()) {
            lines->edit();
            lines->fieldByName(OrderNoField).setAsString(redNo);
            negate(*lines, setup_.copyColumns.lineNegated);
            zero(*lines, setup_.copyColumns.lineProgress);
            lines->post();
        }
        common::ExecInsertRows(connection(), common::BuildInsertSql(connection(), setup_.detailTable, *lines), *lines);
        lines->first();
    }
    master->first();
    return {redNo, std::move(master), std::move(lines)};
}

// ---- Copy -------------------------------------------------------------------------------------------------

void DocumentController::copyAction()
{
    std::unique_ptr<db::DataSet> master = dtsMain->isOpen() ? dtsMain->clone() : nullptr;
    std::unique_ptr<db::DataSet> lines = dtsDetail->isOpen() ? dtsDetail->clone() : nullptr;
    hooks_.NewDocument();
    hideStamps();
    if (master && !master->isEmpty() && dtsMain->isOpen()) {
        postPending(*dtsMain);
        common::DeleteAllRows(*dtsMain);
        copyRows(*master, *dtsMain);
        dtsMain->first();
    }
    if (lines && dtsDetail->isOpen()) {
        ControlsSuspended suspended(*dtsDetail);
        postPending(*dtsDetail);
        common::DeleteAllRows(*dtsDetail);
        copyRows(*lines, *dtsDetail);
        // A copy is a new document: nothing of the original's progress.
        for (dtsDetail->first(); !dtsDetail->eof(); dtsDetail->next()) {
            bool any = false;
            for (const QString& name : setup_.copyColumns.lineProgress)
                any = any || (dtsDetail->fieldIndex(name) >= 0 && !dtsDetail->findField(name).isNull());
            if (!any)
                continue;
            dtsDetail->edit();
            clearFields(*dtsDetail, setup_.copyColumns.lineProgress);
            dtsDetail->post();
        }
        dtsDetail->first();
    }
    if (hasMasterRow()) {
        dtsMain->edit();
        // Status, red and progress columns start afresh: saving a copy of an
        // audited document must not store an audited document without postings.
        zero(*dtsMain, {status::CheckFlag, status::RedFlag, status::HasRed});
        clearFields(*dtsMain, {status::CheckMan, status::CheckDate, status::RedMan, status::RedDate});
        // A copy is made by hand: no document's audit wrote it.
        clearFields(*dtsMain, {QStringLiteral("CreatedBy")});
        zero(*dtsMain, setup_.copyColumns.masterProgress);
        dtsMain->fieldByName(OrderNoField).setAsString(common::NextDocumentNumber(connection(), setup_.billName, 0));
    }
}

// ---- Navigation --------------------------------------------------------------------------------------------

QString DocumentController::navigationValue(const QString& sql, const QString& current)
{
    db::DataSet query(&connection());
    query.setLockType(db::LockType::ReadOnly);
    query.setCommandText(sql);
    if (sql.contains(QStringLiteral(":Current")))
        query.parameters().set(QStringLiteral("Current"), current);
    query.open();
    return query.isEmpty() ? QString() : query.field(0).asString();
}

void DocumentController::openByNavigation(const QString& number)
{
    CurrentOrderNo = number;
    reopenMaster(MainSql + QStringLiteral(" where a.") + MainKeyField + QStringLiteral("=:OrderNo"), number);
}

void DocumentController::firstAction()
{
    const QString& table = setup_.mainTable;
    const QString number =
        navigationValue(QStringLiteral("Select Min(") + MainKeyField + QStringLiteral(") As OrderNo From ") + table, {});
    if (number.isEmpty())
        return;
    openByNavigation(number);
    setEnabled(DocumentAction::PreOrder, false);
    setEnabled(DocumentAction::NextOrder, true);
    emit actionsChanged();
}

void DocumentController::lastAction()
{
    const QString& table = setup_.mainTable;
    const QString number =
        navigationValue(QStringLiteral("Select  Max(") + MainKeyField + QStringLiteral(") As OrderNo From ") + table, {});
    if (number.isEmpty())
        return;
    openByNavigation(number);
    setEnabled(DocumentAction::PreOrder, true);
    setEnabled(DocumentAction::NextOrder, false);
    emit actionsChanged();
}

void DocumentController::priorAction()
{
    stepAction(false);
}

void DocumentController::nextAction()
{
    stepAction(true);
}

// The document before (after) the one shown, or the last (first) when none is; at the end the button goes grey.
void DocumentController::stepAction(bool forward)
{
    const QString& table = setup_.mainTable;
    const QString aggregate = forward ? QStringLiteral("select Min(") : QStringLiteral("select max(");
    QString number;
    if (!hasMasterRow())
        number = navigationValue(aggregate + MainKeyField + QStringLiteral(")As OrderNo from ") + table, {});
    else
        number = navigationValue(aggregate + MainKeyField + QStringLiteral(")As OrderNo from (select * from ") + table
                                     + QStringLiteral(" where ") + MainKeyField
                                     + (forward ? QStringLiteral(">:Current) as a") : QStringLiteral("<:Current) as a")),
                                 dtsMain->fieldByName(MainKeyField).asString());
    const DocumentAction step = forward ? DocumentAction::NextOrder : DocumentAction::PreOrder;
    if (number.isEmpty()) {
        setEnabled(step, false);
    } else {
        openByNavigation(number);
        setEnabled(forward ? DocumentAction::PreOrder : DocumentAction::NextOrder, true);
    }
    emit actionsChanged();
}

// ---- Closing --------------------------------------------------------------------------------------------------

bool DocumentController::closeQuery(bool noRight)
{
    if (noRight || !isEnabled(DocumentAction::Save))
        return true;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("数据没有保存，确实要退出吗？")) != ui::Answer::Yes)
        return false;
    if (dtsMain->isOpen() && editing(*dtsMain))
        dtsMain->cancel();
    for (db::DataSet* set : details_)
        if (set->isOpen() && editing(*set))
            set->cancel();
    return true;
}

void DocumentController::showSaveError(const std::exception& error)
{
    ShowSaveError(error, [this](const QString& column) {
        const auto captionIn = [this](const QString& field) {
            for (const auto& input : setup_.headerInputs)
                if (input.field.compare(field, Qt::CaseInsensitive) == 0)
                    return input.caption;
            QStringList dataNos{setup_.dataNo, setup_.detailDataNo};
            for (const DetailSetup& more : setup_.moreDetails)
                dataNos << more.dataNo;
            for (const QString& dataNo : dataNos) {
                if (dataNo.isEmpty())
                    continue;
                db::DataSet fields;
                try {
                    common::OpenModuleFields(connection(), dataNo, fields);
                } catch (const db::Error&) {
                    continue;   // no caption: the reason as the server words it
                }
                if (fields.isOpen() && fields.locate(QStringLiteral("SqFieldName"), db::Value(field), db::LocateOptions{.caseInsensitive = true}))
                    return fields.fieldByName(QStringLiteral("CClientName")).asString();
            }
            return QString();
        };
        QString caption = captionIn(column);
        if (caption.isEmpty() && column.endsWith(QLatin1String("No"), Qt::CaseInsensitive))
            caption = captionIn(column.chopped(2) + QStringLiteral("Name"));
        return caption;
    });
}

} // namespace framework
