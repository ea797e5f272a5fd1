#pragma once
// A demo MDI window derived from the root form, for the form tests: a grid,
// a memo and two edits, a count of its init hook runs, and an init hook that
// can be made to fail.

#include "forms/RootMDI.h"
#include "platform/ui/DataGrid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <stdexcept>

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
    QString initError;   // when set, the init hook fails with this text
    QLineEdit* first;
    QPlainTextEdit* memo;
    ui::DataGrid* grid;
    QLineEdit* last;

    void InitForm() override
    {
        ++initRuns;
        if (!initError.isEmpty())
            throw std::runtime_error(initError.toStdString());
    }
};

} // namespace forms_test
