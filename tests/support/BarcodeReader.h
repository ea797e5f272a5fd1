#pragma once
// Reads barcodes back from an image with ZBar, as a scanner would read the
// printed page.

#include <QImage>
#include <QStringList>

namespace testing_support {

// The data of every barcode ZBar finds in the image, as "<symbology>:<data>"
// ("CODE-128:6901234567892", "EAN-13:6901234567892").
QStringList readBarcodes(const QImage& image);

} // namespace testing_support
