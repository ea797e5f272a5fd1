#pragma once
// The template designer: bands stacked on a page, text objects placed on them
// by dragging or by their properties, the window's data fields and variables
// offered for insertion, and a save that hands the template's bytes and its
// name to the caller.

#include "platform/print/ReportTemplate.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace print {

class ReportDataSource;
class ReportVariables;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    using SaveHandler = std::function<void(const QByteArray& bytes, const QString& name)>;

    // `name` is the template's name (the report name); `fields` and
    // `variables` are what the text objects may refer to.
    ReportDesigner(const ReportTemplate& layout, const QString& name, const QStringList& fields,
                   const QStringList& variables, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    // Captions for the fields, in the order of `fields`: the field list shows
    // them (the field's name in its tool tip); an empty caption shows the name.
    void setFieldCaptions(const QStringList& captions);

    // Called by 保存 and 另存为 with the bytes and the name saved under.
    void setSaveHandler(SaveHandler handler) { saveHandler_ = std::move(handler); }
    // Rows and variables for the preview button; without them the preview
    // shows the bands without rows.
    void setPreviewData(const ReportDataSource* source, const ReportVariables* variables);

    const ReportTemplate& layout() const { return layout_; }
    const QString& name() const { return name_; }
    bool isModified() const { return modified_; }

    // What the toolbar does, also for callers that drive the designer.
    void addBand(BandType type);
    void removeBand(BandType type);
    // Adds a text object to the band (adding the band when missing), selects it
    // and returns its index within the band.
    int addTextObject(BandType type, const QString& text = QString());
    void selectObject(BandType type, int index);
    void selectBand(BandType type);
    void deleteSelected();
    // Inserts "[name]" into the selected object's text (at the cursor), or
    // into a new object of the master data band when none is selected.
    void insertReference(const QString& name);
    // What a drop of a field from the list onto the page does: a new text
    // object "[name]" at the drop point (page coordinates, mm), in the band
    // under it, or in the master data band when the point is on no band.
    void dropReference(const QString& name, QPointF pagePoint);
    void save();
    void saveAs();        // asks for a name first
    void preview();
    // Closing with unsaved changes asks whether to save them first.
    void reject() override;

private:
    struct Selection {
        BandType band = BandType::MasterData;
        int object = -1;      // -1: the band itself
        bool valid = false;
    };

    void buildUi(const QStringList& fields, const QStringList& variables);
    void rebuild();                 // tree and canvas from the template
    void rebuildCanvas();
    void rebuildTree();
    void showProperties();
    void applyObjectProperties();
    void applyBandProperties();
    void applyPageProperties();
    void setModified();
    void objectMoved(BandType band, int index, QPointF topLeft);
    void treeSelectionChanged();
    void sceneSelectionChanged();
    TextObject* selectedObject();
    double bandTop(BandType type) const;  // on the canvas, in mm
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool confirmClose();

    ReportTemplate layout_;
    QString name_;
    bool modified_ = false;
    bool updating_ = false;
    Selection selection_;
    SaveHandler saveHandler_;
    const ReportDataSource* previewSource_ = nullptr;
    const ReportVariables* previewVariables_ = nullptr;

    QTreeWidget* tree_ = nullptr;
    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QListWidget* references_ = nullptr;
    QStackedWidget* propertyPages_ = nullptr;
    // object properties
    QPlainTextEdit* text_ = nullptr;
    QDoubleSpinBox *x_ = nullptr, *y_ = nullptr, *width_ = nullptr, *height_ = nullptr;
    QLineEdit* fontFamily_ = nullptr;
    QDoubleSpinBox* fontSize_ = nullptr;
    QCheckBox *bold_ = nullptr, *italic_ = nullptr, *underline_ = nullptr, *wordWrap_ = nullptr;
    QComboBox *hAlign_ = nullptr, *vAlign_ = nullptr;
    QCheckBox *frameLeft_ = nullptr, *frameTop_ = nullptr, *frameRight_ = nullptr, *frameBottom_ = nullptr;
    QLineEdit* numberFormat_ = nullptr;
    QComboBox* barcode_ = nullptr;   // 文本, Code128, EAN13
    // band properties
    QDoubleSpinBox* bandHeight_ = nullptr;
    // page properties
    QComboBox* paper_ = nullptr;
    QCheckBox* landscape_ = nullptr;
    QDoubleSpinBox *marginLeft_ = nullptr, *marginTop_ = nullptr, *marginRight_ = nullptr, *marginBottom_ = nullptr;
};

} // namespace print
