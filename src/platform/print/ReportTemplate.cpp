/*
 * Keeps a report template as bands of text objects and converts it to and from JSON bytes. toBytes
 * and fromBytes mirror each other through objectToJson and objectFromJson, so a new property needs
 * both sides. The kBandTypes table links each band kind to its name in the file and its caption.
 * Bands are looked up by kind, and ensureBand adds a missing one at its place in the kind order;
 * fromBytes builds its bands that way too and throws std::runtime_error for input it refuses.
 */
#include "platform/print/ReportTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <stdexcept>

namespace print {

namespace {

// Written into each template and required by fromBytes; with another value here, templates saved
// before are no longer accepted.
const char* const kFormat = "korvex-report";
// fromBytes refuses a higher number than this. A missing version reads as 0 and is accepted.
constexpr int kVersion = 1;

struct BandTypeText {
    BandType type;
    const char* name;
    const char* caption;
};
// The names are stored in files, so renaming one makes templates that use it unreadable. The row
// order is the order allBandTypes() returns, while the place of a band in a template follows the
// enum values instead.
const BandTypeText kBandTypes[] = {
    {BandType::Title, "Title", "报表标题"},
    {BandType::PageHeader, "PageHeader", "页眉"},
    {BandType::ColumnHeader, "ColumnHeader", "栏标题"},
    {BandType::MasterData, "MasterData", "主数据"},
    {BandType::PageFooter, "PageFooter", "页脚"},
    {BandType::Summary, "Summary", "报表合计"},
};

BandType bandTypeFromName(const QString& name)
{
    for (const auto& t : kBandTypes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    // An unknown kind is an error rather than a default, since its objects would otherwise land in
    // the wrong band.
    throw std::runtime_error("unknown band kind " + name.toStdString());
}

QString hAlignName(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    }
    return {};
}

HAlign hAlignFromName(const QString& s)
{
    if (s == QLatin1String("center")) return HAlign::Center;
    if (s == QLatin1String("right")) return HAlign::Right;
    // A missing or unknown word falls back to left.
    return HAlign::Left;
}

QString vAlignName(VAlign a)
{
    switch (a) {
    case VAlign::Top: return QStringLiteral("top");
    case VAlign::Center: return QStringLiteral("center");
    case VAlign::Bottom: return QStringLiteral("bottom");
    }
    return {};
}

VAlign vAlignFromName(const QString& s)
{
    if (s == QLatin1String("top")) return VAlign::Top;
    if (s == QLatin1String("bottom")) return VAlign::Bottom;
    // The fallback is center here, not the first value, so a file without vAlign gets vertically
    // centered text.
    return VAlign::Center;
}

QJsonObject objectToJson(const TextObject& o)
{
    QJsonObject font{
        {"family", o.font.family}, {"size", o.font.pointSize},
        {"bold", o.font.bold}, {"italic", o.font.italic}, {"underline", o.font.underline},
    };
    QJsonObject frame{
        {"left", o.frame.left}, {"top", o.frame.top}, {"right", o.frame.right},
        {"bottom", o.frame.bottom}, {"width", o.frame.width},
    };
    QJsonObject object{
        {"name", o.name}, {"x", o.x}, {"y", o.y}, {"width", o.width}, {"height", o.height},
        {"text", o.text}, {"font", font}, {"hAlign", hAlignName(o.hAlign)},
        {"vAlign", vAlignName(o.vAlign)}, {"frame", frame}, {"wordWrap", o.wordWrap},
        {"numberFormat", o.numberFormat},
    };
    // The key is written only for barcode objects; objectFromJson reads a missing key as an empty
    // text, so nothing is lost.
    if (!o.barcode.isEmpty())
        object.insert("barcode", o.barcode);
    return object;
}

TextObject objectFromJson(const QJsonObject& j)
{
    TextObject o;
    o.name = j.value("name").toString();
    o.x = j.value("x").toDouble();
    o.y = j.value("y").toDouble();
    o.width = j.value("width").toDouble(o.width);
    o.height = j.value("height").toDouble(o.height);
    o.text = j.value("text").toString();
    const QJsonObject font = j.value("font").toObject();
    o.font.family = font.value("family").toString(o.font.family);
    o.font.pointSize = font.value("size").toDouble(o.font.pointSize);
    o.font.bold = font.value("bold").toBool();
    o.font.italic = font.value("italic").toBool();
    o.font.underline = font.value("underline").toBool();
    o.hAlign = hAlignFromName(j.value("hAlign").toString());
    o.vAlign = vAlignFromName(j.value("vAlign").toString());
    const QJsonObject frame = j.value("frame").toObject();
    o.frame.left = frame.value("left").toBool();
    o.frame.top = frame.value("top").toBool();
    o.frame.right = frame.value("right").toBool();
    o.frame.bottom = frame.value("bottom").toBool();
    o.frame.width = frame.value("width").toDouble(o.frame.width);
    o.wordWrap = j.value("wordWrap").toBool();
    o.numberFormat = j.value("numberFormat").toString();
    o.barcode = j.value("barcode").toString();
    return o;
}

int kindOrder(BandType t)
{
    // Bands are ordered by the numeric value of the enum, so reordering the enumerators changes
    // where ensureBand puts new bands.
    return static_cast<int>(t);
}

} // namespace

const std::vector<BandType>& allBandTypes()
{
    // Built from the table on the first call and kept until the program ends, so callers may hold
    // on to the reference.
    static const std::vector<BandType> all = [] {
        std::vector<BandType> v;
        for (const auto& t : kBandTypes)
            v.push_back(t.type);
        return v;
    }();
    return all;
}

QString bandTypeName(BandType type)
{
    for (const auto& t : kBandTypes)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return {};
}

QString bandTypeCaption(BandType type)
{
    for (const auto& t : kBandTypes)
        if (t.type == type)
            return QString::fromUtf8(t.caption);
    return {};
}

Band* ReportTemplate::band(BandType type)
{
    // The pointer leads into the bands vector; adding or removing a band can leave it dangling.
    for (Band& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const Band* ReportTemplate::band(BandType type) const
{
    // Casting const away is harmless because the other overload only reads, and the result is
    // const again.
    return const_cast<ReportTemplate*>(this)->band(type);
}

Band& ReportTemplate::ensureBand(BandType type)
{
    if (Band* b = band(type))
        return *b;
    // Finds the first band of a later kind, or the end. With kinds of order 0, 3 and 4 present,
    // order 2 goes in front of 3. This keeps bands sorted, provided they were sorted before.
    auto at = std::find_if(bands.begin(), bands.end(),
                           [&](const Band& b) { return kindOrder(b.type) > kindOrder(type); });
    Band fresh;
    fresh.type = type;
    // The insert may move the other bands, so references taken earlier must not be used
    // afterwards.
    return *bands.insert(at, fresh);
}

void ReportTemplate::removeBand(BandType type)
{
    // The band's objects go with it; without such a band nothing happens.
    bands.erase(std::remove_if(bands.begin(), bands.end(), [&](const Band& b) { return b.type == type; }),
                bands.end());
}

QString ReportTemplate::newObjectName() const
{
    // Takes the highest number in use plus one across the bands: Memo1, Memo7 and MemoX give
    // Memo8. Names whose rest is not a number are passed over, and gaps are not filled.
    int highest = 0;
    for (const Band& b : bands)
        for (const TextObject& o : b.objects)
            if (o.name.startsWith(QLatin1String("Memo"))) {
                bool ok = false;
                const int n = o.name.mid(4).toInt(&ok);
                if (ok)
                    highest = std::max(highest, n);
            }
    return QStringLiteral("Memo%1").arg(highest + 1);
}

QByteArray ReportTemplate::toBytes() const
{
    QJsonArray bandArray;
    for (const Band& b : bands) {
        QJsonArray objects;
        for (const TextObject& o : b.objects)
            objects.append(objectToJson(o));
        bandArray.append(QJsonObject{{"type", bandTypeName(b.type)}, {"height", b.height}, {"objects", objects}});
    }
    const QJsonObject pageJson{
        {"width", page.width}, {"height", page.height}, {"landscape", page.landscape},
        {"marginLeft", page.marginLeft}, {"marginTop", page.marginTop},
        {"marginRight", page.marginRight}, {"marginBottom", page.marginBottom},
    };
    const QJsonObject root{
        {"format", QString::fromLatin1(kFormat)}, {"version", kVersion}, {"page", pageJson}, {"bands", bandArray},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportTemplate ReportTemplate::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // The format mark is checked as well as the syntax, so other valid JSON is turned away instead
    // of loading as an empty template.
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || doc.object().value("format").toString() != QLatin1String(kFormat))
        throw std::runtime_error("not a print template");
    const QJsonObject root = doc.object();
    // Checked before anything else is read, because a later layout could be misread without
    // notice.
    if (root.value("version").toInt() > kVersion)
        throw std::runtime_error("the print template was made by a newer version of the program");
    ReportTemplate t;
    const QJsonObject p = root.value("page").toObject();
    t.page.width = p.value("width").toDouble(t.page.width);
    t.page.height = p.value("height").toDouble(t.page.height);
    t.page.landscape = p.value("landscape").toBool();
    t.page.marginLeft = p.value("marginLeft").toDouble(t.page.marginLeft);
    t.page.marginTop = p.value("marginTop").toDouble(t.page.marginTop);
    t.page.marginRight = p.value("marginRight").toDouble(t.page.marginRight);
    t.page.marginBottom = p.value("marginBottom").toDouble(t.page.marginBottom);
    for (const QJsonValue& v : root.value("bands").toArray()) {
        const QJsonObject bj = v.toObject();
        const BandType type = bandTypeFromName(bj.value("type").toString());
        // band() and ensureBand() work with one band per kind; without this check the objects of a
        // second one would be merged into the first.
        if (t.band(type))
            throw std::runtime_error("the print template holds two bands of kind " + bandTypeName(type).toStdString());
        // Sorts the bands into kind order whatever their order in the file. The reference stays
        // good for this pass, as the next insert comes only with the next band.
        Band& b = t.ensureBand(type);
        b.height = bj.value("height").toDouble(b.height);
        for (const QJsonValue& o : bj.value("objects").toArray())
            b.objects.push_back(objectFromJson(o.toObject()));
    }
    return t;
}

} // namespace print
