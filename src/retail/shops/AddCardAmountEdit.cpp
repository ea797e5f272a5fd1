/*
 * Runs the top-up form, where a lookup fills the card's number and balance and a save moves the
 * stored balance. Enter in the number edit, leaving it with a new number, and the button beside it
 * all lead to btSelectCardClick. Two values carry state between calls: balanceOf_ tells whether
 * the typed number still needs a lookup, and applied_ what the record has already put on its card.
 * InitForm and AfterNewRecord set both before SaveRecord hands applied_ to ApplyTopUpChange as the
 * starting point.
 */
#include "retail/shops/AddCardAmountEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace shops {

namespace {

forms::RecordEditorSetup topUpSetup()
{
    return {.formName = "frmAddCardAmountEdit", .caption = "储值卡冲值编辑", .savedMessage = "冲值成功"};
}

} // namespace

TfrmAddCardAmountEdit::TfrmAddCardAmountEdit(QWidget* owner) : TfrmRetailEdit(topUpSetup(), owner)
{
    auto* card = new QWidget;
    edtCardsCode = new ui::DBEdit(card);
    edtCardsCode->setObjectName(QStringLiteral("edtCardsCode"));
    edtCardsCode->setDataField(dtsBaseInfo, QStringLiteral("CardsCode"));
    btSelectCard = new QPushButton(QStringLiteral("......."), card);
    btSelectCard->setObjectName(QStringLiteral("btSelectCard"));
    btSelectCard->setAutoDefault(false);
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(edtCardsCode, 1);
    cardLayout->addWidget(btSelectCard);
    addInput(QStringLiteral("卡编号"), card);
    FirstInput = edtCardsCode;
    edtEndAmount = addEdit(QStringLiteral("上次卡余额"), QStringLiteral("EndAmount"), "edtEndAmount");
    edtAmount = addEdit(QStringLiteral("冲值金额"), QStringLiteral("Amount"), "edtAmount");
    edtAddDate = addEdit(QStringLiteral("冲值日期"), QStringLiteral("AddDate"), "edtAddDate");
    edtOperator = addEdit(QStringLiteral("经手人"), QStringLiteral("Operator"), "edtOperator");
    for (ui::DBEdit* readOnly : {edtEndAmount, edtAddDate, edtOperator})
        readOnly->setReadOnly(true);
    resize(380, 260);
    edtCardsCode->installEventFilter(this);
    connect(btSelectCard, &QPushButton::clicked, this, &TfrmAddCardAmountEdit::btSelectCardClick);
}

bool TfrmAddCardAmountEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCardsCode) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter looks the number up even when it is unchanged, and returning true keeps the
            // key from travelling on to the edit.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                btSelectCardClick();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !edtCardsCode->text().trimmed().isEmpty()
                   && edtCardsCode->text().trimmed() != balanceOf_) {
            // The edit writes what is typed into CardsCode as it goes: what
            // tells a new card is the code whose balance is shown.
            btSelectCardClick();
        }
    }
    return TfrmRetailEdit::eventFilter(watched, event);
}

void TfrmAddCardAmountEdit::btSelectCardClick()
{
    if (EditMode == ViewMode)
        return;
    db::DataSet card(&connection());
    masterdata::LookupCard(connection(), QStringLiteral("CardsCode"), edtCardsCode->text().trimmed(),
                                               QStringLiteral("CardType='储值卡'"), card);
    ui::beginEditing(*dtsBaseInfo);
    db::Field code = dtsBaseInfo->fieldByName(QStringLiteral("CardsCode"));
    db::Field balance = dtsBaseInfo->fieldByName(QStringLiteral("EndAmount"));
    if (card.isOpen() && !card.isEmpty()) {
        // The found card's own number replaces what was typed, and balanceOf_ is read from the
        // field after that write, so the next FocusOut compares equal and starts no second lookup.
        code.setAsString(card.fieldByName(QStringLiteral("CardsCode")).asString());
        balance.setAsFloat(card.fieldByName(QStringLiteral("Amount")).asFloat());
        balanceOf_ = code.asString();
    } else {
        // With the number gone, leaving the empty edit starts no lookup, and CheckInputs refuses a
        // save while the field is empty.
        code.clear();
        balance.clear();
        balanceOf_.clear();
    }
}

void TfrmAddCardAmountEdit::InitForm()
{
    TfrmRetailEdit::InitForm();
    applied_ = {};
    balanceOf_ = EditMode == AddMode ? QString() : fieldText(QStringLiteral("CardsCode"));
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        // The date comes from the server's clock, not the workstation's, and startOfDay drops the
        // time.
        dtsBaseInfo->fieldByName(QStringLiteral("AddDate"))
            .setAsDateTime(common::GetServerTime(connection()).date().startOfDay());
        dtsBaseInfo->fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
    } else {
        // An existing top-up has already changed its card, so its loaded amount is the baseline:
        // 100 edited to 150 must add just 50. Text that is no number counts as 0.
        applied_ = {fieldText(QStringLiteral("CardsCode")), fieldText(QStringLiteral("Amount")).toDouble()};
    }
    btSelectCard->setEnabled(EditMode != ViewMode);
}

void TfrmAddCardAmountEdit::AfterNewRecord()
{
    // Left as it was after a saved 100, the baseline would make a next top-up of 30 to the same
    // card change the balance by 30 - 100 = -70.
    applied_ = {};
    balanceOf_.clear();
}

bool TfrmAddCardAmountEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("CardsCode")).isEmpty())
        return Refuse(QStringLiteral("卡号不能为空"), edtCardsCode);
    if (fieldText(QStringLiteral("Amount")).isEmpty())
        return Refuse(QStringLiteral("冲值日期不能为空"), edtAmount);
    return true;
}

void TfrmAddCardAmountEdit::SaveRecord()
{
    const AppliedTopUp now{fieldText(QStringLiteral("CardsCode")), fieldText(QStringLiteral("Amount")).toDouble()};
    RunInTransaction([&] {
        TfrmRetailEdit::SaveRecord();
        ApplyTopUpChange(connection(), applied_, now);
    });
    // Moved on once the transaction has returned: saving the same record again then adds 0, while
    // an exception leaving the transaction keeps the old baseline for the retry.
    applied_ = now;
}

void TfrmAddCardAmountEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("冲值失败!"));
}

} // namespace shops
