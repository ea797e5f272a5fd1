// The module boundary checks the build runs (db/tool/IncludeCheck.h,
// db/tool/TableCheck.h) on a small tree of modules: what a module's code and
// rows may name of another module, where a crossing is reported, and what the
// exceptions file allows.

#include "IncludeCheck.h"
#include "SourceError.h"
#include "TableCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace dbbuild;

// Each test gets its own temporary directory: SetUp writes the modules' manifests and table
// scripts, the test adds code, rows or an exceptions file, and the check then reads it all from
// disk under src().
class Boundaries : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString src() const { return dir.filePath(QStringLiteral("src")); }

    // Parent directories are made first because QFile::open does not create them. Truncate lets a
    // test write the same path twice, as exceptions.txt is below. The file closes when f goes out
    // of scope, so its text is on disk before a check reads it.
    void write(const QString& path, const QString& text)
    {
        const QString file = dir.filePath(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // base <- upper; side stands alone; the framework's module is every module's.
    void SetUp() override
    {
        write("src/masterdata/base/module.txt", "name: base\ntables: tables.sql\n");
        // One name is the start of the other, so a check that matched part of a name would report
        // BTable where only BTableType stands.
        write("src/masterdata/base/tables.sql", "Create Table BTable (No int)\nGO\nCreate Table BTableType (No int)\n");
        write("src/warehouse/upper/module.txt", "name: upper\ndepends: base\ntables: tables.sql\n");
        write("src/warehouse/upper/tables.sql", "-- the upper table\nCreate Table dbo.UTable (No int)\n");
        // No depends: line, so a table or header of base or upper named from side is a crossing.
        write("src/trade/side/module.txt", "name: side\n");
        write("src/framework/fw/module.txt", "name: fw\ntables: tables.sql\n");
        write("src/framework/fw/tables.sql", "Create Table FTable (No int)\n");
    }

    // The crossings as "file:line table module".
    static QStringList crossings(const BoundaryCheckResult& result)
    {
        QStringList out;
        for (const QString& error : result.errors) {
            // An error reads "<dir>/src/trade/side/Side.cpp:4: names table BTable of module base,
            // which module side ...". The part before the first ": " loses all up to "/src/"; the
            // part after it is cut at the first comma. The result is "trade/side/Side.cpp:4 names
            // table BTable of module base".
            const QString place = error.section(QStringLiteral(": "), 0, 0).section(QStringLiteral("/src/"), 1);
            const QString what = error.section(QStringLiteral(": "), 1).section(QLatin1Char(','), 0, 0);
            out << place + QLatin1Char(' ') + what;
        }
        return out;
    }
};

TEST_F(Boundaries, CodeNamesOnlyTablesOfTheModulesItDependsOn)
{
    // Nothing here may be reported: base is in upper's depends, and UTable is upper's own.
    write("src/warehouse/upper/Upper.cpp",
          "#include \"masterdata/base/BTable.h\"\n"                         // a file name, no statement
          "// Select * From UTable, never sent: BTableType\n"
          "auto a = QStringLiteral(\"Select * From btable b Join BTableType t On 1=1\");\n"
          "auto b = \"From FTable\";\n"                                      // the framework's: every module's
          "int UTable = 0;\n");
    write("src/trade/side/Side.cpp",
          "/* Delete UTable\n   in a comment */\n"
          "auto a = QStringLiteral(\"Select * From BTableTypes, XBTable, BTable_2\");\n"   // no whole name
          "auto b = QStringLiteral(\"Select * From \\nBTable\");\n"                        // line 4
          "char q = '\"'; auto c = u8\"Update UTABLE Set No=1\";\n"                          // line 5
          "auto d = R\"sql(Select 1\n"
          "From dbo.BTableType)sql\";\n"                                                   // line 7
          "auto e = QString::number(1'000) + \"Delete upper.UTable\";\n");                 // line 8
    write("src/trade/side/tests/SideTest.cpp", "\n\nauto t = \"Insert Into BTable Values(1)\";\n");
    // Both the table a rows block fills and the words inside its cells count as names. Of the cell
    // "FTable BTable" only BTable is reported, as FTable belongs to the framework.
    write("src/trade/side/side.rows",
          "# == rows UTable in a comment\n"
          "== rows UTable\n"                       // line 2: fills a table of upper
          "| No | Memo\n"
          "| 1 | FTable BTable\n"                 // line 4
          "== template SQLSide\n"
          "DataSql:\n"
          "    Select * From UTable\n");         // line 7

    const QStringList found = crossings(checkModuleTables(src(), {}));
    EXPECT_EQ(found, (QStringList{
                         "trade/side/Side.cpp:4 names table BTable of module base",
                         "trade/side/Side.cpp:5 names table UTABLE of module upper",
                         "trade/side/Side.cpp:7 names table BTableType of module base",
                         "trade/side/Side.cpp:8 names table UTable of module upper",
                         "trade/side/tests/SideTest.cpp:3 names table BTable of module base",
                         "trade/side/side.rows:2 names table UTable of module upper",
                         "trade/side/side.rows:4 names table BTable of module base",
                         "trade/side/side.rows:7 names table UTable of module upper",
                     }));
    const BoundaryCheckResult result = checkModuleTables(src(), {});
    ASSERT_FALSE(result.errors.isEmpty());
    // crossings() drops the text after the comma, so the advice is tested on the raw error. The
    // first one is Side.cpp:4, hence base.
    EXPECT_TRUE(result.errors[0].endsWith(
        QStringLiteral("which module side does not depend on; add base to the depends: line of %1 (or move the statement "
                       "to base behind a function or hook it registers)")
            .arg(QDir::cleanPath(src() + QStringLiteral("/trade/side/module.txt")))))
        << result.errors[0].toStdString();
}

TEST_F(Boundaries, ExceptionsAllowAPairAndANoteNamesALineNoLongerNeeded)
{
    write("src/trade/side/Side.cpp", "auto a = \"Select * From UTable\";\n");
    write("exceptions.txt", "# why\nside upper  moves to upper soon\nside base  gone already\n");
    const BoundaryCheckResult tables = checkModuleTables(src(), dir.filePath(QStringLiteral("exceptions.txt")));
    EXPECT_TRUE(tables.errors.isEmpty()) << tables.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tables.notes, QStringList{dir.filePath(QStringLiteral("exceptions.txt"))
                                        + QStringLiteral(":3: no table name of module base from side is left: the line can go")});

    write("exceptions.txt", "side nosuch  a module no manifest names\n");
    EXPECT_THROW(checkModuleTables(src(), dir.filePath(QStringLiteral("exceptions.txt"))), SourceError);
}

TEST_F(Boundaries, IncludesFollowTheSameDepends)
{
    // None of the included headers exists in the tree; the module is told from the path alone.
    write("src/warehouse/upper/Upper.cpp", "#include \"masterdata/base/Base.h\"\n#include \"framework/fw/Fw.h\"\n");
    write("src/trade/side/Side.cpp", "#include \"framework/fw/Fw.h\"\n\n  # include \"warehouse/upper/Upper.h\"\n");
    const QStringList found = crossings(checkModuleIncludes(src(), {}));
    EXPECT_EQ(found, QStringList{"trade/side/Side.cpp:3 includes \"warehouse/upper/Upper.h\" of module upper"});
}

} // namespace
