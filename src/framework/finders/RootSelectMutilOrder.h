#pragma once
// TfrmRootSelectMutilOrder: the modal dialog in which a production or
// outsourcing document picks lines of a source document. The documents are
// listed as in the one-document finder (without the status box); below, the
// lines of the current document, reread after every move in the documents
// and on "物料查找", narrowed by the caller's line condition and by the
// filter panel, whose controls each give a filter row (field, caption,
// operator tag, picker: FilterControlSetup). The lines live in memory; the
// operator ticks those he wants in the tick column, and 选择 hands the
// caller the ticked lines of the document current at that moment:
//
//   auto picker = framework::createLinePicker(QStringLiteral("frmSelectSCOrderMaterial"), this);
//   picker->MainCondition = ...; picker->DetailCondition = ...;
//   picker->WorkOn(connection());
//   picker->ShowModal();
//   if (!picker->SelectedOrderNo.isEmpty())
//       for (const QVariantMap& line : picker->PickedLines()) ...
//
// This base binds no Enter key and no double click.

#include "framework/finders/RootSelectOrder.h"

#include <QVariantMap>
#include <vector>

namespace framework {

class TfrmRootSelectMutilOrder : public TfrmRootSelectOrder {
    Q_OBJECT
public:
    TfrmRootSelectMutilOrder(const FinderSetup& setup, QWidget* owner);
    ~TfrmRootSelectMutilOrder() override;

    QString DetailCondition;     // the caller's condition on the lines; " 1=1 " when empty
    QString DetailSqlPattern;    // the lines template with one %s
    QString CategoryPath;        // AutoCode of the goods category chosen in the panel

    // One control of the filter panel with what it describes.
    struct FilterControl {
        FilterControlSetup setup;
        QWidget* control = nullptr;    // a QLineEdit or a ui::DateEdit
    };
    QWidget* pnlSimpleQuery;
    QPushButton* suibtMaterial;        // 物料查找
    QPushButton* btTickAll;            // 全选
    QPushButton* btClearAll;           // 全清
    std::vector<FilterControl> filterControls;
    db::DataSet* dtsFilterRows;

    void InitForm() override;
    void OpenDetailLines() override;

    // ---- Virtual hooks ---------------------------------------------------------------------
    // An extra condition on the documents: " 1=1 ".
    virtual QString GetMasterCondition();
    // " 1=1 " followed by the condition of the filter panel.
    virtual QString GetDetailCondition();

    // The panel as filter rows (the shape of XTFilterTemp), opened anew.
    void BuildFilterRows(db::DataSet& rows);

    // ---- Handlers -------------------------------------------------------------------------
    void suibtMaterialClick();
    void PickFor(int helpContext);
    // 选择: the edits posted, the current document recorded; closes.
    void btSelectLinesClick();

    // The ticked lines of the document chosen, in line order: field name to
    // value. Empty before 选择 or without a tick column.
    std::vector<QVariantMap> PickedLines() const;

protected:
    QString documentsHook() override { return GetMasterCondition(); }

private:
    void buildPanel();
    void tickAll(bool ticked);
    QString panelValue(const FilterControl& control) const;

    QString tickField_;
    std::vector<QVariantMap> picked_;
};

} // namespace framework
