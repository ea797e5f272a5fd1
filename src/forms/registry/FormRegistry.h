#pragma once
// The form registry: every window that is opened by its class name, with its
// kind and title, read from FormCatalogue.table. A class whose form is built
// is registered with its factory, one line per form:
//
//     forms::registerForm<admin::TfrmUserInfo>();
//
// A class not registered yet opens a "not built yet" window carrying the
// form's name, so menus, the navigation form and drill-downs work before the
// form exists and keep working, untouched, once it does.

#include "forms/FormRequest.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace forms {

enum class FormKind { Document, List, Report, Window, Dialog, Editor };

struct FormClass {
    QString className;   // "TfrmBuyOrder"
    FormKind kind = FormKind::Window;
    QString title;       // caption of the placeholder
    std::function<QWidget*()> create;   // empty until the form is built
    // A window without a menu entry of its own (an editor, a line list):
    // the class whose module row and rights it takes, the window that opens it.
    QString rightsFrom;
    // A window meant to be free to every operator: it has no module row.
    bool free = false;
};

// "TfrmBuyOrder" -> "frmBuyOrder": the form's object name and its ModuleNo.
QString formNameOf(const QString& className);

// The module key whose rights a form of that name (its ModuleNo) is opened
// with: that of the window it takes its rights from, else its own.
QString rightsModuleOf(const QString& moduleNo);

// The catalogued classes, in the order of the table.
const std::vector<FormClass>& formClasses();
// The class of that name (case counts); null when it is not catalogued.
const FormClass* findFormClass(const QString& className);

// The class of the window that opens a document of the type name a report's
// row carries ("进货订单" -> "TfrmBuyOrder"); empty for a name not listed.
QString documentFormOf(const QString& typeName);

// Registers the factory of a built form; a class missing from the catalogue
// is added as a window.
void registerFormFactory(const QString& className, std::function<QWidget*()> create);

// Registers form class F by its class name (namespace dropped).
template <class F>
void registerForm()
{
    QString name = QString::fromLatin1(F::staticMetaObject.className());
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    registerFormFactory(name, [] { return new F(); });
}

// Dialogs and editors open modally where the opener does not say.
bool opensModallyByDefault(const QString& className);

// A new form of the class: the built one, or the "not built yet" window
// named like it, holding the request. An uncatalogued name throws
// std::invalid_argument.
QWidget* createForm(const QString& className, const FormRequest& request = {});

} // namespace forms
