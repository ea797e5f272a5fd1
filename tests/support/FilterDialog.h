#pragma once
// The advanced filter dialog answered by a test: the fields it offers are
// kept, the rows "<field> <operator> <value>" are added in order (each joined
// to the one before by 并且, or 或者 where asked) and the filter is confirmed.

#include "forms/FilterCondition.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

struct FilterRow {
    const char* field;     // the caption the dialog offers
    const char* op;        // 等于, 包含, …
    const char* value;
    bool orBefore = false; // joined to the row before by 或者
};

inline void answerFilter(ScriptedDialogs& script, std::vector<FilterRow> rows, QStringList* offered = nullptr)
{
    script.modal([rows = std::move(rows), offered](QDialog& frame) {
        frame.show();
        auto* dialog = frame.findChild<forms::TfrmFilterCondition*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        if (offered)
            for (int i = 0; i < dialog->cmbFieldName->count(); ++i)
                *offered << dialog->cmbFieldName->itemText(i);
        for (const FilterRow& row : rows) {
            const int field = dialog->cmbFieldName->findText(QString::fromUtf8(row.field));
            EXPECT_GE(field, 0) << "not offered: " << row.field;
            dialog->cmbFieldName->setCurrentIndex(field);
            dialog->cmbOperator->setCurrentText(QString::fromUtf8(row.op));
            dialog->edtValue->setText(QString::fromUtf8(row.value));
            dialog->cmbAndOr->setCurrentIndex(row.orBefore ? 1 : 0);
            dialog->suitbAdd->click();
        }
        dialog->suitbSave->click();
        return frame.result();
    });
}

} // namespace testing_support
