#pragma once
// TfrmSelectUnit: the units of a goods, to choose one. The caller appends one
// row per unit name (AppendUnit), runs ShowModal and reads Selected and
// SelectedUnit. The list lives in memory only.

#include "forms/RootDialog.h"

#include <QString>

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace masterdata {

class TfrmSelectUnit : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectUnit(QWidget* owner = nullptr);

    void AppendUnit(const QString& unitName);

    bool Selected = false;
    QString SelectedUnit;

    ui::DataGrid* dbgUnit;
    db::DataSet* dtsUnit;      // UnitName (20 characters), InitPrice

    void dbgUnitChoose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace masterdata
