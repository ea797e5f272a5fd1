// Contains-searches through the trigram search index: the rows are those of
// the plain LIKE for every kind of text and pattern, the index stays in step
// with every way of writing, an older database gets it when opened, and it
// stays out of the catalogue.

#include "DbFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/tsql/TrigramSearch.h"

#include <QRegularExpression>
#include <optional>
#include <sqlite3.h>

namespace {

using dbtest::Rows;

// The texts searched: Chinese, mixed case, case pairs beyond ASCII, the
// wildcard characters as text, the lookalikes of k and s (which the index
// folds as the LIKE does) and of в (which it does not), trailing blanks, NULL.
const std::vector<std::pair<const char*, const char*>> kTexts = {
    {"G000123", "不锈钢六角螺栓"},
    {"G000124", "六角螺母 M8x30"},
    {"ABCdef", "mixed Case"},
    {"abcDEF", "MIXED case"},
    {"xAbCdEx", nullptr},
    {"ÄÖÜ-01", "groß und klein"},
    {"äöü-02", "GROSS UND KLEIN"},
    {"ΣΊΣΥΦΟΣ", "σίσυφος"},
    {"100% cotton", "a_b_c"},
    {"100 percent", "a1b1c"},
    {"[x]y", "x]y["},
    {"kelvin", "Kelvin \u212A"},
    {"mass", "ma\u017Fs"},
    {"MASS", "ǅungla ǆ"},
    {"abc  ", "İstanbul"},
    {nullptr, "NULL code"},
    {"quote\"d", "it's"},
    {"Вода", "ᲀода"},
};

// What is typed (the caller makes it a contains pattern with likeContains),
// and whether the index serves it.
struct Typed {
    // UTF-8, without wildcards of its own: a % or _ in it is meant as that character.
    const char* text;
    // True if trigramPhrase gives a phrase for the contains pattern made of the text. The rows
    // found must be the same either way.
    bool indexed;
};
// A trigram is three characters, so 螺栓 with two or m with one cannot be looked up, while 六角螺 with
// three can. Blanks count as characters: "c  " has three and is served.
const std::vector<Typed> kTyped = {
    {"螺栓", false},        // two characters
    {"六角螺", true},
    {"abcd", true},
    {"BCDE", true},
    {"äöü", true},
    {"ÄÖÜ-0", true},
    {"GROß", true},
    {"σίσ", true},          // final sigma folds with sigma in both
    {"вод", false},         // the LIKE takes ᲀ (rounded ve) for в, the index does not
    {"100%", true},
    {"0% c", true},
    {"a_b", true},
    {"[x]", true},
    {"]y[", true},
    {"vin", true},
    {"vin k", true},
    {"n \u212A", true},
    {"maſ", true},
    {"as", false},
    {"m", false},
    {"c  ", true},
    {"abc ", true},
    {"ef ", true},          // found after an update that changes only case and blanks
    {"ǆun", true},
    {"Ǆun", true},
    {"stan", true},
    {"e\"d", true},
    {"t's", true},
    {"zzz", true},
};
// Patterns as written, not typed: wildcards, other shapes, no text.
const std::vector<const char*> kPatterns = {"%a_c%", "%ab%cd%", "abc%", "%def", "%", "%%", "%[a-c]bc%", "%[^x]bc%", "%a%"};

// Keeps two tables with the same rows: KvSearch, declared for the search index over Code and Name,
// and KvPlain, which has no index and so gives the expected answer. A test that writes has to make
// the same change in both before it compares them. Memo is in neither index, for conditions the
// index cannot serve.
class SearchIndexTest : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // Declared by name before the table exists, so that creating KvSearch makes its index as
        // well; KvPlain is not declared and gets none.
        db::SearchIndex::declare(QStringLiteral("KvSearch"), {QStringLiteral("Code"), QStringLiteral("Name")});
        c = connect();
        for (const char* table : {"KvSearch", "KvPlain"})
            c->execute(QStringLiteral("Create Table %1 (Id int Primary Key, Code varchar(20) Null, Name nvarchar(40) Null, "
                                      "Memo varchar(20) Null)")
                           .arg(QLatin1String(table)));
        // Ids follow the order of kTexts from 1, and the tests name rows by them: 1 and 2 are the
        // G0001 codes, 3 is ABCdef, 6 and 7 are the umlaut pair, 8 is the Greek row.
        int id = 1;
        for (const auto& [code, name] : kTexts)
            insert(id++, code, name);
    }

    // Writes the same row to both tables. A nullptr becomes a null value, not an empty text, and
    // Memo is left null.
    void insert(int id, const char* code, const char* name)
    {
        for (const char* table : {"KvSearch", "KvPlain"}) {
            db::Parameters p;
            p.set(QStringLiteral("Id"), id);
            p.set(QStringLiteral("Code"), code ? db::Value(QString::fromUtf8(code)) : db::Value());
            p.set(QStringLiteral("Name"), name ? db::Value(QString::fromUtf8(name)) : db::Value());
            c->execute(QStringLiteral("Insert Into %1 (Id, Code, Name) Values (:Id, :Code, :Name)").arg(QLatin1String(table)), &p);
        }
    }

    // The ids the picker's condition finds in a table.
    QString found(const QString& table, const db::Value& pattern)
    {
        db::Parameters p;
        p.set(QStringLiteral("Code"), pattern);
        p.set(QStringLiteral("Name"), pattern);
        // The order has to be fixed, because an index search may come upon the rows in another
        // order than a scan and the ids are compared as one string, such as "1,2".
        const Rows rows = query(*c, QStringLiteral("Select a.Id From %1 a Where (a.Code like :Code Or a.Name like :Name) "
                                                   "Order By a.Id").arg(table), &p);
        QStringList ids;
        for (const auto& row : rows.rows)
            ids << row.front().toString();
        return ids.join(QLatin1Char(','));
    }

    // Every typed text and pattern finds the same rows through the index as
    // the plain LIKE over the table without one.
    void expectSameAsPlain(const std::string& when)
    {
        // The first pattern is a null value, for which a LIKE is true of no row; the index must
        // not find any either.
        std::vector<db::Value> patterns{db::Value()};
        for (const Typed& t : kTyped)
            patterns.emplace_back(db::likeContains(QString::fromUtf8(t.text)));
        for (const char* p : kPatterns)
            patterns.emplace_back(QString::fromUtf8(p));
        for (const db::Value& pattern : patterns)
            EXPECT_EQ(found(QStringLiteral("KvSearch"), pattern).toStdString(), found(QStringLiteral("KvPlain"), pattern).toStdString())
                << when << ": " << pattern.toString().toStdString();
    }

    // The SQLite text the connection runs for a statement with these values.
    std::string chosenText(const QString& tsql, const db::Parameters& params)
    {
        // The translated text still carries both forms of each searched LIKE. chooseSearchForms
        // keeps one of them, asking for each parameter whether its value gives a trigram phrase; a
        // parameter that is not in params counts as no, which leaves the plain LIKE. Only the
        // first step of the batch is looked at, so the statement has to be a single one.
        const auto batch = c->translate(tsql);
        return db::tsql::chooseSearchForms(batch->steps.front().sql.sql, [&](const QString& name) {
            const db::Parameter* p = params.find(name);
            return p && db::tsql::trigramPhrase(p->value).has_value();
        });
    }

    // Asks SQLite how it would run the chosen form, without running it. The last column of each
    // plan row is the readable description, such as a SCAN of a table or the use of a VIRTUAL
    // TABLE, and the tests look for those words.
    QString plan(const QString& tsql, const db::Parameters& params)
    {
        Rows rows;
        c->executeSqlite("EXPLAIN QUERY PLAN " + chosenText(tsql, params), &params, &rows);
        QStringList lines;
        for (const auto& row : rows.rows)
            lines << row.back().toString();
        return lines.join(QLatin1Char('\n'));
    }

    // Tests close or replace this connection to have a database opened anew; the helpers above use
    // whichever one is here.
    std::unique_ptr<db::Connection> c;
};

TEST_F(SearchIndexTest, IndexedSearchFindsTheRowsOfThePlainLike)
{
    expectSameAsPlain("as made");
    // Equal rows alone do not show that the index was used, since a search that falls back to the
    // LIKE finds them too. So the choice itself is checked for each text.
    for (const Typed& t : kTyped)
        EXPECT_EQ(db::tsql::trigramPhrase(db::likeContains(QString::fromUtf8(t.text))).has_value(), t.indexed) << t.text;
    // A phrase needs plain text between one leading and one trailing %. Here there is a wildcard
    // inside, as in "%ab%cd%", an end left open, as in "abc%", or too little text, as in "%a%".
    for (const char* p : kPatterns)
        EXPECT_FALSE(db::tsql::trigramPhrase(QString::fromUtf8(p)).has_value()) << p;
    // A number gives no phrase, though its digits would be long enough as a text, and neither does
    // a null.
    EXPECT_FALSE(db::tsql::trigramPhrase(db::Value(std::int64_t(12345))).has_value());
    EXPECT_FALSE(db::tsql::trigramPhrase(db::Value()).has_value());
}

TEST_F(SearchIndexTest, PickerSearchReadsThroughTheIndexOnlyWhenTheValueAllows)
{
    const QString picker = QStringLiteral("Select a.Id, a.Memo From KvSearch a Where a.Memo Is Null And (a.Code like :Code Or a.Name like :Name)");
    db::Parameters typed;
    typed.set(QStringLiteral("Code"), db::likeContains(QStringLiteral("G00012")));
    typed.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("G00012")));
    const QString indexed = plan(picker, typed);
    // the two columns in one search of the index
    EXPECT_EQ(indexed.count(QLatin1String("VIRTUAL TABLE")), 1) << indexed.toStdString();
    // The rows of a must be reached by the ids the index gives, not by reading the whole table.
    // The word boundary keeps other names that begin with a from matching.
    EXPECT_FALSE(indexed.contains(QRegularExpression(QStringLiteral("SCAN a\\b")))) << indexed.toStdString();

    // The same statement with a text of two characters, too short for a trigram: the choice hangs
    // on the value bound at the time, not on the statement.
    db::Parameters short_;
    short_.set(QStringLiteral("Code"), db::likeContains(QStringLiteral("G0")));
    short_.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("G0")));
    const QString scanned = plan(picker, short_);
    EXPECT_FALSE(scanned.contains(QLatin1String("VIRTUAL TABLE"))) << scanned.toStdString();
    EXPECT_EQ(found(QStringLiteral("KvSearch"), db::likeContains(QStringLiteral("G0"))), QStringLiteral("1,2"));
}

TEST_F(SearchIndexTest, OredSearchesOfOneIndexFindTheRowsOfThePlainLikes)
{
    // searched for the same text, for other texts, one of which the index
    // cannot serve, and none
    std::vector<std::pair<db::Value, db::Value>> values;
    // Each text is searched in both columns, then paired with the next one, the last with the
    // first by the modulo. The first pair of different texts is 螺栓 with 六角螺, of which the index
    // serves only the second.
    for (std::size_t i = 0; i < kTyped.size(); ++i) {
        const db::Value typed = db::likeContains(QString::fromUtf8(kTyped[i].text));
        values.emplace_back(typed, typed);
        values.emplace_back(typed, db::likeContains(QString::fromUtf8(kTyped[(i + 1) % kTyped.size()].text)));
    }
    // One side null: the condition then rests on the other column alone, and no row may be lost or
    // added by joining the two searches.
    values.emplace_back(db::Value(), db::likeContains(QStringLiteral("abcd")));
    values.emplace_back(db::likeContains(QStringLiteral("abcd")), QStringLiteral("%a_c%"));
    // And binds more tightly than Or, so the third condition means (Id > 3 And Code like) Or Name
    // like. Joining its two LIKEs into one search would wrongly apply the Id limit to both or to
    // neither. The others put a column without an index between the two, use one column twice, or
    // search again in a subquery with its own alias.
    const char* const wheres[] = {
        "(a.Code like :Code Or a.Name like :Name)",
        "a.Code like :Code Or a.Name like :Name Or a.Code like :Name",
        "a.Id > 3 And a.Code like :Code Or a.Name like :Name",
        "a.Code like :Code Or a.Name like :Name And a.Id > 3",
        "a.Id > 3 Or a.Code like :Code Or a.Name like :Name",
        "a.Code like :Code Or a.Memo like :Name Or a.Name like :Name",
        "a.Code like :Code Or a.Id In (Select b.Id From %1 b Where b.Name like :Name Or b.Code like :Code)",
    };
    for (const char* where : wheres) {
        // The condition is joined on before the table name is filled in, so the single arg call
        // also replaces the %1 inside the subquery.
        const QString statement = QStringLiteral("Select a.Id From %1 a Where ") + QString::fromUtf8(where)
                                + QStringLiteral(" Order By a.Id");
        for (const auto& [code, name] : values) {
            db::Parameters p;
            p.set(QStringLiteral("Code"), code);
            p.set(QStringLiteral("Name"), name);
            const auto ids = [&](const char* table) {
                QStringList found;
                for (const auto& row : query(*c, statement.arg(QLatin1String(table)), &p).rows)
                    found << row.front().toString();
                return found.join(QLatin1Char(',')).toStdString();
            };
            EXPECT_EQ(ids("KvSearch"), ids("KvPlain")) << where << ": " << code.toString().toStdString() << " / "
                                                       << name.toString().toStdString();
        }
    }
    // texts the index serves: one search of it for the ORed columns
    db::Parameters typed;
    // Two different texts, both long enough, must still share one search of the index, so MATCH
    // may stand in the text only once.
    typed.set(QStringLiteral("Code"), db::likeContains(QStringLiteral("abcd")));
    typed.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("case")));
    const std::string text = chosenText(QStringLiteral("Select a.Id From KvSearch a Where a.Code like :Code Or a.Name like :Name"), typed);
    EXPECT_EQ(QString::fromStdString(text).count(QLatin1String(" MATCH ")), 1) << text;
}

TEST_F(SearchIndexTest, TranslatorRewritesOnlyAnIndexedLikeItCanKeepExact)
{
    const auto rewritten = [&](const QString& where) {
        // Only the translation is looked at, not a result: hasSearchForms tells whether the text
        // carries a LIKE in both forms. The value of :P plays no part at this stage.
        const auto batch = c->translate(QStringLiteral("Select a.Id From KvSearch a Where ") + where);
        return db::tsql::hasSearchForms(batch->steps.front().sql.sql);
    };
    struct Case {
        const char* where;
        bool rewritten;
    };
    // Rewriting is allowed where null and false come to the same: in a plain Where, in a
    // subquery's own Where even under an outer Not, and in a Case When, where both go to Else. It
    // also needs an indexed column and a bare parameter as the pattern, so a literal, an Escape or
    // :P + '%' stays as written.
    const Case cases[] = {
        {"a.Code like :P", true},
        {"a.Code LIKE :P", true},
        {"Code like :P", true},
        {"a.Name Like :P And a.Id > 1", true},
        {"a.Id > 1 Or (a.Code like :P Or a.Name like :Q)", true},
        {"a.Code like :P Or a.Name like :Q", true},
        {"a.Id In (Select b.Id From KvSearch b Where b.Name like :P)", true},
        {"Not a.Id In (Select b.Id From KvSearch b Where b.Name like :P)", true},
        {"a.Memo like :P", false},                        // no index over it
        {"a.Code like 'abc%'", false},                    // a literal: written as it is
        {"a.Code not like :P", false},
        {"Not a.Code like :P", false},
        {"Not (a.Id > 1 And a.Code like :P)", false},     // NULL and false differ under NOT
        {"a.Code like :P Escape '!'", false},
        {"a.Code like :P + '%'", false},
        {"Case When a.Code like :P Then 1 Else 0 End = 1", true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rewritten(QString::fromUtf8(k.where)), k.rewritten) << k.where;
    // in the select list and in other statements the LIKE stays as it is
    const auto list = c->translate(QStringLiteral("Select Case When a.Code like :P Then 1 Else 0 End From KvSearch a"));
    EXPECT_FALSE(db::tsql::hasSearchForms(list->steps.front().sql.sql));
    const auto update = c->translate(QStringLiteral("Update KvSearch Set Memo = 'x' Where Code like :P"));
    EXPECT_FALSE(db::tsql::hasSearchForms(update->steps.front().sql.sql));

    // Not (...) with a searched LIKE keeps NULL apart from false: rows of a NULL code stay out of both.
    db::Parameters p;
    p.set(QStringLiteral("P"), db::likeContains(QStringLiteral("abc")));
    // Row 16 shows the difference. Its Code is null, so Id > 100 is false, the LIKE is null, false
    // Or null is null, and Not leaves it null: the row is not counted. An index form that gave
    // false for it would turn true under Not and count it.
    EXPECT_EQ(query(*c, QStringLiteral("Select Count(*) From KvSearch a Where Not (a.Id > 100 Or a.Code like :P)"), &p).rows.front().front().toInt(),
              query(*c, QStringLiteral("Select Count(*) From KvPlain a Where Not (a.Id > 100 Or a.Code like :P)"), &p).rows.front().front().toInt());
}

TEST(SearchForms, MarksInsideLiteralsAndNamesAreText)
{
    // The marks stand three times in this text: in a string literal, in a bracketed name, and in
    // the condition made by searchCondition. Only the last is a real choice; the first two have to
    // come through unchanged.
    const std::string sql = "SELECT '/*search:P*/x/*plain*/y/*end*/', [/*search:P*/] FROM t WHERE "
        + db::tsql::searchCondition(QStringLiteral("a.[C]"), QStringLiteral("P"), QStringLiteral("a.rowid"),
                                    QStringLiteral("[__fts_t]"), QStringLiteral("[__fts_t].[C]")).toStdString();
    const std::string plain = db::tsql::chooseSearchForms(sql, [](const QString&) { return false; });
    EXPECT_EQ(plain, "SELECT '/*search:P*/x/*plain*/y/*end*/', [/*search:P*/] FROM t WHERE a.[C] LIKE :P");
    // In the index form the LIKE still follows the search, so the index only narrows the rows down
    // and the LIKE decides. A row the index finds too freely is dropped again.
    const std::string indexed = db::tsql::chooseSearchForms(sql, [](const QString& name) { return name == QLatin1String("P"); });
    EXPECT_EQ(indexed, "SELECT '/*search:P*/x/*plain*/y/*end*/', [/*search:P*/] FROM t WHERE (a.rowid IN (SELECT rowid FROM "
                       "[__fts_t] WHERE [__fts_t].[C] MATCH tsql_search(:P)) AND a.[C] LIKE :P)");
}

TEST_F(SearchIndexTest, IndexKeepsInStepWithEveryWrite)
{
    // T-SQL statements
    for (const char* table : {"KvSearch", "KvPlain"}) {
        const QString t = QLatin1String(table);
        c->execute(QStringLiteral("Update %1 Set Name = 'renamed zzz' Where Id = 1").arg(t));
        c->execute(QStringLiteral("Update %1 Set Code = 'ABCDEF  ' Where Id = 3").arg(t));   // case and blanks only
        // Memo is not in the index, so this write must leave what the index holds for row 4 as it
        // was.
        c->execute(QStringLiteral("Update %1 Set Memo = 'memo' Where Id = 4").arg(t));
        c->execute(QStringLiteral("Delete From %1 Where Id = 2").arg(t));
        // Both right-hand sides read the values from before the update, so the two columns swap.
        // The index has to take out the old texts of both columns and put in the new ones, for two
        // rows in one statement.
        c->execute(QStringLiteral("Update %1 Set Code = Name, Name = Code Where Id In (6, 7)").arg(t));
    }
    insert(100, "late abcd", "晚到的螺栓");
    expectSameAsPlain("after statements");

    // a data set's write-back
    for (const char* table : {"KvSearch", "KvPlain"}) {
        // The set opens on Id 1, whose Name is changed. Later first() and next() lead to Id 3,
        // because Id 2 was deleted by the statements above, and that row is deleted. So an edit,
        // an insert and deletes all pass through the data set's own write-back.
        db::DataSet rows;
        rows.setConnection(c.get());
        rows.setCommandText(QStringLiteral("Select Id, Code, Name From %1 Order By Id").arg(QLatin1String(table)));
        rows.open();
        rows.edit();
        rows.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("written back abcd"));
        rows.post();
        rows.append();
        rows.fieldByName(QStringLiteral("Id")).setValue(200);
        rows.fieldByName(QStringLiteral("Code")).setValue(QStringLiteral("appended vin"));
        rows.post();
        rows.last();
        rows.deleteRecord();
        rows.first();
        rows.next();
        rows.deleteRecord();
    }
    expectSameAsPlain("after a data set's write-back");

    // a stored procedure's writes, inside the caller's transaction
    db::ProcedureRegistry::add(QStringLiteral("P_TestSearchWrites"), {{QStringLiteral("Table")}}, [](db::ProcedureCall& call) {
        // The table's name comes in as an argument, so one procedure makes the same three writes
        // in either table.
        const QString t = call.in("Table").toString();
        call.connection().execute(QStringLiteral("Update %1 Set Code = 'proc abcd' Where Id = 5").arg(t));
        call.connection().execute(QStringLiteral("Insert Into %1 (Id, Code, Name) Values (300, 'p300', 'σίσυφος abcd')").arg(t));
        call.connection().execute(QStringLiteral("Delete From %1 Where Id = 8").arg(t));
    });
    // Both calls share one transaction, and the index entries written inside it have to be there
    // after the commit.
    c->beginTrans();
    c->execute(QStringLiteral("Exec P_TestSearchWrites 'KvSearch'"));
    c->execute(QStringLiteral("Exec P_TestSearchWrites 'KvPlain'"));
    c->commitTrans();
    expectSameAsPlain("after a procedure");
    // a rolled-back transaction leaves the index as the table
    c->beginTrans();
    // Only KvSearch is emptied; KvPlain stays untouched as the measure. If the index kept the
    // deletions after the rollback, its searches would come back empty while the table has its
    // rows.
    c->execute(QStringLiteral("Delete From KvSearch"));
    c->rollbackTrans();
    expectSameAsPlain("after a rollback");
}

TEST_F(SearchIndexTest, DatabaseMadeBeforeTheIndexGetsItWhenOpened)
{
    // an account of before: the table, its rows, no index
    sqlite3* h = c->handle();
    // Taken away before the bulk insert below, so that none of the new rows is indexed as it is
    // written.
    db::SearchIndex::dropFor(h, QStringLiteral("main"), QStringLiteral("KvSearch"));
    // Ids 1000 to 31000 with both ends make 30001 rows, with codes C1000 to C31000. They are
    // written straight through SQLite, past the layer's translation.
    ASSERT_EQ(sqlite3_exec(h, "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i+1 FROM n WHERE i < 31000) "
                              "INSERT INTO KvSearch(Id, Code, Name) SELECT i, 'C' || i, 'bulk name ' || i FROM n", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The plain table gets the same rows, or the comparison at the end would fail. SELECT * fits
    // because SetUp gives both tables the same columns in the same order.
    ASSERT_EQ(sqlite3_exec(h, "INSERT INTO KvPlain SELECT * FROM KvSearch WHERE Id >= 1000", nullptr, nullptr, nullptr), SQLITE_OK);
    // The missing index is built on opening, so the connection has to be closed first. The handle
    // h is not valid after this.
    c.reset();

    std::vector<std::int64_t> reported;
    // Set before connect(), because the build runs inside it. The total counts the bulk rows and
    // those of kTexts together.
    db::SearchIndex::setBuildProgress([&](const QString& table, std::int64_t done, std::int64_t total) {
        EXPECT_EQ(table, QStringLiteral("KvSearch"));
        EXPECT_EQ(total, std::int64_t(30001 + kTexts.size()));
        reported.push_back(done);
    });
    c = connect();
    // Cleared as soon as the database is open: the callback refers to a local of this test and
    // must not be called by a later build.
    db::SearchIndex::setBuildProgress({});
    // At least two reports are needed, the start with 0 and the end with the full count; how many
    // lie between is left open.
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), std::int64_t(30001 + kTexts.size()));
    db::Parameters p;
    p.set(QStringLiteral("Code"), db::likeContains(QStringLiteral("C3099")));
    p.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("C3099")));
    EXPECT_TRUE(plan(QStringLiteral("Select a.Id From KvSearch a Where a.Code like :Code Or a.Name like :Name"), p)
                    .contains(QLatin1String("VIRTUAL TABLE")));
    // Eleven codes contain C3099: C3099 itself and C30990 to C30999.
    EXPECT_EQ(found(QStringLiteral("KvSearch"), db::likeContains(QStringLiteral("C3099"))), QStringLiteral("3099,30990,30991,30992,30993,30994,30995,30996,30997,30998,30999"));
    expectSameAsPlain("after the build on open");
}

TEST_F(SearchIndexTest, IndexStaysOutOfTheCatalogueAndGoesWithItsTable)
{
    EXPECT_EQ(scalar(*c, QStringLiteral("Select Count(*) From SysObjects Where Name Like '%fts%'")).toInt(), 0);
    // Shows that the count of 0 above means something: the catalogue does list the table, only not
    // its index.
    EXPECT_EQ(scalar(*c, QStringLiteral("Select Count(*) From SysObjects Where Name = 'KvSearch'")).toInt(), 1);
    // The index cannot be read by its own name through T-SQL either; the statement has to fail.
    EXPECT_TRUE(dbtest::errorOf([&] { c->execute(QStringLiteral("Select * From __fts_KvSearch")); }).has_value());

    // a backup restored as another database searches alike
    const QString file = outsideFile(QStringLiteral("acc1.bak"));
    c->execute(QStringLiteral("Backup Database Acc1 To Disk='%1'").arg(file));
    auto master = connect(QString());
dbtest::takeAsAccountTemplate(file);
    master->execute(QStringLiteral("Restore Database Acc3 From Disk='%1' With Replace").arg(file));
    // Replaces the fixture's connection, so that the helpers now read the restored database and
    // the comparison covers its index.
    c = connect(QStringLiteral("Acc3"));
    expectSameAsPlain("restored");

    // an indexed column dropped: the index is made again over the other
    c->execute(QStringLiteral("Alter Table KvSearch Drop Column Code"));
    c->execute(QStringLiteral("Alter Table KvPlain Drop Column Code"));
    db::Parameters p;
    // Two characters only, so this one goes by the plain LIKE and finds Id 1 alone.
    p.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("螺栓")));
    EXPECT_EQ(query(*c, QStringLiteral("Select Id From KvSearch Where Name like :Name"), &p).rows.size(), 1u);
    // Three characters, which the index can serve from Name alone now that Code is gone; it finds
    // Ids 1 and 2.
    p.set(QStringLiteral("Name"), db::likeContains(QStringLiteral("六角螺")));
    EXPECT_EQ(query(*c, QStringLiteral("Select Id From KvSearch Where Name like :Name Order By Id"), &p).rows.size(), 2u);

    // the table dropped and made again: a fresh index, no rows of before
    c->execute(QStringLiteral("Drop Table KvSearch"));
    c->execute(QStringLiteral("Create Table KvSearch (Id int Primary Key, Code varchar(20) Null, Name nvarchar(40) Null)"));
    c->execute(QStringLiteral("Insert Into KvSearch (Id, Code, Name) Values (1, 'again', '六角螺丝')"));
    // The parameters still hold 六角螺. Two rows of the dropped table had that text, so a single hit
    // shows that the new index serves the new row and kept none of the old ones.
    EXPECT_EQ(query(*c, QStringLiteral("Select Id From KvSearch Where Name like :Name"), &p).rows.size(), 1u);
    // Asked again because the index has been made anew twice since the first count, and each new
    // one has to stay out of the catalogue too.
    EXPECT_EQ(scalar(*c, QStringLiteral("Select Count(*) From SysObjects Where Name Like '%fts%'")).toInt(), 0);
}

} // namespace
