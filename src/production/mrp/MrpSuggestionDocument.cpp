/*
 * Builds the bill window and the finder that every suggestion kind shares, with a SuggestionKind
 * supplying the tables, captions and flag. Saving goes through the base bill, with a member flag
 * telling DeleteDocument that the delete belongs to a save. Approval runs in its own transaction
 * over the functions of MrpSuggestions and then reloads the bill. Registration at the end ties
 * each kind to its window and finder, and both keep references to the kind, so the kinds must
 * outlive them.
 */
#include "production/mrp/MrpSuggestionDocument.h"

#include "production/mrp/MrpSuggestions.h"
#include "production/mrp/QryMrpAccount.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>

namespace mrp {

namespace {

// Derives the window's whole configuration from the kind. For TfrmMrpCG the form name becomes
// frmMrpCG and the detail query SQLSMrpCGDetail, so a kind's form name must keep its leading T and
// its two-letter ending.
framework::BillSetup suggestionSetup(const SuggestionKind& kind)
{
    const QString shortName = kind.form.mid(1);   // frmMrpSC
    framework::DocumentSetup document{
        .formName = shortName,
        .caption = kind.caption,
        .billTitle = kind.caption,
        .dataNo = QStringLiteral("SQLSMrpSC"),
        .detailDataNo = QStringLiteral("SQLSMrp") + kind.form.right(2) + QStringLiteral("Detail"),
        .mainTable = QStringLiteral("SCMrp"),
        .detailTable = kind.lines,
        .billName = QStringLiteral("MrpCal"),
        .sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity")},
        .totalFields = {},
        .finder = kind.finder,
    };
    // Each kind has its own flag column on the shared SCMrp row, so approving one kind leaves the
    // other two open.
    document.stateFlagField = kind.flag;
    document.writesHeader = false;
    document.rowDeletion = framework::RowDeletion::Unchecked;
    document.form.offersCopy = false;
    document.form.redCopy = false;
    using Rule = framework::ValidationRule;
    document.validation = {Rule::lines(QStringLiteral("GoodsNo"))};
    return {.document = std::move(document)};
}

// The finders: the runs, narrowed by the kind's approval.
class TfrmSelectMrpSuggestion : public framework::TfrmRootSelectOrder {
public:
    TfrmSelectMrpSuggestion(const framework::FinderSetup& setup, const SuggestionKind& kind, QWidget* owner)
        : TfrmRootSelectOrder(setup, owner), kind_(kind) {}
    QString GetStatusCondition() override
    {
        // A finder without its status box must not filter, so status 0 is used and the combo's
        // text is ignored.
        if (suicmbStatus->isHidden())
            return finderStatusCondition(kind_, 0);
        const QString status = suicmbStatus->currentText();
        return finderStatusCondition(kind_, status == QStringLiteral("未审核") ? 1 : status == QStringLiteral("已审核") ? 2 : 0);
    }

private:
    const SuggestionKind& kind_;
};

} // namespace

// The base is constructed before the member, so suggestionSetup reads the constructor's parameter.
// The member is a reference, which is why callers pass an element of the static suggestionKinds().
TfrmMrpSuggestion::TfrmMrpSuggestion(const SuggestionKind& kind) : TfrmRootOrderBill(suggestionSetup(kind)), kind(kind)
{
    // Suggestions come from MRP runs only.
    for (QAction* action : {bAdd, bRed, bCopy}) {
        action->setVisible(false);
        if (QPushButton* button = toolButton(action))
            button->hide();
    }
    // After the base's double click: the line's log, on its run and goods.
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] { dbgDetailDblClickLog(); });
    // Approval writes no approver or date.
    for (ui::DBEdit* edit : {suidbCheckMan, dbCheckDate}) {
        // The caption is found by name, the edit's object name plus "Label"; an edit without such
        // a label is simply hidden alone.
        if (QLabel* label = findChild<QLabel*>(edit->objectName() + QStringLiteral("Label")))
            label->hide();
        edit->hide();
    }
}

// The general line rules come first, and their refusal ends the check. The date check runs only
// for kinds with a badDates text, so purchase suggestions skip it; the first offending line's name
// goes into the message.
void TfrmMrpSuggestion::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, lines, errorText))
        return;
    if (kind.badDates.isEmpty())
        return;
    if (const std::optional<QString> name = common::FindBadDateRange(lines, QStringLiteral("SuggestDate"), QStringLiteral("FinishDate"),
                                                                     QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")))
        refuseInput(errorText, badDatesText(kind, *name));
}

void TfrmMrpSuggestion::SaveDocument(int flag, QString& errorText)
{
    saving_ = true;
    // The destructor resets the flag even when the base save throws. Left set, a later real delete
    // would keep the header of a run that has no lines any more.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{saving_};
    TfrmRootOrderBill::SaveDocument(flag, errorText);
}

void TfrmMrpSuggestion::DeleteDocument(const QString& orderNo, int)
{
    // An edit-save writes the lines again under the header it keeps.
    deleteSuggestions(connection(), kind, orderNo, saving_);
}

// Shared by both directions. A refusal comes back as text and an error as an exception, and the
// two are reported differently: the first as an information message after the commit, the second
// as an error after the rollback. Either way errorText is filled and the bill is not reloaded.
void TfrmMrpSuggestion::setApproval(bool approve, QString& errorText)
{
    // Without a master row the number is empty, which approveSuggestions refuses as an empty
    // document.
    const QString number = document->hasMasterRow() ? document->masterOrderNo() : QString();
    db::Connection& db = connection();
    db.beginTrans();
    try {
        errorText = approve ? approveSuggestions(db, kind, number) : unapproveSuggestions(db, kind, number);
        // Reached on a refusal too; the refusing paths return before the flag is written, so there
        // is no flag change to commit.
        db.commitTrans();
    } catch (const std::exception& e) {
        db.rollbackTrans();
        errorText = QString::fromUtf8(e.what());
        common::ShowError(errorText);
        return;
    }
    if (!errorText.isEmpty()) {
        ui::dialogs().message({.caption = QString(), .text = errorText, .icon = ui::MessageIcon::Information});
        return;
    }
    // Set before the reload so that the window comes back on the same run, now showing the new
    // flag.
    CurrentOrderNo = number;
    ReloadDocument();
}

void TfrmMrpSuggestion::AuditDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    setApproval(true, errorText);
}

void TfrmMrpSuggestion::UnauditDocument(db::DataSet&, db::DataSet&, QString& errorText)
{
    setApproval(false, errorText);
}

// Closes an open report before looking at the line, so at most the report for the current line
// remains. The new one gets this window as owner and its connection, and is filtered only after it
// is shown and activated.
void TfrmMrpSuggestion::dbgDetailDblClickLog()
{
    const QString name = forms::formNameOf(QStringLiteral("TfrmQryMrpAccount"));
    if (QWidget* open = ui::findMdiForm(name))
        ui::closeForm(open);
    db::DataSet& set = document->detail(0);
    if (!set.isOpen() || set.isEmpty() || !document->hasMasterRow())
        return;
    const QString goodsCode = set.fieldByName(QStringLiteral("GoodsCode")).asString().trimmed();
    if (goodsCode.isEmpty())
        return;
    QWidget* form = forms::createForm(QStringLiteral("TfrmQryMrpAccount"), {.connection = &connection()});
    ui::setOwner(form, this);
    ui::showMdi(form);
    ui::activateForm(form);
    if (auto* report = qobject_cast<TfrmQryMrpAccount*>(form))
        report->ShowRunGoods(document->masterOrderNo(), goodsCode);
}

void TfrmMrpSuggestion::ReverseDocument(db::DataSet&, db::DataSet&, QString&) {}

// Registers a window factory and a finder for each kind. The finder setups are matched to the
// kinds by position, so a new or moved kind needs the same change in the array. The array is
// static because the finder lambdas keep references to its elements after this function returns.
void registerSuggestionDocuments()
{
    // The finders, in the order of suggestionKinds().
    static const framework::FinderSetup finders[] = {
        {.name = "frmSelectMrpSC", .caption = "选择MRP生产计划单", .dataNo = "SQLSelectSMrpSC", .detailDataNo = "SQLSelectSMrpSCDetail"},
        {.name = "frmSelectMrpCG", .caption = "选择MRP采购计划单", .dataNo = "SQLSelectSMrpCG", .detailDataNo = "SQLSelectSMrpCGDetail"},
        {.name = "frmSelectMrpWW", .caption = "选择MRP委外计划单", .dataNo = "SQLSelectSMrpWW", .detailDataNo = "SQLSelectSMrpWWDetail"},
    };
    for (std::size_t i = 0; i < suggestionKinds().size(); ++i) {
        const SuggestionKind& k = suggestionKinds()[i];
        forms::registerFormFactory(k.form, [&k] { return new TfrmMrpSuggestion(k); });
        const framework::FinderSetup& setup = finders[i];
        framework::registerFinder(QString::fromUtf8(setup.name), [&setup, &k](QWidget* owner) {
            return std::make_unique<TfrmSelectMrpSuggestion>(setup, k, owner);
        });
    }
}

} // namespace mrp
