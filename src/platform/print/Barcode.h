#pragma once
// Barcode objects of print templates: a text object whose value is drawn as
// bars of a symbology instead of as text. The bars are encoded by libzint;
// the drawing fills the object's box, quiet zones included, so a scanner
// reads the printed label.

#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace print {

// The symbologies a template may name in TextObject::barcode.
inline const QString Code128 = QStringLiteral("Code128");
inline const QString Ean13 = QStringLiteral("EAN13");

struct BarcodeSymbol {
    double width = 0, height = 0;   // in modules, quiet zones included
    std::vector<QRectF> bars;       // dark bars, in modules from the top-left corner
    QString error;                  // why the data could not be encoded (no bars then)
    bool ok() const { return error.isEmpty() && !bars.empty(); }
};

// Encodes the data as the symbology ("Code128", "EAN13": twelve digits, or
// thirteen with a right check digit). An unknown symbology or data it cannot
// hold gives a symbol with its error.
BarcodeSymbol EncodeBarcode(const QString& symbology, const QString& data);

// Draws the symbol's bars stretched over the box, in black on white. False
// (nothing drawn) when the data cannot be encoded.
bool PaintBarcode(QPainter& painter, const QRectF& box, const QString& symbology, const QString& data);

} // namespace print
