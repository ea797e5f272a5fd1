#include "platform/db/tsql/Batch.h"
#include "platform/db/NameCompare.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/Translator.h"

namespace db::tsql {

bool StatementFacts::touches(const QString& schema) const
{
    // Asked before every statement run in a transaction: the names are
    // compared in place, most of them told apart by their length.
    for (const TableName& t : tables)
        if (sameName(t.schema, schema))
            return true;
    for (const TableName& t : objectIds)
        if (sameName(t.schema, schema))
            return true;
    return false;
}

void StatementFacts::addTable(const TableName& table)
{
    for (const TableName& t : tables)
        if (t.name.compare(table.name, Qt::CaseInsensitive) == 0 && t.schema.compare(table.schema, Qt::CaseInsensitive) == 0)
            return;
    tables.push_back(table);
}

QString firstFromTable(const QString& tsql)
{
    try {
        const TokenList t(tsql, true);
        int depth = 0;
        for (int i = 0; i < t.size(); ++i) {
            if (t.isOp(i, "("))
                ++depth;
            else if (t.isOp(i, ")"))
                --depth;
            else if (depth == 0 && t.isWord(i, "from")) {
                QString name;
                for (int j = i + 1; j < t.size() && (t[j].is(Token::Kind::Word) || t[j].is(Token::Kind::Name)); j += 2) {
                    name = t[j].is(Token::Kind::Name) ? t[j].value : t.text(j).toString();
                    if (!t.isOp(j + 1, "."))
                        break;
                }
                return name.toLower();
            }
        }
    } catch (const Error&) {
        // an unclosed literal: no table to tell
    }
    return {};
}

} // namespace db::tsql
