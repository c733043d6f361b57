/*
 * Drives a CFastBltFrame on its own, without the main window, over two fresh top-level sections A
 * and B that belong to one speciality, with a ticket named "fast" created for a student of that
 * speciality. The tests check which form controls the frame keeps, when confirming is offered, and
 * what Confirm and Cancel do to the stored ticket and its runs. Modal answers are queued before
 * each command that asks a question.
 */
#include "ExamDbFixture.h"

#include "bank/AddBltFormView.h"
#include "bank/TreeCtrlBase.h"
#include "data/Card.h"
#include "data/DataHooks.h"
#include "data/Instructor.h"
#include "data/Section.h"
#include "exam/FastBltFrame.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "platform/qt/TextCodec.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

using modal::Answer;

namespace {

class FastTicketTest : public ExamDbTest {
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        // The tables are emptied so the tree holds only A and B, and so rows() counts only this
        // ticket.
        for (const char* table : {"razdel_rec", "listquest_rec", "bilet_rec", "bilet_razdel_rec"})
            execStatement(std::string("DELETE FROM ") + table);
        kod = speciality("S");
        // Each section is top level (parent -1, level 0) with numb_vopr 5, and listquest_rec links
        // it to the fixture's speciality.
        for (const char* name : {"A", "B"}) {
            CRazdelRec rec;
            rec.razdel = name;
            rec.tree_lvl = 0;
            rec.id_parent = -1;
            rec.numb_vopr = 5;
            rec.file = "_db";
            int id = 0;
            ASSERT_EQ(insertSection(rec, id), 0);
            execStatement("INSERT INTO listquest_rec (kod_spec, kod_vopros) VALUES (" + std::to_string(kod) + ", " +
                          std::to_string(id) + ")");
        }
        // the fast ticket is a signed-in student's: only he (or the instructor) may store it
        savedHooks = dataHooks();
        DataHooks student = savedHooks;
        student.getStudentData = [k = kod](CUserRec& out) {
            out.kod_spec = static_cast<decltype(out.kod_spec)>(k);
            return 0;
        };
        installDataHooks(student);
        // The card is created under the student hook, and getCardInfo then gives its id for
        // rows().
        ASSERT_EQ(CInstructor::getInstance().createCard("fast", kod, false), 0);
        CBiletRec h;
        ASSERT_EQ(CInstructor::getInstance().getCardInfo(h), 0);
        ticketId = h.id;
        frame = new CFastBltFrame;
        frame->activateFrame();
        frame->setTitle("fast");
    }
    void TearDown() override
    {
        // The frame is deleted only if it still exists, since Cancel may already have destroyed
        // it.
        if (frame)
            delete frame.data();
        installDataHooks(savedHooks);
        ExamDbTest::TearDown();
    }
    DataHooks savedHooks;
    void toggle(const char* name)
    {
        CTreeCtrlBase* tree = frame->form()->tree();
        for (QTreeWidgetItem* it = tree->firstTopLevelItem(); it; it = tree->itemBelow(it))
            if (toQString(tree->items().items()[tree->recordIndex(it)].name) == QString::fromUtf8(name)) {
                tree->setCurrentItem(it);
                tree->clickCheck(it, false);
                return;
            }
        FAIL() << name;
    }
    // Uses isHidden rather than isVisible, because the frame is never shown and isVisible would be
    // false for every control.
    bool shown(int id) { return !frame->form()->control(id)->isHidden(); }
    // Gives 1 while the ticket is stored and 0 once it is deleted.
    int rows()
    {
        return static_cast<int>(
            sesstest::number("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(ticketId)));
    }

    int kod = 0;
    int ticketId = 0;
    QPointer<CFastBltFrame> frame;
};

TEST_F(FastTicketTest, TheFormIsCutDownToTheCountSelector)
{
    for (int id : {CAddBltFormView::kList, CAddBltFormView::kNormal, CAddBltFormView::kMixed, CAddBltFormView::kAll,
                   CAddBltFormView::kControl, CAddBltFormView::kShow, CAddBltFormView::kQuestions})
        EXPECT_FALSE(shown(id)) << id;
    for (int id : {CAddBltFormView::kLargest, CAddBltFormView::kConfirm, CAddBltFormView::kCancel})
        EXPECT_TRUE(shown(id)) << id;
    for (int id : {CAddBltFormView::kNameLabel, CAddBltFormView::kTimeLabel, CAddBltFormView::kTotalLabel})
        EXPECT_TRUE(shown(id)) << "the boxes shown keep their labels: " << id;
    EXPECT_FALSE(frame->form()->control(CAddBltFormView::kName)->isEnabled());
    EXPECT_EQ(frame->size(), QSize(690, 430));

    toggle("A");
    for (int id : {CAddBltFormView::kList, CAddBltFormView::kMixed, CAddBltFormView::kAll})
        EXPECT_FALSE(shown(id)) << "a check shows no cut control: " << id;
    EXPECT_TRUE(shown(CAddBltFormView::kCountBox));
    // If VEZ_SHOT is set, the frame is shown and a screenshot is saved to that path.
    if (qEnvironmentVariableIsSet("VEZ_SHOT")) {
        frame->show();
        QCoreApplication::processEvents();
        frame->grab().save(qEnvironmentVariable("VEZ_SHOT"));
    }
}

TEST_F(FastTicketTest, ChecksDecideWhetherConfirmingIsOffered)
{
    EXPECT_FALSE(frame->confirmable());
    toggle("A");
    // Checking A stores the selection "1" for the current item, and the question total becomes 1.
    EXPECT_EQ(frame->form()->tree()->items().getSelection(frame->form()->tree()->items().findById(
                  frame->form()->tree()->getItemIdOf(frame->form()->tree()->currentItem()))),
              "1");
    EXPECT_EQ(frame->form()->questionTotal(), 1);
    EXPECT_TRUE(frame->confirmable());
    EXPECT_TRUE(shown(CAddBltFormView::kLargestNote));
    // With A and B both checked, unchecking A leaves B, so confirming is still offered; unchecking
    // B leaves nothing checked.
    toggle("B");
    toggle("A");
    EXPECT_TRUE(frame->confirmable());
    toggle("B");
    EXPECT_FALSE(frame->confirmable());
    EXPECT_FALSE(shown(CAddBltFormView::kLargestNote));
}

TEST_F(FastTicketTest, ConfirmWithNothingCheckedSaysSoAndStays)
{
    // The message about nothing being checked is answered with OK; afterwards the ticket row is
    // still there.
    modal::queueAnswer(Answer::button(loadLangString(193), IDOK));
    frame->runCommand(CFastBltFrame::kConfirm);
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(rows(), 1);
}

TEST_F(FastTicketTest, CancelDeletesTheTicketAndCloses)
{
    toggle("A");
    frame->runCommand(CFastBltFrame::kCancel);
    // Runs the pending deleteLater, so the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(appGlobals().ticketEditorOpen);
}


TEST_F(FastTicketTest, ATicketTheExaminationWouldRefuseIsStoppedBeforeAnyRun)
{
    // the sections have no stored question document: the trial build's check says so
    toggle("A");
    // OK goes first to the dialog keyed "592" and then to any next dialog.
    modal::queueAnswer(Answer::result("592", IDOK));
    modal::queueAnswer(Answer::result("*", IDOK));
    frame->runCommand(CFastBltFrame::kConfirm);
    EXPECT_FALSE(frame.isNull()) << "the frame stays";
    // The ticket was saved even though no run started.
    EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardStored) << "the ticket was saved";
    EXPECT_EQ(sesstest::number("SELECT COUNT(*) FROM kontr_rec"), 0);
}

TEST_F(FastTicketTest, ACancelledConfirmationSavesNothing)
{
    toggle("A");
    // Cancelling at the dialog keyed "592" leaves the card only created, with no section rows
    // stored.
    modal::queueAnswer(Answer::result("592", IDCANCEL));
    frame->runCommand(CFastBltFrame::kConfirm);
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(CInstructor::getInstance().getCardEditState(), kCardCreated);
    EXPECT_EQ(sesstest::number("SELECT COUNT(*) FROM bilet_razdel_rec"), 0);
}

}  // namespace
