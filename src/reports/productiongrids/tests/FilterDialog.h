#pragma once
// The advanced filter dialog answered by a test: the fields it offers are
// kept, one row "<field> 等于 <value>" is added and confirmed.

#include "forms/FilterCondition.h"
#include "support/ScriptedDialogs.h"
#include "support/Text.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

namespace productiongridstest {

inline void answerFilterEquals(testing_support::ScriptedDialogs& script, const char* field, const char* value,
                               QStringList* offered)
{
    script.modal([=](QDialog& frame) {
        frame.show();
        auto* dialog = frame.findChild<forms::TfrmFilterCondition*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        for (int i = 0; i < dialog->cmbFieldName->count(); ++i)
            *offered << dialog->cmbFieldName->itemText(i);
        dialog->cmbFieldName->setCurrentIndex(dialog->cmbFieldName->findText(testing_support::u(field)));
        dialog->cmbOperator->setCurrentText(testing_support::u("等于"));
        dialog->edtValue->setText(testing_support::u(value));
        dialog->suitbAdd->click();
        dialog->suitbSave->click();
        return frame.result();
    });
}

} // namespace productiongridstest
