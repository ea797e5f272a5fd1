#pragma once
// 商品资料编辑: the editor of one goods (JBGoods), opened by the goods list and
// the goods picker. Besides the record's columns on its pages it keeps the
// goods' components (JBGoodsCombine) for goods that are assembled, the
// picture (a JPEG), the quality-inspection modes with their rates, and fills a
// new goods from the goods catalogue by barcode. A save numbers an empty goods
// code, checks the inputs in order and writes the goods and its components in
// one transaction.

#include "forms/RootSet.h"

#include <QImage>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ui {
class DataGrid;
class DBLookupCombo;
class DBRadioGroup;
}

namespace goods {

class TfrmGoodsEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmGoodsEdit(QWidget* owner = nullptr);
    ~TfrmGoodsEdit() override;

    // ---- Design ------------------------------------------------------------------------
    QTabWidget* pgcGoods;
    QWidget* tsBase;        // 基本信息
    QWidget* tsPrice;       // 其它价格
    QWidget* tsOther;       // 其他信息
    QWidget* tsCombine;     // 商品组成
    QWidget* tsCheck;       // 质检信息
    ui::DBEdit* edtGoodsCode;
    ui::DBEdit* edtGoodsName;
    ui::DBEdit* edtGoodsTypeName;   // read-only: the category's name
    QToolButton* btnGoodsType;
    ui::DBLookupCombo* cbxBrand;
    ui::DBEdit* edtBarCode;
    ui::DBEdit* edtBaseUnit;
    ui::DBEdit* edtSmallUnit;
    ui::DBEdit* edtSmallUnitQty;
    ui::DBEdit* edtBigUnit;
    ui::DBEdit* edtBigUnitQty;
    QLineEdit* edtCostPrice;        // read-only, masked without the cost right
    ui::DBCheckBox* chkCombine;     // 可拆分/组装
    QLabel* imgPicture;
    QPushButton* btnAddPicture;     // 新增图片
    QPushButton* btnDeletePicture;  // 删除图片
    ui::DataGrid* dbgCombine;
    db::DataSet* dtsCombine;        // the component lines, kept in memory until the save
    db::DataSet* dtsBarCode;        // the goods' extra barcodes
    db::DataSet* dtsBrand;
    QMenu* popCombine;              // 删除行
    // Inspection per area: CG purchase, XS sales (not shown), SC production,
    // WW outsourcing, KC stock.
    struct InspectionArea {
        QString prefix;
        ui::DBRadioGroup* mode = nullptr;
        ui::DBEdit* acceptRate = nullptr;   // 允收率
        ui::DBEdit* rejectRate = nullptr;   // 拒收率
        QWidget* rates = nullptr;           // the rate boxes and their captions
    };
    std::vector<InspectionArea> inspection;

    // ---- Operations ---------------------------------------------------------------------
    // True when another goods has this barcode, or any goods (this one too)
    // holds it among its extra barcodes.
    bool IsBarCodeUsed(const QString& barCode);
    // Fills the current component line from that goods; a goods already on
    // another line is refused and the line removed.
    virtual void FillCombineLine(const QString& goodsNo);
    void LoadCombineLines();
    // Looks the text up as the name, then as the code of an active goods that
    // may be assembled; fills the current line on a hit, opens the goods
    // picker otherwise.
    void ResolveCombineGoods(const QString& text);
    void SaveCombineLines();
    // Fills the goods from the catalogue row of this barcode, if any.
    void PrefillFromCatalogue(const QString& barCode);
    // The picture: a file chosen by the user (a file that is not a picture is
    // refused), or none.
    bool LoadPictureFile(const QString& fileName);
    void ClearPicture();
    QImage picture() const { return picture_; }
    void StorePicture();
    // Opens the goods category dialog and takes the category picked.
    void PickGoodsType();
    // Shows the rate boxes of the areas inspected by sample; clears and hides
    // the others' (clearRates).
    void ApplyInspectionModes(bool clearRates);
    void ShowCombinePage(bool shown);
    void DeleteCombineLine();

    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

protected:
    void InitForm() override;
    void FormClose() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void SaveRecord() override;
    void AfterNewRecord() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildBasePage();
    QWidget* buildPricePage();
    QWidget* buildOtherPage();
    QWidget* buildCombinePage();
    QWidget* buildCheckPage();
    ui::DBEdit* boundEdit(const QString& field, const QString& objectName);
    void refreshCostPrice();
    void showPicture();
    void loadPictureFromRecord();
    void openBrands();
    void loadBarCodes();
    void enableOwnControls();
    // After a failed save whose record had reached the database inside the
    // rolled-back transaction: the record becomes pending again.
    void restorePendingRecord(bool adding);
    QString goodsKey() const;
    bool refuse(const QString& message, QWidget* focus);

    QImage picture_;
    bool pictureChanged_ = false;
    bool fillingLine_ = false;
};

} // namespace goods
