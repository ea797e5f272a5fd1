#pragma once
// A demo MDI window derived from the root form, for the form tests: a grid,
// a memo and two edits, and a count of its init hook runs.

#include "forms/RootMDI.h"
#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace forms_test {

class TfrmRootDemo : public forms::TfrmRootMDI {
    Q_OBJECT
public:
    explicit TfrmRootDemo(const QString& formName = QStringLiteral("frmRootDemo"), QWidget* parent = nullptr)
        : TfrmRootMDI(formName, parent)
    {
        setWindowTitle(QStringLiteral("演示窗口"));
        auto* layout = new QVBoxLayout(this);
        first = new QLineEdit(this);
        memo = new QPlainTextEdit(this);
        grid = new ui::DataGrid(this);
        last = new QLineEdit(this);
        layout->addWidget(first);
        layout->addWidget(memo);
        layout->addWidget(grid);
        layout->addWidget(last);
    }

    int initRuns = 0;
    QLineEdit* first;
    QPlainTextEdit* memo;
    ui::DataGrid* grid;
    QLineEdit* last;

    void InitForm() override { ++initRuns; }
};

} // namespace forms_test
