#pragma once
// The window that stands for a form not built yet: it carries the form's name
// and title, so it is found, counted and closed like the real one, and says
// that the window is not available yet, with the document number it was asked
// to open (the request's order number).

#include "forms/RootForm.h"

class QLabel;

namespace forms {

struct FormClass;

class TfrmNotBuilt : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmNotBuilt(const FormClass& formClass, QWidget* parent = nullptr);

    QString ClassName;       // "TfrmBuyOrder"

    QLabel* lblMessage;
    QLabel* lblOrderNo;

protected:
    void InitForm() override;
};

} // namespace forms
