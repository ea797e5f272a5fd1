#pragma once
// The window a report item opens while its report is not built yet: the
// report's caption and a line saying so.

#include "forms/RootMDI.h"

namespace goods {

class TfrmReportPlaceholder : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    // itemName: the main-menu item's name; caption: the report's caption.
    TfrmReportPlaceholder(const QString& itemName, const QString& caption, QWidget* parent = nullptr);
};

} // namespace goods
