// Form hosts: MDI sub-windows opened once per class or anew, modal runs
// through the dialog seam, owners, closing after the show; and window
// messages delivered synchronously.

#include "HostedForms.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using host_test::ClosesAfterShow;
using host_test::HostedForm;
using host_test::OtherForm;

namespace {

// Lets queued work run first, since that may ask for deletions, and then carries the deletions
// out. The second call is needed because processEvents does not perform deferred deletes when no
// event loop is running, as in these tests.
void flushDeletes()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives each test its own visible area and registers it as the one the open and show functions
// use.
struct MdiFixture : ::testing::Test {
    QMdiArea area;
    void SetUp() override
    {
        area.resize(800, 600);
        area.show();
        ui::setMdiArea(&area);
    }
    void TearDown() override
    {
        // The windows are closed and freed while the area is still registered; only then is the
        // registration dropped, before the area itself is destroyed.
        area.closeAllSubWindows();
        flushDeletes();
        ui::setMdiArea(nullptr);
    }
};

} // namespace

TEST_F(MdiFixture, OpenOncePerClassShowsTheOpenForm)
{
    HostedForm* first = ui::openMdiOnce<HostedForm>();
    HostedForm* second = ui::openMdiOnce<HostedForm>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(ui::findMdiForm(QStringLiteral("frmHosted")), first);

    OtherForm* other = ui::openMdiOnce<OtherForm>();
    EXPECT_NE(static_cast<QWidget*>(other), static_cast<QWidget*>(first)) << "a derived class is a class of its own";
    // Opens a second HostedForm although one is already there: one from the once-only calls, one
    // OtherForm and this one make three.
    ui::openMdiNew<HostedForm>();
    EXPECT_EQ(area.subWindowList().size(), 3);
}

TEST_F(MdiFixture, ClosingTheFormFreesItsSubWindow)
{
    // QPointers turn null when their object is destroyed, which is how the test sees that both the
    // form and its sub-window are gone.
    QPointer<HostedForm> form = ui::openMdiOnce<HostedForm>();
    QPointer<QMdiSubWindow> sub = ui::subWindowOf(form);
    ASSERT_TRUE(sub);
    form->refuseClose = true;
    // A refused close is reported as false and leaves the form on screen; the same call succeeds
    // once the form agrees.
    EXPECT_FALSE(ui::closeForm(form));
    EXPECT_TRUE(form->isVisible());
    form->refuseClose = false;
    EXPECT_TRUE(ui::closeForm(form));
    flushDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(MdiFixture, OwnedFormsCloseWithTheirOwner)
{
    QPointer<HostedForm> owner = ui::openMdiNew<HostedForm>();
    QPointer<OtherForm> owned = ui::openMdiNew<OtherForm>();
    ui::setOwner(owned, owner);
    EXPECT_EQ(ui::ownerOf(owned), owner.data());
    ui::closeForm(owner);
    flushDeletes();
    EXPECT_TRUE(owner.isNull());
    // The owner is freed during the first flush and the owned form closes only after that, so its
    // own deletion may need another round.
    flushDeletes();
    EXPECT_TRUE(owned.isNull());
}

// Closing a window brings back the one it was opened from while that is
// open, else the one used last before it; never the one the area happens
// to hold next in the order the windows were made.
TEST_F(MdiFixture, ClosingAWindowBringsBackItsOpenerElseTheOneUsedLast)
{
    // Each row opens a payment window, closes it and names the window that should then be active.
    // The second and third rows expect the ledger for different reasons: no opener was set, or the
    // opener is already closed.
    struct Case {
        const char* what;
        bool owned;           // the detail is opened from the ledger
        bool openerClosed;    // the ledger was closed before
        const char* expected; // the window active afterwards
    };
    const Case cases[] = {
        {"opened from the detail", true, false, "detail"},
        {"opened from the menu after using the ledger", false, false, "ledger"},
        {"its opener closed meanwhile", true, true, "ledger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<HostedForm> ledger = ui::openMdiNew<HostedForm>();
        ledger->setObjectName(QStringLiteral("ledger"));
        QPointer<HostedForm> detail = ui::openMdiNew<HostedForm>();
        detail->setObjectName(QStringLiteral("detail"));
        QPointer<HostedForm> summary = ui::openMdiNew<HostedForm>();
        summary->setObjectName(QStringLiteral("summary"));
        // The ledger used last, then the payment opened (from the detail or the menu).
        area.setActiveSubWindow(ui::subWindowOf(detail));
        // Activating detail, summary and ledger in turn makes the use order differ from the order
        // of creation. The summary was made just before the payment, so it would come up if
        // creation order decided; no row expects it.
        area.setActiveSubWindow(ui::subWindowOf(summary));
        area.setActiveSubWindow(ui::subWindowOf(ledger));
        QPointer<OtherForm> payment = ui::openMdiNew<OtherForm>();
        if (c.owned)
            ui::setOwner(payment, detail);
        area.setActiveSubWindow(ui::subWindowOf(payment));
        if (c.openerClosed) {
            ui::closeForm(detail);
            flushDeletes();
            // Closing the detail can move the activation, so the payment is made active again; its
            // own close must be what picks the next window.
            area.setActiveSubWindow(ui::subWindowOf(payment));
        }
        ui::closeForm(payment);
        flushDeletes();
        ASSERT_NE(area.activeSubWindow(), nullptr);
        EXPECT_EQ(area.activeSubWindow()->widget()->objectName(), QLatin1String(c.expected));
        // The next row creates windows with the same object names, so this row's must be gone
        // first.
        area.closeAllSubWindows();
        flushDeletes();
    }
}

// The owned form is asked to close once its owner is gone, not from inside
// the owner's destruction, whichever of the two goes first.
TEST_F(MdiFixture, AnOwnedFormClosesAfterItsOwnerIsFreedInAnyOrder)
{
    // The three ways a pair can end: the owner destroyed without a close, the owner closed
    // normally, and the owned form destroyed before its owner.
    enum class Gone { OwnerDeleted, OwnerClosed, OwnedDeletedFirst };
    for (Gone gone : {Gone::OwnerDeleted, Gone::OwnerClosed, Gone::OwnedDeletedFirst}) {
        SCOPED_TRACE(int(gone));
        QPointer<HostedForm> owner = ui::openMdiNew<HostedForm>();
        QPointer<OtherForm> owned = ui::openMdiNew<OtherForm>();
        ui::setOwner(owned, owner);
        switch (gone) {
        case Gone::OwnerDeleted:
            // Deleting the sub-window destroys the form inside it at once, with no event processed
            // in between. The owned form must therefore still exist, not yet asked to close, and
            // already report no owner.
            delete ui::subWindowOf(owner);
            ASSERT_TRUE(owned);
            EXPECT_EQ(owned->closes, 0) << "not while the owner is taken down";
            EXPECT_EQ(ui::ownerOf(owned), nullptr);
            break;
        case Gone::OwnerClosed: ui::closeForm(owner); break;
        case Gone::OwnedDeletedFirst:
            // With the owned form gone first, destroying the owner must cope with a link whose
            // other end no longer exists.
            delete ui::subWindowOf(owned);
            delete ui::subWindowOf(owner);
            break;
        }
        // Two rounds, because the owned form's close follows the owner's destruction and its
        // deletion follows that close.
        flushDeletes();
        flushDeletes();
        EXPECT_TRUE(owner.isNull());
        EXPECT_TRUE(owned.isNull()) << "the owned form goes with its owner";
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
}

TEST_F(MdiFixture, ACloseAskedForDuringTheShowHappensAfterIt)
{
    // The form asks to be closed while it is being shown. It must survive showMdi and be visible
    // on return; the flush then lets the pending close and the deletion happen.
    QPointer<ClosesAfterShow> form = new ClosesAfterShow;
    ui::showMdi(form);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible()) << "the show finishes first";
    flushDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(FormHost, AModalRunEndsWithTheResultTheFormSetAndKeepsTheForm)
{
    QWidget opener;
    auto* form = new HostedForm(QStringLiteral("frmAsk"));
    // The opener becomes the parent, so it frees the form at the end of the test. That relies on
    // the run handing the form back to this parent, which is checked after it.
    form->setParent(&opener);
    form->setWindowTitle(QStringLiteral("询问"));
    testing_support::ScriptedDialogs script;
    // Stands in for the user while the run is on. The dialog carries the form's object name and
    // title, and showing it shows the form inside. Setting 7 on the form becomes the dialog's
    // result, which is returned here and comes out of runFormModal.
    script.modal([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("frmAsk"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("询问"));
        dialog.show();
        EXPECT_TRUE(form->isVisible());
        ui::setModalResult(form, 7);
        return dialog.result();
    });
    EXPECT_EQ(ui::runFormModal(form), 7);
    EXPECT_EQ(form->parentWidget(), &opener);
    EXPECT_EQ(form->closes, 1) << "ending the run closes the form once";
}

TEST(FormMessages, DeliveredAtOnceWithSixtyFourBitParameters)
{
    HostedForm form;
    // Larger than 4294967295, the highest unsigned 32-bit value, so a parameter cut to 32 bits
    // anywhere on the way would fail the comparison.
    const qint64 key = 1111000000001LL;
    EXPECT_TRUE(ui::sendFormMessage(&form, ui::RecordSaved));
    EXPECT_FALSE(ui::sendFormMessage(&form, ui::GoodsPicked, key, 1));
    // Both messages are recorded, although the second send returned false: the return value does
    // not say whether the form received it.
    ASSERT_EQ(form.messages.size(), 2u);
    // The tuple holds the message number, 2136 for GoodsPicked, followed by the two parameters in
    // the order they were sent.
    EXPECT_EQ(form.messages[1], std::make_tuple(2136, key, qint64(1)));

    QWidget plain;
    // A widget that is no message-handling form, and a null target, both just yield false.
    EXPECT_FALSE(ui::sendFormMessage(&plain, ui::RecordSaved));
    EXPECT_FALSE(ui::sendFormMessage(nullptr, ui::ProgressStep, 1));
}


TEST(FormHost, AFormThatOutlivesItsOwnerNamesNoOwner)
{
    // Not deleted on close, so it stays after its owner is gone.
    QWidget owned;
    auto* owner = new QWidget;
    ui::setOwner(&owned, owner);
    EXPECT_EQ(ui::ownerOf(&owned), owner);
    // No events run between the delete and the check, so the link has to be cleared by the
    // destruction itself.
    delete owner;
    EXPECT_EQ(ui::ownerOf(&owned), nullptr);
}

namespace {

// A form with a row of wide controls and a list under them; designed at the
// given size (none when empty). A hidden panel shows later, as a dialog's
// value entry does when a field is picked.
struct SizedForm : QWidget {
    explicit SizedForm(QSize designed)
    {
        auto* layout = new QVBoxLayout(this);
        auto* row = new QHBoxLayout;
        // Three edits of at least 90 pixels make the row need 270 pixels plus spacing and margins,
        // more than the narrowest designed width used below.
        for (int i = 0; i < 3; ++i) {
            auto* edit = new QLineEdit(this);
            edit->setMinimumWidth(90);
            row->addWidget(edit);
        }
        layout->addLayout(row);
        later = new QLineEdit(this);
        later->setMinimumWidth(300);
        // A layout leaves hidden widgets out of its size, so these 300 pixels count only once the
        // field is shown.
        later->hide();
        layout->addWidget(later);
        layout->addWidget(new QListWidget(this), 1);
        // A default QSize is invalid (-1 by -1), so such a form is never given a size of its own.
        if (designed.isValid())
            resize(designed);
    }
    QLineEdit* later;
};

} // namespace

TEST_F(MdiFixture, AnMdiFormOpensAtItsDesignedSizeOrTheDefaultAndKeepsIt)
{
    auto* designed = new SizedForm(QSize(520, 340));
    ui::showMdi(designed);
    EXPECT_EQ(designed->size(), QSize(520, 340));
    // The field raises the layout's minimum width to a little over 300, still well inside 520, so
    // the window has no need to grow.
    designed->later->show();
    QApplication::processEvents();
    EXPECT_EQ(designed->size(), QSize(520, 340)) << "a control shown later fits in the room there is";

    auto* undesigned = new SizedForm(QSize());
    ui::showMdi(undesigned);
    const QSize room = area.viewport()->size();
    const QMdiSubWindow* sub = ui::subWindowOf(undesigned);
    // The difference between sub-window and form is the border and title bar. It is taken off the
    // viewport to get the largest form that still fits, and the default size is cut down to that.
    const QSize frame = sub->size() - undesigned->size();
    EXPECT_EQ(undesigned->size(), ui::DefaultMdiFormSize.boundedTo(room - frame)) << "never the size hint of its list";
    EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()));
}

TEST(FormHost, AModalFormOpensAtItsDesignedSizeUnlessItsLayoutNeedsMore)
{
    struct Case {
        QSize designed;
        bool atDesigned;
    };
    // 560 by 380 has room for the controls and is kept. 120 by 60 is narrower than the row's 270
    // pixels, so the layout decides. The last has no designed size, and expanding the hint to -1
    // by -1 leaves the hint unchanged.
    for (const Case& c : {Case{QSize(560, 380), true}, Case{QSize(120, 60), false}, Case{QSize(), false}}) {
        SizedForm form(c.designed);
        QSize opened, frame, hint;
        testing_support::ScriptedDialogs script;
        // Sizes are read inside the step because they matter as they stand while the dialog is up,
        // not after the run has ended.
        script.modal([&](QDialog& d) {
            d.show();
            opened = form.size();
            frame = d.size();
            hint = form.sizeHint();   // what its layout needs inside the frame, under the skin's style
            return 0;
        });
        ui::runFormModal(&form);
        if (c.atDesigned)
            EXPECT_EQ(opened, c.designed);
        else
            EXPECT_EQ(opened, hint.expandedTo(c.designed)) << c.designed.width();
        EXPECT_GE(frame.width(), form.minimumSizeHint().width());
    }
}

namespace {

// A form whose layout asks for a given size.
struct HintedForm : QWidget {
    explicit HintedForm(QSize hint) : hint(hint) {}
    QSize sizeHint() const override { return hint; }
    QSize hint;
};

// Shows the forms one after another, since each window's place depends on the one before, and
// returns the sub-windows in the same order, so index i matches designed[i].
QList<QMdiSubWindow*> openInARow(const QList<QSize>& designed)
{
    QList<QMdiSubWindow*> subs;
    for (QSize size : designed) {
        auto* form = new SizedForm(size);
        ui::showMdi(form);
        subs << ui::subWindowOf(form);
    }
    return subs;
}

} // namespace

TEST_F(MdiFixture, NewWindowsOpenCascadedFromTheLastOneAtTheirOwnSizeWithinTheArea)
{
    const QList<QMdiSubWindow*> subs = openInARow({QSize(430, 260), QSize(460, 280), QSize(430, 260)});
    const QList<QSize> sizes{QSize(430, 260), QSize(460, 280), QSize(430, 260)};
    for (int i = 0; i < subs.size(); ++i) {
        EXPECT_EQ(subs[i]->widget()->size(), sizes[i]);
        EXPECT_TRUE(area.viewport()->rect().contains(subs[i]->geometry())) << i;
        if (i > 0) {
            EXPECT_GT(subs[i]->x(), subs[i - 1]->x()) << i;
            EXPECT_GT(subs[i]->y(), subs[i - 1]->y()) << i;
        }
    }

    // Windows that would run out of the area start again from its corner.
    const QList<QMdiSubWindow*> more = openInARow(QList<QSize>(12, QSize(420, 300)));
    for (QMdiSubWindow* sub : more) {
        EXPECT_EQ(sub->widget()->size(), QSize(420, 300));
        EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y();
    }
}

TEST_F(MdiFixture, CascadeAndTileKeepEveryWindowAtLeastItsSizeHintAndTheAreaScrolls)
{
    // QMdiArea keeps its scroll bars off by default; without these two lines none could appear for
    // the check below.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Three such windows cannot fit in 800 by 600: side by side they need 1560 pixels of width,
    // one above the other 1140 of height. The arrangement must overflow and scroll instead of
    // shrinking them.
    const QSize hint(520, 380);
    QList<HintedForm*> forms;
    for (int i = 0; i < 3; ++i) {
        forms << new HintedForm(hint);
        ui::showMdi(forms.back());
    }
    struct Arrangement {
        const char* name;
        std::function<void()> run;
    };
    const Arrangement arrangements[] = {
        {"cascade", [this] { ui::cascadeMdi(area); }},
        {"one above the other", [this] { ui::tileMdi(area, Qt::Vertical); }},
        {"side by side", [this] { ui::tileMdi(area, Qt::Horizontal); }},
    };
    for (const Arrangement& a : arrangements) {
        a.run();
        QApplication::processEvents();
        for (HintedForm* form : forms) {
            EXPECT_GE(form->width(), hint.width()) << a.name;
            EXPECT_GE(form->height(), hint.height()) << a.name;
        }
        EXPECT_TRUE(area.verticalScrollBar()->isVisible() || area.horizontalScrollBar()->isVisible()) << a.name;
    }
    // The loop ended with a tiled arrangement, so the cascade is made again before positions are
    // compared.
    ui::cascadeMdi(area);
    // Stacking order runs from the back to the front, so each window must lie further right and
    // down than the one it covers.
    const QList<QMdiSubWindow*> stacked = area.subWindowList(QMdiArea::StackingOrder);
    for (int i = 1; i < stacked.size(); ++i) {
        EXPECT_GT(stacked[i]->x(), stacked[i - 1]->x());
        EXPECT_GT(stacked[i]->y(), stacked[i - 1]->y());
    }
}

TEST_F(MdiFixture, MaximiseAndRestoreGiveEveryWindowItsOwnLastNormalGeometry)
{
    QList<QMdiSubWindow*> subs = openInARow({QSize(430, 260), QSize(460, 280)});
    // Moved and enlarged by hand, so the geometry to come back to is no longer the one the window
    // was opened with.
    subs[0]->move(20, 30);
    subs[0]->resize(subs[0]->size() + QSize(10, 10));
    // Noted before anything is maximised; these are the rectangles the first two windows must
    // return to.
    QList<QRect> normal;
    for (QMdiSubWindow* sub : subs)
        normal << sub->geometry();

    // Windows opened while one is maximised open maximised and take over the
    // maximised state; the ones activated after them too.
    subs[1]->showMaximized();
    subs << openInARow({QSize(480, 300), QSize(440, 270)});
    QApplication::processEvents();
    EXPECT_TRUE(subs[3]->isMaximized()) << "the new active window opens maximised";
    EXPECT_EQ(area.activeSubWindow(), subs[3]);
    // Passes the maximised state to a window that was never maximised directly, then restores it
    // from there.
    area.setActiveSubWindow(subs[0]);
    QApplication::processEvents();
    subs[0]->showNormal();
    QApplication::processEvents();
    // Restores every window, whichever of them still holds the maximised state, so that all four
    // can be compared in their normal geometry.
    for (QMdiSubWindow* sub : subs)
        sub->showNormal();
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(subs[i]->geometry(), normal[i]) << i;
    const QList<QSize> opened{QSize(480, 300), QSize(440, 270)};
    // The last two never had a normal geometry on screen before, so they are held to their
    // designed size (window 2 to opened[0]) and to a place further along the cascade than the
    // window before.
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(subs[i]->widget()->size(), opened[i - 2]) << i;
        EXPECT_GT(subs[i]->x(), subs[i - 1]->x()) << i;
        EXPECT_GT(subs[i]->y(), subs[i - 1]->y()) << i;
    }
}
