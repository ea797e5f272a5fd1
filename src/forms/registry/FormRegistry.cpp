/*
 * Parses a text table into a register of window classes and answers lookups against it. The first
 * call that reaches registry() builds it, and a line that does not parse throws from there.
 * Factories are attached by class name, and createForm joins the two: it finds the class, runs its
 * factory or falls back to TfrmNotBuilt, and passes the request on.
 */
#include "forms/registry/FormRegistry.h"

#include "forms/registry/NotBuiltForm.h"
#include "forms/RootForm.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

// Declared at global scope, because inside namespace forms it would name a different function.
QString formCatalogueTable();

namespace forms {

namespace {

[[noreturn]] void catalogueError(int line, const QString& what)
{
    throw std::logic_error(QStringLiteral("FormCatalogue.table:%1: %2").arg(line).arg(what).toStdString());
}

// The words are matched exactly, case included; an unknown one throws with its line number.
FormKind kindOf(const QString& word, int line)
{
    static const QHash<QString, FormKind> kinds = {
        {QStringLiteral("document"), FormKind::Document}, {QStringLiteral("list"), FormKind::List},
        {QStringLiteral("report"), FormKind::Report},     {QStringLiteral("window"), FormKind::Window},
        {QStringLiteral("dialog"), FormKind::Dialog},     {QStringLiteral("editor"), FormKind::Editor}};
    const auto it = kinds.find(word);
    if (it == kinds.end())
        catalogueError(line, QStringLiteral("unknown kind %1").arg(word));
    return *it;
}

struct Registry {
    std::vector<FormClass> classes;
    // Holds positions in classes, not pointers, because the vector moves its elements when it
    // grows.
    QHash<QString, std::size_t> index;
    QHash<QString, QString> documentTypes;   // 单据类型 -> class

    Registry()
    {
        const QStringList lines = formCatalogueTable().split(QLatin1Char('\n'));
        // The title is the rest of the line and may contain spaces. The two-word pattern below
        // allows none, so a document type cannot contain a blank.
        static const QRegularExpression classLine(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+(.+)$"));
        static const QRegularExpression typeLine(QStringLiteral("^(\\S+)\\s+(\\S+)$"));
        static const QRegularExpression freeLine(QStringLiteral("^(\\S+)$"));
        // Lines before the first section heading are class lines. The other sections refer to
        // classes by name, so a class has to be listed before they mention it.
        enum class Section { Classes, Types, Rights, Free } section = Section::Classes;
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (line == QLatin1String("[document types]")) {
                section = Section::Types;
                continue;
            }
            if (line == QLatin1String("[rights of the opener]")) {
                section = Section::Rights;
                continue;
            }
            if (line == QLatin1String("[free windows]")) {
                section = Section::Free;
                continue;
            }
            if (section == Section::Rights || section == Section::Free) {
                const QRegularExpressionMatch m = (section == Section::Rights ? typeLine : freeLine).match(line);
                // Line numbers are reported from 1 and count blank and comment lines, so they
                // match the table's text.
                if (!m.hasMatch())
                    catalogueError(i + 1, QStringLiteral("class expected"));
                FormClass* formClass = find(m.captured(1));
                if (!formClass || (section == Section::Rights && !find(m.captured(2))))
                    catalogueError(i + 1, QStringLiteral("class not catalogued"));
                if (section == Section::Rights)
                    formClass->rightsFrom = m.captured(2);
                else
                    formClass->free = true;
                continue;
            }
            if (section == Section::Types) {
                const QRegularExpressionMatch m = typeLine.match(line);
                if (!m.hasMatch())
                    catalogueError(i + 1, QStringLiteral("document type and class expected"));
                if (!find(m.captured(2)))
                    catalogueError(i + 1, QStringLiteral("class %1 is not catalogued").arg(m.captured(2)));
                // A document type listed twice keeps the later class, unlike a class listed twice,
                // where add keeps the first entry.
                documentTypes.insert(m.captured(1), m.captured(2));
                continue;
            }
            const QRegularExpressionMatch m = classLine.match(line);
            if (!m.hasMatch())
                catalogueError(i + 1, QStringLiteral("class, kind and title expected"));
            add({m.captured(1), kindOf(m.captured(2), i + 1), m.captured(3), {}});
        }
    }

    // Returns the existing entry when the name is already known and drops the new one. The
    // reference is good until the next add, which may reallocate the vector; the same holds for
    // pointers from find.
    FormClass& add(FormClass formClass)
    {
        const auto it = index.find(formClass.className);
        if (it != index.end())
            return classes[*it];
        index.insert(formClass.className, classes.size());
        classes.push_back(std::move(formClass));
        return classes.back();
    }

    FormClass* find(const QString& className)
    {
        const auto it = index.find(className);
        return it == index.end() ? nullptr : &classes[*it];
    }
};

Registry& registry()
{
    // Built on first use, so factories can be registered during static initialisation whatever the
    // order of the source files. If the constructor throws, the next call tries again.
    static Registry r;
    return r;
}

} // namespace

QString formNameOf(const QString& className)
{
    // Drops one leading capital T: "TfrmTypeBase" becomes "frmTypeBase". Other names come back
    // unchanged.
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

QString rightsModuleOf(const QString& moduleNo)
{
    // Takes a name without its T. If TfrmA has rightsFrom "TfrmB", "frmA" gives "frmB". It follows
    // one step, not a chain, and returns an unknown module as it came.
    const FormClass* formClass = registry().find(QLatin1Char('T') + moduleNo);
    return formClass && !formClass->rightsFrom.isEmpty() ? formNameOf(formClass->rightsFrom) : moduleNo;
}

const std::vector<FormClass>& formClasses()
{
    return registry().classes;
}

const FormClass* findFormClass(const QString& className)
{
    return registry().find(className);
}

QString documentFormOf(const QString& typeName)
{
    // An unknown type gives an empty string.
    return registry().documentTypes.value(typeName.trimmed());
}

void registerFormFactory(const QString& className, std::function<QWidget*()> create)
{
    FormClass* formClass = registry().find(className);
    // A class that the table does not list is added as a plain window titled with its form name,
    // so it can still be opened. Registering a class again replaces its factory.
    if (!formClass)
        formClass = &registry().add({className, FormKind::Window, formNameOf(className), {}});
    formClass->create = std::move(create);
}

bool opensModallyByDefault(const QString& className)
{
    const FormClass* formClass = findFormClass(className);
    // An unknown class counts as not modal.
    return formClass && (formClass->kind == FormKind::Dialog || formClass->kind == FormKind::Editor);
}

QWidget* createForm(const QString& className, const FormRequest& request)
{
    const FormClass* formClass = findFormClass(className);
    // An unknown class is an error, whereas a known class without a factory gets the TfrmNotBuilt
    // form.
    if (!formClass)
        throw std::invalid_argument(("no form class " + className).toStdString());
    QWidget* form = formClass->create ? formClass->create() : new TfrmNotBuilt(*formClass);
    // The request is set before the caller receives the form and can show it. A widget that is not
    // a TfrmRoot is returned without it.
    if (auto* root = qobject_cast<TfrmRoot*>(form))
        root->setRequest(request);
    return form;
}

} // namespace forms
