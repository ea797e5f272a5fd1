/*
 * Fits the shared form bases to the supplier tables, mostly by setting table, field and statement
 * names in constructors. The list window and the picker each build their own TfrmDemoSupplierEdit,
 * so a supplier gets the same defaults and the same check from either. The type window is paired
 * with its type edit form in the same way. The names are plain strings, so a misspelled one still
 * compiles and shows only when a form uses it.
 */
#pragma once
// Small descendants of the list, editor, picker and category bases over the
// supplier tables, as the base-data windows will be written: names and a
// few overrides.

#include "forms/RootBaseInfo.h"
#include "forms/RootSet.h"
#include "forms/Select.h"
#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QLineEdit>

namespace forms_test {

using testing_support::typeInto;

class TfrmDemoSupplierEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmDemoSupplierEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmSupplierEdit"), owner)
    {
        setWindowTitle(QStringLiteral("供应商编辑"));
        edtCode = addEdit(QStringLiteral("供应商编号"), QStringLiteral("SupplierCode"), "edtCode");
        edtName = addEdit(QStringLiteral("供应商名称"), QStringLiteral("SupplierName"), "edtName");
        chkStop = addCheck(QStringLiteral("停用"), QStringLiteral("StopFlag"), "chkStop");
        // DefaultTypeNo is read when a record is inserted, not when the form is built, so it can
        // be set at any time before that. When it is empty the type field is left alone.
        dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
            if (!DefaultTypeNo.isEmpty())
                record.fieldByName(QStringLiteral("SupplierTypeNo")).setAsString(DefaultTypeNo);
        });
    }

    // Assigned in the constructor body, so they hold nothing usable while the base constructor
    // runs.
    ui::DBEdit* edtCode;
    ui::DBEdit* edtName;
    ui::DBCheckBox* chkStop;

protected:
    // Returns false to refuse the record, after telling the user and putting the focus on the
    // field to fill. Only the code is required; an empty name passes.
    bool CheckInputs() override
    {
        if (fieldText(QStringLiteral("SupplierCode")).isEmpty()) {
            common::ShowInfo(QStringLiteral("供应商编号不能为空"));
            edtCode->setFocus();
            return false;
        }
        return true;
    }
    void FillDefaults() override
    {
        // Editing is started before the write below, and also when StopFlag turns out to have a
        // value already.
        ui::beginEditing(*dtsBaseInfo);
        // Only a null flag becomes 0; a stored 1 stays.
        if (dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).isNull())
            dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).setAsString(QStringLiteral("0"));
    }
};

class TfrmDemoSupplierInfo : public forms::TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmDemoSupplierInfo(const QString& formName = QStringLiteral("frmSupplierInfo"))
        : TfrmRootBaseInfo(formName)
    {
        setWindowTitle(QStringLiteral("供应商资料"));
        DataNo = QStringLiteral("SQLSupplier");
        // True for each row, so the list is not narrowed.
        ListCondition = QStringLiteral("1=1");
        MainTable = QStringLiteral("JBSupplier");
        TypeTable = QStringLiteral("JBSupplierType");
        TypeIdField = QStringLiteral("SupplierTypeNo");
        TypeCodeField = QStringLiteral("SupplierTypeCode");
        TypeNameField = QStringLiteral("SupplierTypeName");
        TypeParentField = QStringLiteral("ParentNo");
        TypeTreeCaption = QStringLiteral("供应商类别");
        EditForm = new TfrmDemoSupplierEdit(this);
    }
};

class TfrmDemoSelectSupplier : public forms::TfrmSelect {
    Q_OBJECT
public:
    explicit TfrmDemoSelectSupplier(QWidget* owner = nullptr) : TfrmSelect(QStringLiteral("frmSelectSupplier"), owner)
    {
        setWindowTitle(QStringLiteral("选择供应商"));
        // The picker's rows come under a different name from the record its edit form works on.
        // EditDataNo and EditModuleNo repeat the DataNo and the default form name of
        // TfrmDemoSupplierInfo, so a change there has to be made here as well.
        DataNo = QStringLiteral("SQLSelectSupplier");
        EditDataNo = QStringLiteral("SQLSupplier");
        EditModuleNo = QStringLiteral("frmSupplierInfo");
        KeyField = QStringLiteral("SupplierNo");
        CodeField = QStringLiteral("SupplierCode");
        NameField = QStringLiteral("SupplierName");
        TypeTable = QStringLiteral("JBSupplierType");
        TypeIdField = QStringLiteral("SupplierTypeNo");
        TypeCodeField = QStringLiteral("SupplierTypeCode");
        TypeNameField = QStringLiteral("SupplierTypeName");
        TypeParentField = QStringLiteral("ParentNo");
        TypeTreeCaption = QStringLiteral("供应商类别");
        EditForm = new TfrmDemoSupplierEdit(this);
    }
};

class TfrmDemoSupplierTypeEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmDemoSupplierTypeEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmSupplierTypeEdit"), owner)
    {
        setWindowTitle(QStringLiteral("供应商类别编辑"));
        // The same two columns that the list and the picker name as TypeCodeField and
        // TypeNameField.
        BindFields(QStringLiteral("SupplierTypeCode"), QStringLiteral("SupplierTypeName"));
    }
};

class TfrmDemoSupplierType : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmDemoSupplierType(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmSupplierType"), owner)
    {
        setWindowTitle(QStringLiteral("供应商类别"));
        // TypeCodeField and TypeParentField, which the list and the picker set, keep here whatever
        // the base gives them.
        TypeTable = QStringLiteral("JBSupplierType");
        TypeIdField = QStringLiteral("SupplierTypeNo");
        TypeNameField = QStringLiteral("SupplierTypeName");
        TypeTreeCaption = QStringLiteral("供应商类别");
        EditForm = new TfrmDemoSupplierTypeEdit(this);
    }
};

} // namespace forms_test
