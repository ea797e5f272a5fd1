#pragma once
// A compiled row filter in the syntax the forms write: comparisons of a field
// with a literal ("SerialNo=3", "dbName='x'", "btSelect=true", "F=Null",
// "F<>Null", "Name like 'ab*'"), joined with And / Or / Not and parentheses.
// Field names may be bracketed ("[Goods No]=1"); texts are in single quotes
// with '' for a quote; dates may be written #2024-01-31#.
//
// Text compares without regard to case and trailing blanks, as the server
// does. A comparison with a null field is false, except "F=Null"; Like takes
// * or % for any run of characters.

#include "platform/db/Connection.h"
#include "platform/db/DataSetCell.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class FilterExpression {
public:
    struct FieldRef {
        int column = -1;
        FieldType type = FieldType::Unknown;
    };
    // Returns column -1 for an unknown name.
    using FieldResolver = std::function<FieldRef(const QString& name)>;

    // Throws db::Error naming what is wrong (syntax, unknown field).
    static std::unique_ptr<FilterExpression> parse(const QString& text, const FieldResolver& resolve);
    ~FilterExpression();

    bool matches(const DataSetCell* record) const;

private:
    struct Node;
    class Parser;
    FilterExpression();
    bool evaluate(int node, const DataSetCell* record) const;
    bool compare(const Node& node, const DataSetCell* record) const;

    std::vector<Node> nodes_;
    std::vector<QString> texts_;   // the text behind literal cells; stable after parse
    int root_ = -1;
};

// Like with * and % as wildcards, without regard to case.
bool matchesLike(QStringView text, QStringView pattern);

} // namespace db
