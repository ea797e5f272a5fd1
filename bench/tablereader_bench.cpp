// Workbooks read through the reader program (korvexread) as the imports
// read them: parts just within what the reader lets the parser do for one
// part (what a hostile file makes the reader parse for nothing: each must
// read in under 3 s): empty cells, cells of six attributes each, defined
// names in the workbook part (which every call parses again), character
// references in a text the reader skips; and a sheet at the cells' and the text's limits (524,287 rows of 4
// twelve-digit numbers below a header), its rows taken into the program.
// The plain side parses the same sheet part, unpacked by libzip, with
// QXmlStreamReader alone, counting its elements. The reads report the
// reader's processor time beside the program's.

#include "BenchServer.h"
#include "platform/files/TableSource.h"
#include "support/ProgramFolder.h"
#include "support/Workbooks.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <stdexcept>
#include <sys/resource.h>
#include <zip.h>

namespace {

// What the reader lets the parser do for one part: each element, attribute,
// text and reference one, and every 32 bytes one more; an eighth of it for
// the workbook part (platform/files/TableSource.cpp).
constexpr qint64 PartWork = qint64(10) * 1024 * 1024;
constexpr qint64 WorkbookPartWork = PartWork / 8;

// As many of a unit (so many tokens and references, so many bytes) as keep
// a part within its work, leaving room for its head and tail.
qint64 unitsWithin(int tokens, qint64 bytes, qint64 work = PartWork)
{
    return qint64(double(work - 4096) / (tokens + double(bytes) / 32));
}

const QByteArray EmptyCell = "<c r=\"A1\"/>";
const QByteArray SixAttributes = "<c r=\"A1\" s=\"0\" t=\"n\" cm=\"1\" vm=\"1\" ph=\"0\"/>";
const QByteArray DefinedName = "<definedName name=\"n\">S!$A$1</definedName>";
const QByteArray Reference = "&#20013;";
const qint64 EmptyCells = unitsWithin(2, EmptyCell.size());
const qint64 SixAttributeCells = unitsWithin(7, SixAttributes.size());
const qint64 DefinedNames = unitsWithin(3, DefinedName.size(), WorkbookPartWork);
const qint64 References = unitsWithin(1, Reference.size());
constexpr int NumberRows = 524287;

struct Workbooks {
    QTemporaryDir folder;
    QString empty = folder.filePath(QStringLiteral("empty.xlsx"));
    QString attributes = folder.filePath(QStringLiteral("attributes.xlsx"));
    QString names = folder.filePath(QStringLiteral("names.xlsx"));
    QString references = folder.filePath(QStringLiteral("references.xlsx"));
    QString numbers = folder.filePath(QStringLiteral("numbers.xlsx"));

    Workbooks()
    {
        files::setTableReaderProgram(testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/korvexread"));
        using testing_support::WorkbookPart;
        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        const QByteArray header = "<row><c t=\"inlineStr\"><is><t>A</t></is></c><c t=\"inlineStr\"><is><t>B</t></is></c>"
                                  "<c t=\"inlineStr\"><is><t>C</t></is></c><c t=\"inlineStr\"><is><t>D</t></is></c></row>";
        const QByteArray workbook = "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                                    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>";
        const WorkbookPart emptySheet(testing_support::worksheetHead() + testing_support::worksheetTail());
        if (!testing_support::writeXlsx(empty, {{sheet, WorkbookPart(testing_support::worksheetHead() + "<row r=\"1\">", EmptyCell,
                                                                     EmptyCells, "</row>" + testing_support::worksheetTail())}})
            || !testing_support::writeXlsx(attributes, {{sheet, WorkbookPart(testing_support::worksheetHead() + "<row r=\"1\">", SixAttributes,
                                                                             SixAttributeCells, "</row>" + testing_support::worksheetTail())}})
            || !testing_support::writeXlsx(names, {{QStringLiteral("xl/workbook.xml"),
                                                    WorkbookPart(workbook, DefinedName, DefinedNames, "</definedNames></workbook>")},
                                                   {sheet, emptySheet}})
            || !testing_support::writeXlsx(references, {{sheet, WorkbookPart(testing_support::worksheetHead(), Reference, References,
                                                                             testing_support::worksheetTail())}})
            || !testing_support::writeXlsx(numbers, {{sheet, WorkbookPart(testing_support::worksheetHead() + header,
                                                                          "<row>" + QByteArray("<c><v>123456789012</v></c>").repeated(4) + "</row>",
                                                                          NumberRows, testing_support::worksheetTail())}}))
            throw std::runtime_error("the workbooks could not be written");
    }
    static Workbooks& instance()
    {
        static Workbooks workbooks;
        return workbooks;
    }
};

// The processor time of the reader programs that ended so far, in ms.
double readersCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The time of the reads, the program's CPU time beside it and the reader's
// as a counter (reader_cpu_ms, per read).
void readThroughReader(benchmark::State& state, const QString& file, std::size_t rows)
{
    std::size_t read = 0;
    const double before = readersCpuMs();
    for (auto _ : state) {
        const auto source = files::TableSource::openWorkbook(file);
        read = source->read(source->tableNames().value(0)).rows.size();
    }
    if (read != rows)
        state.SkipWithError("the sheet read other rows");
    state.counters["rows"] = double(read);
    state.counters["reader_cpu_ms"] = (readersCpuMs() - before) / double(state.iterations());
}

void BM_ReaderPartAtElementLimit(benchmark::State& state)
{
    readThroughReader(state, Workbooks::instance().empty, 0);
}
BENCHMARK(BM_ReaderPartAtElementLimit)->Unit(benchmark::kMillisecond);

void BM_ReaderPartAtLimitInAttributes(benchmark::State& state)
{
    readThroughReader(state, Workbooks::instance().attributes, 0);
}
BENCHMARK(BM_ReaderPartAtLimitInAttributes)->Unit(benchmark::kMillisecond);

void BM_ReaderWorkbookPartAtLimitInDefinedNames(benchmark::State& state)
{
    readThroughReader(state, Workbooks::instance().names, 0);
}
BENCHMARK(BM_ReaderWorkbookPartAtLimitInDefinedNames)->Unit(benchmark::kMillisecond);

void BM_ReaderPartAtLimitInReferences(benchmark::State& state)
{
    readThroughReader(state, Workbooks::instance().references, 0);
}
BENCHMARK(BM_ReaderPartAtLimitInReferences)->Unit(benchmark::kMillisecond);

void BM_ReaderSheetAtCellLimit(benchmark::State& state)
{
    readThroughReader(state, Workbooks::instance().numbers, NumberRows);
}
BENCHMARK(BM_ReaderSheetAtCellLimit)->Unit(benchmark::kMillisecond);

// A QIODevice over one part of a zip.
class ZipPart : public QIODevice {
public:
    ZipPart(zip_t* archive, const char* name) : file_(zip_fopen(archive, name, 0)) { open(QIODevice::ReadOnly); }
    ~ZipPart() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const zip_int64_t n = zip_fread(file_, data, zip_uint64_t(size));
        return n <= 0 ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_;
};

void parseAlone(benchmark::State& state, const QString& file, qint64 elements)
{
    qint64 counted = 0;
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
        counted = 0;
        {
            ZipPart part(archive, "xl/worksheets/sheet1.xml");
            QXmlStreamReader xml(&part);
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement)
                    ++counted;
        }
        zip_discard(archive);
    }
    if (counted != elements)
        state.SkipWithError("the part holds other elements");
    state.counters["elements"] = double(counted);
}

void BM_PlainQXmlStreamReaderPartAtElementLimit(benchmark::State& state)
{
    parseAlone(state, Workbooks::instance().empty, EmptyCells + 3);
}
BENCHMARK(BM_PlainQXmlStreamReaderPartAtElementLimit)->Unit(benchmark::kMillisecond);

void BM_PlainQXmlStreamReaderSheetAtCellLimit(benchmark::State& state)
{
    parseAlone(state, Workbooks::instance().numbers, 2 + 13 + qint64(NumberRows) * 9);
}
BENCHMARK(BM_PlainQXmlStreamReaderSheetAtCellLimit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
