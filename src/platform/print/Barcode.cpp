/*
 * Turns data into dark rectangles measured in modules and paints them scaled to a box.
 * EncodeBarcode checks the input, has libzint lay the symbol out as vector rectangles and converts
 * those to modules; PaintBarcode calls it on every draw and keeps nothing between calls. Failures
 * travel as text in the symbol's error, which PaintBarcode reduces to false.
 */
#include "platform/print/Barcode.h"

#include <QPainter>
#include <memory>
#include <zint.h>

namespace print {

BarcodeSymbol EncodeBarcode(const QString& symbology, const QString& data)
{
    BarcodeSymbol out;
    int kind = 0;
    if (symbology.compare(Code128, Qt::CaseInsensitive) == 0)
        kind = BARCODE_CODE128;
    else if (symbology.compare(Ean13, Qt::CaseInsensitive) == 0)
        kind = BARCODE_EANX;
    if (kind == 0) {
        out.error = QStringLiteral("不支持的条码类型：") + symbology;
        return out;
    }
    if (data.isEmpty()) {
        out.error = QStringLiteral("条码内容为空");
        return out;
    }
    // The encoder's EANX kind also covers shorter EAN symbols, so the length is held to EAN-13
    // here.
    if (kind == BARCODE_EANX && (data.size() < 12 || data.size() > 13)) {
        out.error = QStringLiteral("EAN-13 条码须为 12 或 13 位数字：") + data;
        return out;
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = kind;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray bytes = data.toUtf8();
    int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<int>(bytes.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (rc >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromLatin1(symbol->errtxt);
        if (out.error.isEmpty())
            out.error = QStringLiteral("条码无法编码：") + data;
        return out;
    }
    // The vector is in zint's default scale (2 units a module).
    const double unit = symbol->scale > 0 ? 2.0 * symbol->scale : 2.0;
    out.width = symbol->vector->width / unit;
    out.height = symbol->vector->height / unit;
    // At scale 1 the unit is 2, so a rectangle at x 20 and 4 wide becomes a bar at module 10, 2
    // modules wide.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            out.bars.emplace_back(r->x / unit, r->y / unit, r->width / unit, r->height / unit);
    return out;
}

bool PaintBarcode(QPainter& painter, const QRectF& box, const QString& symbology, const QString& data)
{
    const BarcodeSymbol symbol = EncodeBarcode(symbology, data);
    // Tested before painting, so a failure leaves the box untouched and the divisions below never
    // meet a zero size.
    if (!symbol.ok() || symbol.width <= 0 || symbol.height <= 0)
        return false;
    // The axes scale separately: 113 modules in a box 226 wide give 2 units a module, whatever the
    // height.
    const double sx = box.width() / symbol.width;
    const double sy = box.height() / symbol.height;
    painter.save();
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : symbol.bars)
        painter.drawRect(QRectF(box.x() + bar.x() * sx, box.y() + bar.y() * sy, bar.width() * sx, bar.height() * sy));
    painter.restore();
    return true;
}

} // namespace print
