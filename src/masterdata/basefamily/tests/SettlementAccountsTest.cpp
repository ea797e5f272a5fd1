// Settlement accounts: a new account's balance is its opening amount; a
// changed opening amount moves the stored balance by the difference, keeping
// what postings from other clients added meanwhile; continued entry carries
// no difference into the next account.

#include "masterdata/basefamily/RePayEdit.h"
#include "platform/db/DataSet.h"
#include "masterdata/basefamily/tests/BaseFamilyFixture.h"

#include <QComboBox>

using basefamily::TfrmBaseList;
using basefamily::TfrmRePayEdit;
using basefamily_test::BaseFamilyFixture;
using basefamily_test::typeInto;

TEST_F(BaseFamilyFixture, AnOpeningAmountChangeKeepsPostingsMadeMeanwhile)
{
    account.exec(QStringLiteral("Update JBAccountDetail Set BeginAmount=1000,Amount=3000 Where AccSubjectNo='002'"));
    std::unique_ptr<db::Connection> cashDesk = otherClient();
    TfrmBaseList* list = openList(QStringLiteral("frmRePayTypeInfo"));
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("AccSubjectNo"), db::Value(QStringLiteral("002"))));
    runEditor(list,
              [&](forms::TfrmRootSet& editor) {
                  auto& e = static_cast<TfrmRePayEdit&>(editor);
                  EXPECT_EQ(e.cbAccountObj->currentText(), QStringLiteral("银行存款"));
                  EXPECT_EQ(e.cbAccountObj->count(), 2) << "only the titles directly below 货币资金";
                  // A receipt posted by another client while the editor is open.
                  cashDesk->execute(QStringLiteral("Update JBAccountDetail Set Amount=Amount+500 Where AccSubjectNo='002'"));
                  typeInto(e.edtBeginAmount, QStringLiteral("1200"));
                  e.suichkContinue->setChecked(true);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  // The next account starts from a copy of this one.
                  typeInto(e.edtCode, QStringLiteral("003"));
                  typeInto(e.edtName, QStringLiteral("农业银行"));
                  typeInto(e.edtBeginAmount, QStringLiteral("500"));
                  e.suichkContinue->setChecked(false);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bEditClick(); });
    auto amounts = [&](const char* code) {
        const QString where = QStringLiteral(" From JBAccountDetail Where AccSubjectCode='%1'").arg(QLatin1String(code));
        return std::pair{account.scalar(QStringLiteral("Select BeginAmount") + where).toDouble(),
                         account.scalar(QStringLiteral("Select Amount") + where).toDouble()};
    };
    EXPECT_EQ(amounts("002"), (std::pair{1200.0, 3700.0})) << "the posting of 500 and the change of 200 both count";
    EXPECT_EQ(amounts("003"), (std::pair{500.0, 500.0})) << "a new account's balance is its opening amount";
}
