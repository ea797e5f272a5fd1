#pragma once
// 基础资料导入: the wizard that loads base data from an outside table. Page 0
// chooses the source kind, pages 1 to 3 name the workbook, the Access file
// or the other account, page 4 maps the source table's columns to the
// target's and runs the import, a line per row in the result box. The
// mapping lives in the temporary table #TImportBase of the wizard's
// connection, made anew whenever a source table is chosen, and is filled by
// caption where the source's column names equal the target's captions.

#include "forms/RootDialog.h"
#include "masterdata/baseimport/BaseImport.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace db {
class Connection;
class DataSet;
}
namespace files { class TableSource; }
namespace ui { class DataGrid; }

namespace baseimport {

// The result box as an import's report: its lines are shown as they come,
// a batch at a time (at most every tenth of a second, and the rest when the
// writer goes), so that ten thousand rows do not paint ten thousand times.
class ResultBoxWriter {
public:
    explicit ResultBoxWriter(QPlainTextEdit* box);
    ~ResultBoxWriter();
    ResultBoxWriter(const ResultBoxWriter&) = delete;
    ResultBoxWriter& operator=(const ResultBoxWriter&) = delete;
    ImportReport report();
    void flush();

private:
    QPlainTextEdit* box_;
    QStringList pending_;
    qint64 shownAt_ = 0;
};

class TfrmImportBaseInfo : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmImportBaseInfo(QWidget* parent = nullptr);
    ~TfrmImportBaseInfo() override;

    enum Page { SourcePage, ExcelPage, AccessPage, ServerPage, FieldsPage };

    QStackedWidget* pgcImport;
    // Page 0.
    QRadioButton* rbExcel;        // Excel 表格
    QRadioButton* rbAccess;       // Access 数据库
    QRadioButton* rbServer;       // SQL Server 数据库
    // Pages 1 and 2.
    QLineEdit* edtExcelPath;
    QLineEdit* edtAccessPath;
    QLineEdit* edtAccessPassword;
    // Page 3.
    QLineEdit* edtServer;
    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QLineEdit* edtDatabase;
    // Page 4.
    QComboBox* cmOrignTable;      // 源数据表：
    QComboBox* cmAimTable;        // 目的数据表：
    ui::DataGrid* dbgFields;
    db::DataSet* dtsFields;       // #TImportBase: SFieldName, DFieldName (and the caption shown)
    QPlainTextEdit* memResult;    // 导入结果
    QPushButton* suibtBeginImport;

    // ---- Handlers -------------------------------------------------------------------------
    void suibtSourceNextClick();
    void suibtBackClick();
    void BrowseClick(QLineEdit* path, const QString& filter);
    bool CheckSourceInput();
    bool ConnectSource();
    void cmAimbableChange();
    void cmbOrignTableChange();
    void AutoMapImportFields();
    void suibtBeginImportClick();

    const ImportTarget* currentTarget() const { return target_; }

protected:
    void InitForm() override;

private:
    QWidget* makeSourcePage();
    QWidget* makeFilePage(const QString& caption, QLineEdit*& path, const QString& filter, QLineEdit** password);
    QWidget* makeServerPage();
    QWidget* makeFieldsPage();
    QWidget* withButtons(QWidget* body, bool back, bool begin);
    void readSourceTable(const QString& table);

    std::unique_ptr<files::TableSource> fileSource_;
    std::unique_ptr<db::Connection> serverSource_;
    files::SourceTable sourceTable_;
    const ImportTarget* target_ = nullptr;
    std::vector<TargetColumn> targetColumns_;
};

} // namespace baseimport
