#pragma once
// The pages of records a window keeps beside each other (the follow-up
// records of the client process window, the CRM code tables): each page a
// read-only grid over its template, its table and key and the editor that
// adds, changes and shows a record; and the actions on a page, as the
// popup items and the buttons run them.

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace db { class DataSet; }
namespace forms { class TfrmRoot; class TfrmRootSet; }
namespace ui { class DataGrid; }

namespace clients {

struct RecordPage {
    QString caption;
    QString templateText;     // one "%s"
    QString table;            // empty: a page that is only read
    QString keyField;
    QString name;             // appended to the popup captions
    QString editorForm;       // the module's own editor ("frmContactEdit")
    QString editorClass;      // or an editor of the form registry ("TfrmClientLevelEdit")
    QString linesTable;       // lines deleted with the record, by its key
    db::DataSet* data = nullptr;
    ui::DataGrid* grid = nullptr;
};

class RecordPageActions {
public:
    // The window the editors report their saves to and whose log lines they write.
    explicit RecordPageActions(forms::TfrmRoot& window);

    // The page whose editor was prepared last (-1: none); its data set is
    // requeried when an editor reports a save.
    int preparedPage = -1;
    // An editor of a page is showing (its saves are the page's, not the window's own).
    bool showing = false;

    // Opens the page on its template filled with the condition.
    void open(RecordPage& page, const QString& condition);
    // 新增: an empty organisation mark stops with "请在本单位信息中设置机构标志";
    // otherwise the page's editor on a new record of the client.
    void add(std::vector<RecordPage>& pages, int index, const QString& clientNo);
    // 修改 (ChangeMode) and 打开 (ViewMode) on the current row; back to the row.
    void edit(std::vector<RecordPage>& pages, int index, int mode, const QString& clientNo);
    // 删除: "系统默认，不能删除" for a shipped row, the question, the log line
    // (logText + key), the delete by the bound key (lines first) in one
    // transaction, "该记录可能已经发生业务关系！，不能删除" on a refusal;
    // then back to the row or the last one.
    void remove(std::vector<RecordPage>& pages, int index, const QString& logText);
    // After an editor's save.
    void requeryPrepared(std::vector<RecordPage>& pages);

    // The key of the page's current row; empty when none.
    static QString currentKey(const RecordPage& page);

private:
    forms::TfrmRootSet* prepare(std::vector<RecordPage>& pages, int index);
    void returnToRow(RecordPage& page, const QString& key, bool lastWhenGone);

    forms::TfrmRoot& window_;
};

} // namespace clients
