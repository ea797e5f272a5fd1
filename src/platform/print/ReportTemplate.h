#pragma once
// A print template: page set-up and bands of text objects. Text objects hold
// literal text mixed with bracketed expressions: "[GoodsName]" (a data field),
// "[操作员]" (a variable), "[Quantity*Price]", "[SUM(Amount)]",
// "[ChangeToCh(SUM(Amount))]", "[PAGE#]" and "[TOTALPAGES]".
//
// Templates are kept as bytes (a JSON document) in XTReport.Report and in
// ".frf" files. All lengths are millimetres.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace print {

enum class BandType {
    Title,         // once, at the top of the first page
    PageHeader,    // at the top of every page
    ColumnHeader,  // below the page header, on every page with data
    MasterData,    // once per data row
    PageFooter,    // at the bottom of every page
    Summary,       // once, after the last data row
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct FontStyle {
    QString family = QStringLiteral("Noto Sans CJK SC");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontStyle&) const = default;
};

// Which sides of a text object get a line.
struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2;  // mm
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame&) const = default;
};

struct TextObject {
    QString name;           // "Memo1", unique within the template
    double x = 0, y = 0;    // within the band
    double width = 30, height = 6;
    QString text;           // literal text with [expressions]
    FontStyle font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Center;
    Frame frame;
    bool wordWrap = false;
    // Number format of the values in brackets, as a field's display format:
    // empty shows the general decimal form, "0.00" two decimals, "0.###" up
    // to three, "#,##0.00" with thousands separators, "******" a mask.
    QString numberFormat;
    // Empty: the value is drawn as text. "Code128" or "EAN13": it is drawn
    // as a barcode of that symbology filling the box (see Barcode.h).
    QString barcode;
    bool operator==(const TextObject&) const = default;
};

struct Band {
    BandType type = BandType::MasterData;
    double height = 8;
    std::vector<TextObject> objects;
    bool operator==(const Band&) const = default;
};

struct PageSetup {
    double width = 210;     // paper as held in portrait
    double height = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // The paper as laid out: width and height swapped in landscape.
    double layoutWidth() const { return landscape ? height : width; }
    double layoutHeight() const { return landscape ? width : height; }
    bool operator==(const PageSetup&) const = default;
};

class ReportTemplate {
public:
    PageSetup page;
    std::vector<Band> bands;   // in layout order of their kinds; at most one of each kind

    // The band of a kind, or null.
    Band* band(BandType type);
    const Band* band(BandType type) const;
    // Adds the band of that kind when missing (keeping the bands in kind order);
    // references to other bands do not survive an addition.
    Band& ensureBand(BandType type);
    void removeBand(BandType type);

    // A name "Memo<n>" not used by any object yet.
    QString newObjectName() const;

    QByteArray toBytes() const;
    // Throws std::runtime_error on bytes that are not a template.
    static ReportTemplate fromBytes(const QByteArray& bytes);

    bool operator==(const ReportTemplate&) const = default;
};

QString bandTypeName(BandType type);     // "Title", "MasterData", ...
QString bandTypeCaption(BandType type);  // "报表标题", "主数据", ...
const std::vector<BandType>& allBandTypes();

} // namespace print
