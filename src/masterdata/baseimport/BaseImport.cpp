#include "masterdata/baseimport/BaseImport.h"
#include "forms/Utf8.h"

#include "common/RecordKeys.h"
#include "common/SqlTemplates.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <optional>

namespace baseimport {

namespace {

using forms::utf8;

// The number of the row whose name column equals the name; nothing when none.
std::optional<QString> numberOfName(db::Connection& connection, const QString& table, const QString& idField,
                                    const QString& nameField, const QString& name)
{
    db::Parameters params;
    params.set(QStringLiteral("Name"), name);
    std::optional<QString> number;
    db::forEachRow(connection,
                   QStringLiteral("select %1 from %2 where %3=:Name").arg(idField, table, nameField),
                   [&number](const db::Row& row) {
                       if (!number)
                           number = row.toString(0);
                   },
                   &params);
    return number;
}

// A top-level category (or department) of that name, its code and path its
// own number; returns the number.
QString CreateMissingType(db::Connection& connection, const ImportTarget& target, const QString& name)
{
    const QString table = utf8(target.typeTable);
    const QString idField = utf8(target.typeNoField);
    const QString id = common::NextCode(connection, table, idField, 4);
    db::Parameters params;
    params.set(QStringLiteral("Id"), id);
    params.set(QStringLiteral("Name"), name);
    connection.execute(QStringLiteral("Insert Into %1(%2,%3,%4,ParentNo,AutoCode) Values(:Id,:Id,:Name,'0',:Id)")
                           .arg(table, idField, utf8(target.typeCodeField), utf8(target.typeNameField)),
                       &params);
    return id;
}

int indexOf(const QStringList& list, const QString& name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

const std::vector<ImportTarget>& ImportTargets()
{
    static const std::vector<ImportTarget> targets = {
        {"商品资料", "SQLGoods", "JBGoods", "GoodsNo", 6, "GoodsCode", "商品代码", "GoodsName", "商品名称", TargetKind::Goods,
         "GoodsTypeName", "GoodsTypeNo", "JBGoodsType", "GoodsTypeCode"},
        {"客户资料", "SQLClient", "JBClient", "ClientNo", 6, "ClientCode", "客户代码", "ClientName", "客户名称", TargetKind::Client,
         "TypeName", "TypeNo", "JBClientType", "TypeCode"},
        {"供应商资料", "SQLSupplier", "JBSupplier", "SupplierNo", 6, "SupplierCode", "供应商代码", "SupplierName", "供应商名称",
         TargetKind::Supplier, "SupplierTypeName", "SupplierTypeNo", "JBSupplierType", "SupplierTypeCode"},
        {"员工资料", "SQLEmployee", "JBEmployee", "EmployeeNo", 6, "EmployeeCode", "员工代码", "EmployeeName", "员工名称",
         TargetKind::Employee, "DepartmentName", "DepartmentNo", "JBDepartMent", "DepartmentCode"},
        {"商品类别资料", "SQLGoodsType", "JBGoodsType", "GoodsTypeNo", 4, "GoodsTypeCode", "类别代码", "GoodsTypeName", "类别名称",
         TargetKind::Category},
        {"客户类别资料", "SQLClientType", "JBClientType", "TypeNo", 4, "TypeCode", "类别代码", "TypeName", "类别名称",
         TargetKind::Category},
        {"供应商类别资料", "SQLSupplierType", "JBSupplierType", "SupplierTypeNo", 4, "SupplierTypeCode", "类别代码",
         "SupplierTypeName", "类别名称", TargetKind::Category},
        {"会员资料", "SQLCards", "QTCards", "CardNo", 6, "CardsCode", "卡号", "HolderNAme", "姓名", TargetKind::Cards},
    };
    return targets;
}

const ImportTarget* FindImportTarget(const QString& caption)
{
    for (const ImportTarget& target : ImportTargets())
        if (utf8(target.caption) == caption)
            return &target;
    return nullptr;
}

std::vector<TargetColumn> TargetColumns(db::Connection& connection, const ImportTarget& target)
{
    std::vector<TargetColumn> columns;
    db::DataSet fields(&connection);
    common::OpenModuleFields(connection, utf8(target.dataNo), fields);
    if (!fields.isOpen())
        return columns;
    for (fields.first(); !fields.eof(); fields.next())
        if (fields.fieldByName(QStringLiteral("ClientVisibleFlag")).asBoolean())
            columns.push_back({fields.fieldByName(QStringLiteral("CClientName")).asString(),
                               fields.fieldByName(QStringLiteral("SqFieldName")).asString()});
    return columns;
}

QStringList AutoMapImportFields(const ImportTarget& target, const QStringList& sourceColumns,
                                const std::vector<TargetColumn>& targetColumns)
{
    std::vector<TargetColumn> captions = targetColumns;
    captions.push_back({utf8(target.codeCaption), utf8(target.codeField)});
    captions.push_back({utf8(target.nameCaption), utf8(target.nameField)});
    QStringList mapped;
    for (const QString& source : sourceColumns) {
        QString field;
        for (const TargetColumn& column : captions)
            if (column.caption.compare(source.trimmed(), Qt::CaseInsensitive) == 0) {
                field = column.field;
                break;
            }
        mapped << field;
    }
    return mapped;
}

QStringList AccountTables(db::Connection& source)
{
    QStringList tables;
    db::forEachRow(source, QStringLiteral("Select Name From SysObjects Where XType='U' Order By Name"),
                   [&tables](const db::Row& row) { tables << row.toString(0); });
    return tables;
}

files::SourceTable ReadAccountTable(db::Connection& source, const QString& table)
{
    QString name = table;
    name.replace(QLatin1Char(']'), QStringLiteral("]]"));
    files::SourceTable result;
    std::vector<bool> dates;
    db::RowReader reader(
        [&](const db::Row& row) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i) {
                const db::Value value = row.value(i);
                if (value.isNull()) {
                    values << QString();
                } else if (value.type() == db::Value::Type::Real) {
                    values << files::numberText(value.toDouble());
                } else if (dates[std::size_t(i)]) {
                    const QDateTime when = value.toDateTime();
                    values << (!when.isValid() ? value.toString()
                               : when.time() == QTime(0, 0)
                                   ? when.date().toString(QStringLiteral("yyyy-MM-dd"))
                                   : when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                } else {
                    values << value.toString();
                }
            }
            result.rows.push_back(std::move(values));
        },
        [&](const std::vector<db::ColumnInfo>& columns) {
            for (const db::ColumnInfo& column : columns) {
                result.columns << column.name;
                dates.push_back(column.type == db::FieldType::DateTime);
            }
        });
    source.execute(QStringLiteral("select * from [%1]").arg(name), nullptr, &reader);
    return result;
}

void ApplyMemberCardDefaults(db::Connection& connection)
{
    connection.execute(QStringLiteral("Update QTCards Set CardType='普通会员卡' Where IsNull(CardType,'')=''"));
    connection.execute(QStringLiteral("Update QTCards Set SalesType='固定折扣' Where IsNull(SalesType,'')=''"));
    connection.execute(QStringLiteral("Update QTCards Set Discount=100 Where IsNull(Discount,0)=0"));
}

namespace {

using ReportLine = std::function<void(const QString&)>;

// The category (department) and brand names of the rows turned into their
// numbers: a category or department missing is created once, a brand only
// looked up. Each spelling is looked up once; one the account lacks is asked
// for again (a category made for another spelling may answer it). False when
// a category could not be made: the rows after it would need it too, so the
// import stops there (outcome.error says why).
bool numbersForNames(db::Connection& connection, const ImportTarget& target, std::vector<QStringList>& rows,
                     int typeColumn, int brandColumn, const ReportLine& line, ImportOutcome& outcome)
{
    QHash<QString, QString> brands, types;
    for (QStringList& row : rows) {
        if (brandColumn >= 0) {
            const QString brand = row.value(brandColumn);
            auto known = brands.constFind(brand);
            if (known == brands.constEnd())
                known = brands.insert(brand, numberOfName(connection, QStringLiteral("JBBrand"), QStringLiteral("BrandNo"),
                                                          QStringLiteral("BrandName"), brand)
                                                 .value_or(QString()));
            row[brandColumn] = *known;
        }
        if (typeColumn >= 0) {
            const QString name = row.value(typeColumn);
            if (name.isEmpty())
                continue;
            auto known = types.constFind(name);
            if (known == types.constEnd()) {
                std::optional<QString> number;
                try {
                    number = numberOfName(connection, utf8(target.typeTable), utf8(target.typeNoField),
                                          utf8(target.typeNameField), name);
                    if (!number)
                        number = CreateMissingType(connection, target, name);
                } catch (const db::Error& e) {
                    outcome.error = QStringLiteral("【") + name + QStringLiteral("】类别创建失败！\r\n      原因：") + e.message();
                    line(outcome.error);
                    return false;
                }
                known = types.insert(name, *number);
            }
            row[typeColumn] = *known;
        }
    }
    return true;
}

// The columns the insert names: the mapped columns the table has, then the
// numbers the import fills in, the key last.
QStringList insertColumns(const ImportTarget& target, const QStringList& targetFields, const QStringList& tableColumns,
                          int typeColumn)
{
    const QString keyField = utf8(target.keyField);
    const QString typeNameField = utf8(target.typeNameField);
    QStringList columns;
    for (const QString& field : targetFields) {
        const int i = indexOf(tableColumns, field);
        if (i >= 0)
            columns << tableColumns.at(i);
    }
    const auto addIf = [&](bool mapped, const QString& column) {
        if (mapped && indexOf(tableColumns, column) >= 0 && indexOf(columns, column) < 0)
            columns << column;
    };
    switch (target.kind) {
    case TargetKind::Goods:
        addIf(indexOf(targetFields, QStringLiteral("BrandName")) >= 0, QStringLiteral("BrandNo"));
        addIf(typeColumn >= 0 || indexOf(targetFields, typeNameField) >= 0, utf8(target.typeNoField));
        // Where the table keeps a download counter, each row takes the next one.
        addIf(true, QStringLiteral("DownLogNo"));
        break;
    case TargetKind::Client:
    case TargetKind::Supplier:
    case TargetKind::Employee:
        addIf(indexOf(targetFields, typeNameField) >= 0, utf8(target.typeNoField));
        break;
    case TargetKind::Category:
        addIf(true, QStringLiteral("ParentNo"));
        addIf(true, QStringLiteral("AutoCode"));
        break;
    case TargetKind::Cards: break;
    }
    columns.removeAll(keyField);
    columns << keyField;
    return columns;
}

// Where a column of the insert takes its value from.
enum class ValueFrom { Key, DownLog, ParentNo, AutoCode, Brand, TypeNo, Source };

struct ColumnPlan {
    QString column;
    ValueFrom from = ValueFrom::Source;
    int sourceColumn = -1;   // of ValueFrom::Source; -1: none
    bool numeric = false;    // a blank value is stored as 0
};

// What each column takes, worked out once for all rows.
std::vector<ColumnPlan> columnPlans(const ImportTarget& target, const QStringList& columns, const db::DataSet& shape,
                                    int typeColumn, int brandColumn, const std::function<int(const QString&)>& sourceOf)
{
    const QString keyField = utf8(target.keyField);
    const QString typeNoField = utf8(target.typeNoField);
    std::vector<ColumnPlan> plans;
    for (const QString& column : columns) {
        ColumnPlan plan{column};
        if (column.compare(keyField, Qt::CaseInsensitive) == 0)
            plan.from = ValueFrom::Key;
        else if (column.compare(QLatin1String("DownLogNo"), Qt::CaseInsensitive) == 0)
            plan.from = ValueFrom::DownLog;
        else if (target.kind == TargetKind::Category && column == QLatin1String("ParentNo"))
            plan.from = ValueFrom::ParentNo;
        else if (target.kind == TargetKind::Category && column == QLatin1String("AutoCode"))
            plan.from = ValueFrom::AutoCode;
        else if (column == QLatin1String("BrandNo") && brandColumn >= 0)
            plan.from = ValueFrom::Brand;
        else if (!typeNoField.isEmpty() && column == typeNoField && typeColumn >= 0)
            plan.from = ValueFrom::TypeNo;
        else
            plan.sourceColumn = sourceOf(column);
        const int index = shape.fieldIndex(column);
        plan.numeric = index >= 0 && shape.columnInfo(index).type == db::FieldType::Float;
        plans.push_back(plan);
    }
    return plans;
}

// Every row inserted on its own, its outcome told as a line. Keys and
// download numbers run on from the table's highest, read once: the
// transaction keeps other programs from writing the table meanwhile. A row
// that fails leaves them where they were, as its insert does. The rows go
// to the server some hundreds at a time, in a batch: a failing row fails
// it, the rows before it stay, and those after it go again, numbered on
// from the rows that stayed.
void insertRows(db::Connection& connection, const ImportTarget& target, const std::vector<QStringList>& rows,
                const QStringList& columns, const std::vector<ColumnPlan>& plans, int typeColumn, int brandColumn,
                int nameColumn, const ReportLine& line, ImportOutcome& outcome)
{
    const QString table = utf8(target.table);
    QStringList values;
    for (const QString& column : columns)
        values << QLatin1Char(':') + column;
    const QString insert
        = QStringLiteral("insert into %1(%2) values(%3) ").arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));

    // The highest key and download number, as the rows written so far leave them.
    struct Numbers {
        std::optional<db::Value> highestKey;
        std::optional<std::int64_t> highestDownLog;
    } numbers;
    const auto nextKey = [&](int width) {
        if (!numbers.highestKey)
            numbers.highestKey = common::HighestCode(connection, table, utf8(target.keyField));
        return common::NextCodeAfter(*numbers.highestKey, width);
    };
    // A row sent: its name, the numbers once it is written, and its count,
    // which its batch writes when the row went through.
    struct Sent {
        QString name;
        Numbers after;
        std::int64_t changed = -1;
    };
    constexpr std::size_t RowsAtATime = 500;
    std::vector<Sent> sent;
    sent.reserve(RowsAtATime);   // the batch holds each row's count by its address
    db::Parameters params;
    for (std::size_t next = 0; next < rows.size();) {
        const Numbers before = numbers;
        sent.clear();
        std::optional<db::Error> failure;
        try {
            db::Connection::Batch batch(connection);
            while (next + sent.size() < rows.size() && sent.size() < RowsAtATime) {
                const QStringList& row = rows[next + sent.size()];
                QString key;
                std::int64_t downLog = 0;
                for (const ColumnPlan& plan : plans) {
                    QString value;
                    switch (plan.from) {
                    case ValueFrom::Key: value = key = nextKey(target.keyWidth); break;
                    case ValueFrom::DownLog:
                        if (!numbers.highestDownLog)
                            numbers.highestDownLog = common::MaxOfField(connection, table, plan.column);
                        downLog = *numbers.highestDownLog + 1;
                        value = QString::number(downLog);
                        break;
                    case ValueFrom::ParentNo: value = QStringLiteral("0"); break;
                    case ValueFrom::AutoCode: value = nextKey(4); break;
                    case ValueFrom::Brand: value = row.value(brandColumn); break;
                    case ValueFrom::TypeNo: value = row.value(typeColumn); break;
                    case ValueFrom::Source: value = plan.sourceColumn < 0 ? QString() : row.value(plan.sourceColumn); break;
                    }
                    if (plan.numeric && value.trimmed().isEmpty())
                        value = QStringLiteral("0");
                    // A number reads as the line import reads it ("1,234.50"); anything else goes as typed, for the server to judge.
                    const std::optional<double> number = plan.numeric ? files::numberFromText(value) : std::nullopt;
                    params.set(plan.column, number ? db::Value(*number) : value.isEmpty() ? db::Value() : db::Value(value));
                }
                // The next row is numbered as if this one is written.
                const std::int64_t number = key.toLongLong();
                if (numbers.highestKey && (numbers.highestKey->isNull() || number > numbers.highestKey->toInt()))
                    numbers.highestKey = db::Value(number);
                if (numbers.highestDownLog)
                    numbers.highestDownLog = std::max(*numbers.highestDownLog, downLog);
                Sent& one = sent.emplace_back();
                one.name = nameColumn < 0 ? QString() : row.value(nameColumn);
                one.after = numbers;
                batch.add(insert, &params, &one.changed);
            }
            batch.run();
        } catch (const db::Error& e) {
            failure = e;
        }
        // The rows written are those before the first without its count.
        std::size_t written = 0;
        while (written < sent.size() && sent[written].changed >= 0)
            ++written;
        for (std::size_t i = 0; i < written; ++i)
            line(QStringLiteral("【") + sent[i].name + QStringLiteral("】导入成功！"));
        outcome.imported += int(written);
        next += written;
        if (!failure)
            continue;
        if (written == sent.size())
            throw *failure;   // none of the rows': the import stops, as its rows would have
        ++outcome.failed;
        line(QStringLiteral("【") + sent[written].name + QStringLiteral("】导入失败！\r\n      原因：") + failure->message());
        numbers = written > 0 ? sent[written - 1].after : before;
        ++next;
        if (!connection.inTransaction())
            connection.beginTrans();   // the server ended it (a full disk): the next rows go on in a new one
    }
}

void importInTransaction(db::Connection& connection, const ImportTarget& target, const files::SourceTable& source,
                         const QStringList& targetFields, const QStringList& sourceFields, const ReportLine& line,
                         const ImportReport& report, ImportOutcome& outcome)
{
    // The source column mapped to a target column, -1 when none.
    const auto sourceOf = [&](const QString& targetField) {
        const int i = indexOf(targetFields, targetField);
        return i < 0 ? -1 : source.columnIndex(sourceFields.at(i));
    };
    const QString typeNameField = utf8(target.typeNameField);
    const int typeColumn = typeNameField.isEmpty() ? -1 : sourceOf(typeNameField);
    const int brandColumn = target.kind == TargetKind::Goods ? sourceOf(QStringLiteral("BrandName")) : -1;
    std::vector<QStringList> rows = source.rows;
    if (!numbersForNames(connection, target, rows, typeColumn, brandColumn, line, outcome))
        return;

    db::DataSet shape(&connection);
    shape.setLockType(db::LockType::ReadOnly);
    shape.setCommandText(QStringLiteral("select * from %1 where 1=2").arg(utf8(target.table)));
    shape.open();
    const QStringList columns = insertColumns(target, targetFields, shape.fieldNames(), typeColumn);
    const std::vector<ColumnPlan> plans = columnPlans(target, columns, shape, typeColumn, brandColumn, sourceOf);

    if (report.clear)
        report.clear();
    line(QStringLiteral("--------------系统开始导入数据------------"));
    insertRows(connection, target, rows, columns, plans, typeColumn, brandColumn, sourceOf(utf8(target.nameField)), line,
               outcome);
    if (target.kind == TargetKind::Cards)
        ApplyMemberCardDefaults(connection);
    line(QStringLiteral("--------------系统开始导入数据完毕！------------"));
}

} // namespace

ImportOutcome ImportRows(db::Connection& connection, const ImportTarget& target, const files::SourceTable& source,
                         const std::vector<std::pair<QString, QString>>& mapping, const ImportReport& report)
{
    ImportOutcome outcome;
    QStringList sourceFields, targetFields;
    for (const auto& [from, to] : mapping)
        if (!from.isEmpty() && !to.isEmpty()) {
            sourceFields << from;
            targetFields << to;
        }
    if (targetFields.isEmpty())
        return outcome;
    const auto line = [&report](const QString& text) {
        if (report.line)
            report.line(text);
    };
    if (report.clear)
        report.clear();
    line(QStringLiteral("------------系统开始检查数据--------------"));
    const QString codeField = utf8(target.codeField);
    const QString nameField = utf8(target.nameField);
    for (const auto& [field, caption] : {std::pair{codeField, target.codeCaption}, std::pair{nameField, target.nameCaption}})
        if (indexOf(targetFields, field) < 0) {
            outcome.error = QStringLiteral("导入初始化失败！原因：在目的字段中没有") + utf8(caption) + QStringLiteral("字段。");
            line(outcome.error);
            return outcome;
        }
    line(QStringLiteral("------------检查数据完毕！--------------"));
    outcome.started = true;

    // One transaction for the whole import (unless the caller holds one):
    // each row still stands alone, its failed insert undone by itself.
    const bool ownTransaction = !connection.inTransaction();
    if (ownTransaction)
        connection.beginTrans();
    const auto finish = [&] {
        if (ownTransaction && connection.inTransaction())
            connection.commitTrans();
    };
    try {
        importInTransaction(connection, target, source, targetFields, sourceFields, line, report, outcome);
    } catch (...) {
        // What was imported before the failure stays, as each row did alone.
        try {
            finish();
        } catch (const db::Error&) {
        }
        throw;
    }
    finish();
    return outcome;
}

} // namespace baseimport
