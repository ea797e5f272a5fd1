#pragma once
// The header and footer inputs of a document bound to the fields of its
// master row: each shows its field whenever the master opens, scrolls or the
// field changes, and writes what the operator types back into the field.
// Line edits, date edits, check boxes and memos are handled.

#include <QObject>
#include <QString>
#include <vector>

class QWidget;
namespace db { class DataSet; }

namespace framework {

class FieldLinks : public QObject {
    Q_OBJECT
public:
    explicit FieldLinks(db::DataSet* master, QObject* parent = nullptr);

    // Binds the input to the field; the input carries the field name in its
    // "DataField" property (what tells a data-aware input from another).
    void link(QWidget* input, const QString& fieldName);
    // Shows the master's current values in every bound input.
    void refresh();

    static bool isDataAware(const QWidget* input);

private:
    void show(QWidget* input);
    void store(QWidget* input);

    db::DataSet* master_;
    std::vector<QWidget*> inputs_;
    bool showing_ = false;
};

} // namespace framework
