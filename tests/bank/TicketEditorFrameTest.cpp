/*
 * Tests the ticket editor inside its frame (CAddBltFrame) and inside the whole instructor main
 * frame. The tests cover closing by the ticket's edit state, the parent dialog and pane registry,
 * titles, and the commands that must deal with an edited ticket before they act: the tickets
 * window, the server address, logging out and closing the program. They also cover simulator
 * tickets and tickets or sections deleted through another connection. TicketFrameTest builds a
 * bare frame with a counting ParentDialog; TicketEditorInFrameTest opens the main frame and drives
 * it by menu, keyboard and mouse. Modal answers are queued in the order the boxes are expected to
 * appear.
 */
#include "TicketEditorFixture.h"
#include "InstructorFrame.h"

#include "bank/AddBltFrame.h"
#include "bank/BiletsList.h"
#include "shell/BiletCtrl.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/DbReconnect.h"
#include "bank/DocQuest.h"
#include "bank/ViewQuest.h"
#include "platform/core/Globals.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/VEZAdmin.h"

#include <QPointer>
#include <QTest>

using modal::Answer;

namespace {

// Counts the frame's calls to show and hide its parent. Activating the frame hides the parent, and
// the frame's end shows it again.
class ParentDialog : public IParentDialog {
public:
    int shown = 0;
    int hidden = 0;
    void showDialog() override { ++shown; }
    void hideDialog() override { ++hidden; }
};

class TicketFrameTest : public TicketEditorTest {
protected:
    void SetUp() override
    {
        TicketEditorTest::SetUp();
        // The frame creates its own form, so the fixture's form is dropped first.
        form.reset();  // the frame makes its own
        VEZAdmin::getInstance().registerParentDialog(&parent);
        paneRegistry().setCurrentMode(CPaneRegistry::kTickets);
        appGlobals().ticketEditorOpen = true;
        // A QPointer, so tests and TearDown can see when the frame has been deleted.
        frame = new CAddBltFrame(true);
        frame->activateFrame();
    }
    void TearDown() override
    {
        if (frame) {
            // The ticket is marked stored first, so deleting the frame asks no question.
            CInstructor::getInstance().setCardEditState(kCardStored);
            delete frame.data();
        }
        VEZAdmin::getInstance().unregisterParentDialog(&parent);
        TicketEditorTest::TearDown();
    }
    void checkInFrame(const char* name)
    {
        CTreeCtrlBase* tree = frame->form()->tree();
        QTreeWidgetItem* i = findItem(*tree, name);
        ASSERT_NE(i, nullptr);
        tree->setCurrentItem(i);
        tree->clickCheck(i, false);
    }
    static int ticketRows(int id)
    {
        // Returns 1 while the ticket's bilet_rec row exists and 0 once it is gone.
        return std::stoi(query1("SELECT COUNT(*) FROM bilet_rec WHERE id = " + std::to_string(id)));
    }

    ParentDialog parent;
    QPointer<CAddBltFrame> frame;
};

// A never-saved ticket asks with text 304: No gives 2 and deletes its row, and Cancel gives 0 and
// keeps it. A modified ticket asks with 2530: No gives 2 and keeps the last save's rows, and Yes
// saves b1 too and gives 1. An unchanged ticket gives 1 with no question.
TEST_F(TicketFrameTest, ClosingAsksByTheTicketsStateAndActsOnTheAnswer)
{
    struct Case {
        const char* what;
        bool savedFirst;    // saved once before the change
        bool changed;       // a section checked after that
        int answer;         // IDYES, IDNO, IDCANCEL; 0: no question
        int textId;
        int result;
        bool rowKept;
        const char* rows;   // "" none, "A" A only, "A+b1" both
    };
    const Case cases[] = {
        {"created, No", false, false, IDNO, 304, 2, false, ""},
        {"created, Cancel", false, false, IDCANCEL, 304, 0, true, ""},
        {"modified, No keeps the last save", true, true, IDNO, 2530, 2, true, "A"},
        {"modified, Yes saves", true, true, IDYES, 2530, 1, true, "A+b1"},
        {"unchanged", true, false, 0, 0, 1, true, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a fresh ticket, and activateFrame rebinds the frame to it.
        ASSERT_EQ(CInstructor::getInstance().createCard(c.what, 1, false), 0);
        frame->activateFrame();
        const int id = openTicketId();
        if (c.savedFirst) {
            checkInFrame("A");
            ASSERT_TRUE(frame->form()->saveBilet());
        }
        if (c.changed)
            checkInFrame("b1");
        if (c.answer != 0)
            modal::queueAnswer(Answer::button(loadLangString(c.textId), c.answer));
        EXPECT_EQ(frame->canClose(), c.result);
        EXPECT_EQ(ticketRows(id), c.rowKept ? 1 : 0);
        const std::string aRow = std::to_string(a) + "=*;";
        // Translates the case's rows text into the expected bilet_razdel_rec listing: "A" is A's
        // row alone, "A+b1" adds b1's.
        const std::string expected = std::string(c.rows) == "A" ? aRow
                                     : std::string(c.rows) == "A+b1" ? aRow + std::to_string(b1) + "=*;"
                                                                      : "";
        EXPECT_EQ(rowsOf(id), expected);
    }
}

// Cancel on a new ticket's question keeps the frame. The parent stays hidden once, from
// activation, and is never shown.
TEST_F(TicketFrameTest, CancelStopsTheExitAndTheFrameStays)
{
    CAddBltFormView* f = frame->form();
    modal::queueAnswer(Answer::button(loadLangString(304), IDCANCEL));
    EXPECT_FALSE(f->closeEditor());
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(parent.hidden, 1);
    EXPECT_EQ(parent.shown, 0);
}

TEST_F(TicketFrameTest, TheFramesEndShowsTheParentsAndLeavesTheTicketMode)
{
    // While open, the frame's form and view are registered as the kTickets panes.
    EXPECT_EQ(paneRegistry().getPaneForMode(paneRegistry().formPanes, CPaneRegistry::kTickets), static_cast<QWidget*>(frame->form()));
    EXPECT_EQ(paneRegistry().getPaneForMode(paneRegistry().viewPanes, CPaneRegistry::kTickets), static_cast<QWidget*>(frame->view()));
    checkInFrame("A");
    ASSERT_TRUE(frame->form()->saveBilet());
    // A saved ticket closes without a question.
    EXPECT_TRUE(frame->closeFrame());
    // The frame's deletion is deferred, so posted deletes are flushed before checking that the
    // pointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(parent.shown, 1);
    // Ending the frame shows the parent once, clears the editor-open flag, returns the mode to
    // kMainWindow and removes the pane.
    EXPECT_FALSE(appGlobals().ticketEditorOpen);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
    EXPECT_EQ(paneRegistry().getPaneForMode(paneRegistry().formPanes, CPaneRegistry::kTickets), nullptr);
}

TEST_F(TicketFrameTest, TitlesComeFromTheOpenTicket)
{
    // An ordinary ticket's title is its name, then string 440 and the speciality's full name. A
    // simulator ticket's title is string 404 and the short speciality name, and its control radio
    // is disabled.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("T, ") + loadLangString(440) + QStringLiteral(" Spec"));
    EXPECT_FALSE(frame->form()->simulator);

    ASSERT_EQ(CInstructor::getInstance().createCard("Sim", 1, true), 0);
    frame->activateFrame();
    EXPECT_EQ(frame->windowTitle(), loadLangString(404) + QStringLiteral(" S"));
    EXPECT_TRUE(frame->form()->simulator);
    EXPECT_FALSE(frame->form()->control(CAddBltFormView::kControl)->isEnabled());
}

}  // namespace

#include "bank/BankWindows.h"
#include "bank/QuestFrame.h"
#include "bank/RazdelList.h"
#include "shell/CommandEnabling.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/MFrameClient.h"
#include "shell/MainFrame.h"
#include "support_qt/MenuChoice.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiSubWindow>
#include <QLabel>
#include <QToolBar>
#include "support_qt/TypedText.h"

namespace {

// Opens the full instructor main frame over the fixture's data.
class TicketEditorInFrameTest : public TicketEditorTest {
protected:
    void SetUp() override
    {
        TicketEditorTest::SetUp();
        form.reset();
        ASSERT_NO_FATAL_FAILURE(openInstructorFrame(main));
        main->updateCommands();
    }
    void TearDown() override
    {
        // TearDown marks the ticket stored so destroying the main frame asks nothing, then clears
        // the global setups, templates and pane lists the frame filled.
        CInstructor::getInstance().setCardEditState(kCardStored);
        main.reset();
        clearFrameSetups();
        clearDocTemplates();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        TicketEditorTest::TearDown();
    }
    // Node "A" opened in the question editor from the section list the menu opens; null when not.
    QPointer<CQuestFrame> openQuestionsOfA()
    {
        QPointer<CQuestFrame> questions;
        if (!vez::test::chooseFromMenu(*main, cmd::SectionList))
            return questions;
        auto* list = dynamic_cast<CRazdelList*>(main->sectionListWindow());
        if (!list)
            return questions;
        list->tree()->setCurrentItem(findItem(*list->tree(), "A"));
        QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
        for (QMdiSubWindow* sub : main->client()->subWindowList())
            if (auto* q = qobject_cast<CQuestFrame*>(sub))
                questions = q;
        return questions;
    }
    std::unique_ptr<CMainFrame> main;
};

TEST_F(TicketEditorInFrameTest, OneEditorSavedAndClosedThroughTheMainFramesCommands)
{
    // The first openAddBltForm opens a single maximised editor and hides the tool bar. A second
    // call returns the same form instead of opening another.
    auto* first = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(appGlobals().ticketEditorOpen);
    EXPECT_EQ(main->client()->subWindowList().size(), 1);
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get()));
    EXPECT_TRUE(main->client()->subWindowList().front()->isMaximized());
    EXPECT_EQ(openAddBltForm(), first) << "one editor at a time";
    EXPECT_EQ(main->client()->subWindowList().size(), 1);
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get()));

    QTreeWidgetItem* i = findItem(*first->tree(), "A");
    first->tree()->setCurrentItem(i);
    first->tree()->clickCheck(i, false);
    // Checking A enables the save command, and the command stores A's row and marks the ticket
    // stored.
    ASSERT_TRUE(main->action(cmd::TicketSave)->isEnabled());
    main->action(cmd::TicketSave)->trigger();
    EXPECT_EQ(editState(), kCardStored);
    EXPECT_EQ(rowsOf(openTicketId()), std::to_string(a) + "=*;");

    // The main window's title follows the editor's sub-window. Closing the editor restores string
    // 128, the tool bar, the editor-open flag and the main-window mode.
    EXPECT_EQ(main->windowTitle(), main->client()->subWindowList().front()->windowTitle());
    main->action(cmd::TicketClose)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->client()->subWindowList().isEmpty());
    EXPECT_EQ(main->windowTitle(), loadLangString(128)) << "the closed ticket's name is gone";
    EXPECT_TRUE(main->toolBar()->isVisibleTo(main.get()));
    EXPECT_FALSE(appGlobals().ticketEditorOpen);
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kMainWindow);
}

TEST_F(TicketEditorInFrameTest, TicketsCommandsRunTheTicketsWindowOnceTheOpenTicketIsDealtWith)
{
    // A simulator ticket of speciality 1, which the tickets window will list.
    CCard sim;
    CBiletRec rec;
    rec.card_name = "Sim";
    rec.spec_id = 1;
    rec.simulator = true;
    ASSERT_EQ(sim.create(rec), 0);
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    QTreeWidgetItem* i = findItem(*form->tree(), "A");
    form->tree()->setCurrentItem(i);
    form->tree()->clickCheck(i, false);
    main->action(cmd::TicketSave)->trigger();
    ASSERT_EQ(editState(), kCardStored);
    ASSERT_TRUE(main->action(cmd::TicketEditorCommand)->isEnabled());
    ASSERT_TRUE(main->action(cmd::TicketEditorTickets)->isEnabled());

    // a saved ticket: the simulator tickets open at once, and choosing one retitles the editor
    int listed = 0;
    // The tickets window (dialog "131") lists one ticket, the simulator one, with the editor's
    // speciality chosen. Opening row 0 switches the editor to it, so its title becomes 404 with
    // the short speciality name and simulator is set.
    modal::queueAnswer(Answer::action("131", [&](QDialog& d) {
        auto& tickets = static_cast<CBiletsList&>(d);
        listed = tickets.ticketList()->GetItemCount();
        EXPECT_EQ(tickets.specialityId(), 1) << "the editor's speciality chosen again";
        tickets.ticketList()->selectRow(0);
        tickets.openSelected();
    }));
    main->action(cmd::TicketEditorCommand)->trigger();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(openTicketId(), sim.getId());
    EXPECT_EQ(form->title, loadLangString(404) + " S");
    EXPECT_TRUE(form->simulator);

    // a changed ticket answered No: 32840 stops there, 32844 goes on and marks it unchanged
    CInstructor::getInstance().setCardEditState(kCardModified);
    modal::queueAnswer(Answer::button(loadLangString(2530), IDNO));
    main->action(cmd::TicketEditorCommand)->trigger();
    EXPECT_EQ(editState(), kCardModified);
    modal::queueAnswer(Answer::button(loadLangString(2530), IDNO));
    // Under TicketEditorTickets, No marks the ticket unchanged and the window opens. Cancelling
    // the window leaves the editor's ticket and title as they were.
    modal::queueAnswer(Answer::result("131", IDCANCEL));
    main->action(cmd::TicketEditorTickets)->trigger();
    EXPECT_EQ(editState(), kCardStored);
    EXPECT_EQ(form->title, loadLangString(404) + " S") << "a cancelled window changes no title";

    // Opening row 0 this time loads an ordinary ticket: the title switches to string 403 and
    // simulator clears.
    modal::queueAnswer(Answer::action("131", [](QDialog& d) {
        auto& tickets = static_cast<CBiletsList&>(d);
        tickets.ticketList()->selectRow(0);
        tickets.openSelected();
    }));
    main->action(cmd::TicketEditorTickets)->trigger();
    EXPECT_EQ(form->title, loadLangString(403) + " S");
    EXPECT_FALSE(form->simulator);
}

// The tickets list menu asks about the modified ticket first. Cancel keeps the editor and opens no
// list; No closes it with only the first save kept; Yes saves b1 too and then closes. In both
// latter cases the list then opens.
TEST_F(TicketEditorInFrameTest, TheTicketsMenuAsksAboutTheEditedTicketBeforeTheListOpens)
{
    struct Case {
        const char* what;
        int answer;
        bool editorStays;
        const char* rows;  // "A" the first save only, "A+b1" the change saved too
    };
    const Case cases[] = {
        {"Cancel", IDCANCEL, true, "A"},
        {"No", IDNO, false, "A"},
        {"Yes", IDYES, false, "A+b1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(CInstructor::getInstance().createCard(c.what, 1, false), 0);
        const int id = openTicketId();
        auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
        ASSERT_NE(form, nullptr);
        // Held by QPointer so the editor's deferred deletion can be observed.
        QPointer<QMdiSubWindow> editor = main->client()->subWindowList().value(0);
        for (const char* name : {"A", "b1"}) {
            QTreeWidgetItem* i = findItem(*form->tree(), name);
            form->tree()->setCurrentItem(i);
            form->tree()->clickCheck(i, false);
            // Saving right after A leaves b1 as the unsaved change, so the state is kCardModified.
            if (std::string(name) == "A")
                ASSERT_TRUE(form->saveBilet());
        }
        ASSERT_EQ(editState(), kCardModified);

        modal::queueAnswer(Answer::button(loadLangString(2530), c.answer));
        EXPECT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!editor.isNull(), c.editorStays);
        EXPECT_EQ(main->client()->subWindowList().size(), c.editorStays ? 1 : 0);
        QWidget* list = main->ticketsListWindow();
        EXPECT_EQ(list && list->isVisible(), !c.editorStays) << "the list opens once the editor is dealt with";
        const std::string aRow = std::to_string(a) + "=*;";
        EXPECT_EQ(rowsOf(id), std::string(c.rows) == "A" ? aRow : aRow + std::to_string(b1) + "=*;");
        if (c.editorStays) {
            EXPECT_EQ(editState(), kCardModified) << "nothing of the edit lost";
            // The kept editor is marked stored and closed, so the next case starts without one.
            CInstructor::getInstance().setCardEditState(kCardStored);
            main->runCommand(cmd::TicketClose);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // the list opens another ticket into a new editor
    auto* tickets = dynamic_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    ASSERT_GT(tickets->ticketList()->GetItemCount(), 0);
    // Opening a row from the list left open by the cases opens a new editor and sets the
    // editor-open flag again.
    tickets->ticketList()->selectRow(0);
    ASSERT_TRUE(tickets->openSelected());
    EXPECT_EQ(main->client()->subWindowList().size(), 1);
    EXPECT_TRUE(appGlobals().ticketEditorOpen);
}

}  // namespace

// A simulator ticket holds one section: a check by mouse replaces the one before, in the total
// shown and in the count stored.
TEST_F(TicketEditorInFrameTest, ASimulatorTicketCountsOnlyTheSectionCheckedLast)
{
    // the sections with questions are situations, as a simulator ticket's tree lists them
    dbConnection()
        .query("UPDATE razdel_rec SET situation = 1 WHERE numb_vopr > 0")
        .execute();
    ASSERT_EQ(CInstructor::getInstance().createCard("Sim", 1, true), 0);
    const int id = openTicketId();
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->simulator);
    main->show();
    CTreeCtrlBase* tree = form->tree();
    // The tree is expanded so that b1 and b2, under B, can be clicked.
    tree->expandAll();
    const auto total = [&] { return qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTotal))->text(); };
    // In a simulator ticket each mouse check replaces the one before it. The total follows the
    // last section alone: 9, then 3, 60 and finally 4.
    ASSERT_TRUE(clickCheckBox(*tree, findItem(*tree, "A")));
    EXPECT_EQ(total(), QStringLiteral("9"));
    ASSERT_TRUE(clickCheckBox(*tree, findItem(*tree, "b2")));
    EXPECT_EQ(total(), QStringLiteral("3"));
    ASSERT_TRUE(clickCheckBox(*tree, findItem(*tree, "Big")));
    EXPECT_EQ(total(), QStringLiteral("60"));
    ASSERT_TRUE(clickCheckBox(*tree, findItem(*tree, "b1")));
    EXPECT_EQ(total(), QStringLiteral("4"));
    // The save stores b1's 4 questions and only b1's row.
    ASSERT_TRUE(form->saveBilet());
    EXPECT_EQ(query1("SELECT count_vopr FROM bilet_rec WHERE id = " + std::to_string(id)), "4");
    EXPECT_EQ(rowsOf(id), std::to_string(b1) + "=*;");
}

// A ticket deleted at another workstation after the list was filled: opening it says so, the
// window stays with its rows read again, and the ticket open in the editor stays open.
TEST_F(TicketEditorInFrameTest, OpeningATicketDeletedElsewhereSaysSoAndRefillsTheList)
{
    CCard other;
    CBiletRec rec;
    rec.card_name = "Other";
    rec.spec_id = 1;
    ASSERT_EQ(other.create(rec), 0);
    const int open = openTicketId();
    main->show();
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
    auto* tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    CBiletCtrl* list = tickets->ticketList();
    const auto rowOf = [&](int ticket) {
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (static_cast<int>(list->GetItemData(r)) == ticket)
                return r;
        return -1;
    };
    ASSERT_GE(rowOf(other.getId()), 0);
    const int rows = list->GetItemCount();
    // The ticket is deleted after the list was filled, so the list still shows its row.
    dbConnection().query("DELETE FROM bilet_rec WHERE id = " + std::to_string(other.getId())).execute();

    list->selectRow(rowOf(other.getId()));
    // Opening it shows text 2531. The window stays, refilled one row shorter without it, while the
    // ticket open in the facade stays the same and no editor opens.
    modal::queueAnswer(Answer::button(loadLangString(2531), IDOK));
    tickets->control<QAbstractButton>(CBiletsList::kOpen)->click();
    EXPECT_TRUE(tickets->isVisible());
    EXPECT_EQ(list->GetItemCount(), rows - 1);
    EXPECT_EQ(rowOf(other.getId()), -1);
    EXPECT_EQ(openTicketId(), open);
    EXPECT_TRUE(main->client()->subWindowList().isEmpty()) << "no editor opened";
}

TEST_F(TicketEditorInFrameTest, TheMainWindowPassesTheShowQuestionsCommandToTheEditor)
{
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    auto* shown = form->findChild<QLabel*>(QStringLiteral("c1005"));
    ASSERT_NE(shown, nullptr);
    form->tree()->setCurrentItem(findItem(*form->tree(), "A"));
    // The main window routes kShowQuestions to the editor. The label named "c1005" then starts
    // with " -> A", and A gets a single file_info row.
    EXPECT_TRUE(main->runCommand(CAddBltFrame::kShowQuestions));
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral(" -> A"))) << shown->text().toStdString();
    EXPECT_EQ(query1("SELECT COUNT(*) FROM file_info WHERE razdel_id = " + std::to_string(a)), "1")
        << "the section's document was loaded (an empty header made for it)";
}

TEST_F(TicketEditorInFrameTest, ATicketDeletedElsewhereIsNotSavedAndGetsNoRows)
{
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    QTreeWidgetItem* i = findItem(*form->tree(), "A");
    form->tree()->setCurrentItem(i);
    form->tree()->clickCheck(i, false);
    const int id = openTicketId();
    // The ticket's row is deleted behind the editor before it is saved.
    dbConnection().query("DELETE FROM bilet_rec WHERE id = " + std::to_string(id)).execute();  // another workstation
    modal::queueAnswer(Answer::button(loadLangString(CAddBltFormView::kTextTicketGone), IDOK));
    // The save shows kTextTicketGone and writes no section or rand_info rows. The state stays
    // unsaved, so the window still asks to be saved.
    EXPECT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketSave));
    EXPECT_NE(editState(), kCardStored) << "the window stays to be saved";
    EXPECT_EQ(rowsOf(id), "");
    EXPECT_EQ(query1("SELECT COUNT(*) FROM rand_info WHERE card_id = " + std::to_string(id)), "0");
}

// A section of the ticket deleted at another workstation while the save asks about its size (over
// fifty questions), after a rename: the save is refused naming the section, the new ticket gets
// no rows, and the tree is read again without it, the other selection kept.
TEST_F(TicketEditorInFrameTest, ASectionDeletedElsewhereIsNamedAndTheTicketGetsNoRows)
{
    main->show();
    QApplication::setActiveWindow(main.get());
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    const auto checkSection = [&](const char* name) {
        QTreeWidgetItem* i = findItem(*form->tree(), name);
        ASSERT_NE(i, nullptr) << name;
        form->tree()->setCurrentItem(i);
        form->tree()->clickCheck(i, false);
    };
    auto* name = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kName));
    // a stored ticket of A, then Big too under a new name
    checkSection("A");
    name->setFocus();
    // Ctrl+S in the name box saves A alone under the original name.
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    const int before = openTicketId();
    ASSERT_EQ(rowsOf(before), std::to_string(a) + "=*;");
    // Big brings the total to 69, so the next save asks the over-fifty question. The new name
    // makes the save a rename that creates a new ticket.
    checkSection("Big");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("T renamed"));
    // While the question is open, A is deleted through a second connection. The box naming A is
    // queued, and Yes is clicked by its child name "c" followed by IDYES.
    modal::queueAnswer(Answer::action(loadLangString(CAddBltFormView::kTextOverFifty), [&](QDialog& box) {
        auto other = vez::test::TestServer::instance().secondConnection();
        other->query("DELETE FROM razdel_rec WHERE id = " + std::to_string(a)).execute();
        modal::queueAnswer(
            Answer::button(formatLangText(loadLangString(CAddBltFormView::kTextSectionGone), QStringLiteral("A")), IDOK));
        QTest::mouseClick(box.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(IDYES)), Qt::LeftButton);
    }));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    // An empty queue shows that the box naming A was shown.
    EXPECT_EQ(modal::queuedAnswers(), 0) << "the gone section was not named";
    // Drops any answers still queued, so they cannot answer later boxes.
    modal::takeUnusedAnswers();
    const int created = openTicketId();
    // The rename still made a new ticket, which gets no rows. The old ticket keeps A's row, and
    // the state stays unsaved.
    EXPECT_NE(created, before) << "the rename made no new ticket";
    EXPECT_EQ(rowsOf(created), "") << "the ticket names a section that is gone";
    EXPECT_EQ(rowsOf(before), std::to_string(a) + "=*;") << "the old ticket stays as it was";
    EXPECT_NE(editState(), kCardStored) << "the window stays to be saved";
    // The tree was read again without A, with Big still checked as "*" and the total 60.
    EXPECT_EQ(findItem(*form->tree(), "A"), nullptr) << "the tree was not read again";
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTotal))->text(), QStringLiteral("60"));
    EXPECT_EQ(form->tree()->items().getSelection(form->tree()->recordIndex(findItem(*form->tree(), "Big"))), "*");
    // saved again, the ticket takes what is left
    modal::queueAnswer(Answer::button(loadLangString(CAddBltFormView::kTextOverFifty), IDYES));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(rowsOf(created), std::to_string(big) + "=*;");
}

// The server-address dialog may log the instructor out: the edited ticket is dealt with before it
// opens; Cancel keeps the editor and opens no dialog, Yes stores the ticket as the instructor.
TEST_F(TicketEditorInFrameTest, TheServerAddressDialogRunsTheTicketEditorsClosingRuleFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool dialog;
        const char* stored;  // the ticket's time limit afterwards
    };
    const Case cases[] = {
        {"cancel", IDCANCEL, false, "0"},
        {"yes, another server confirmed", IDYES, true, "15"},
    };
    // The server and stored address are kept so they can be restored after the cases.
    const std::string server = CDbSettings::getInstance().server;
    const std::string storedAddress = appGlobals().dbServerAddress;
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    const int id = openTicketId();
    QTreeWidgetItem* i = findItem(*form->tree(), "A");
    form->tree()->setCurrentItem(i);
    form->tree()->clickCheck(i, false);
    auto* time = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTime));
    vez::test::typeInto(*time, QStringLiteral("15"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A different current server makes the dialog's confirmation a change of server.
        setDbServer("localhost");  // the dialog will confirm another address
        modal::queueAnswer(Answer::button(QStringLiteral("box"), c.answer));  // the editor asks first
        bool editorGone = false;
        if (c.dialog)
            modal::queueAnswer(Answer::action(QStringLiteral("390"), [&](QDialog& d) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                editorGone = main->client()->subWindowList().isEmpty();
                auto& dialog = static_cast<CDBServerAdressDlg&>(d);
                dialog.addressControl()->setAddress(0x7F000001u);
                dialog.control<QAbstractButton>(1261)->click();  // test
                dialog.control<QAbstractButton>(1015)->click();  // confirm
            }));
        ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::ServerAddress));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cancel keeps the editor, opens no dialog and leaves the instructor logged in with time
        // limit 0 unsaved. Yes stores 15 and closes the editor before the dialog opens, and
        // confirming logs the instructor out.
        EXPECT_EQ(editorGone, c.dialog) << "closed before the dialog opened";
        EXPECT_EQ(main->client()->subWindowList().isEmpty(), c.dialog);
        EXPECT_EQ(CInstructor::getInstance().loggedIn, !c.dialog);
        EXPECT_EQ(query1("SELECT time_limit FROM bilet_rec WHERE id = " + std::to_string(id)), c.stored);
    }
    // Restores the connection settings the cases changed.
    setDbServer(server);
    appGlobals().dbServerAddress = storedAddress;
}

// The server given up while a changed ticket is saved on closing: the save's failure box is read
// before the program's close asks about the ticket again, and each save says its failure once.
TEST_F(TicketEditorInFrameTest, GivingUpTheServerShowsOneBoxAtATime)
{
    // Installs the connection check with hooks that report a main window and close the program
    // through the main frame.
    installConnectionCheck();
    ConnectionCheckHooks hooks;
    hooks.mainWindowExists = [] { return true; };
    hooks.closeProgram = [this] { main->closeProgram(); };
    installConnectionCheckHooks(hooks);
    main->show();
    auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
    ASSERT_NE(form, nullptr);
    QTreeWidgetItem* i = findItem(*form->tree(), "A");
    form->tree()->setCurrentItem(i);
    form->tree()->clickCheck(i, false);
    main->updateCommands();

    const QString failed = loadLangString(CAddBltFormView::kTextSaveFailed);
    // With the server stopped, the close command's save fails and the connection check steps in.
    vez::test::TestServer::instance().stop();
    {
        // Captures what is written to std::cerr during the failing saves.
        vez::test::CerrCapture err;
        // In order: save the ticket, cancel the server dialog ("390"), agree that the program will
        // be closed, then read the save failure. The failure box's action waits three close delays
        // before pressing OK.
        modal::queueAnswer(Answer::button(QStringLiteral("box"), IDYES));  // save the ticket?
        modal::queueAnswer(Answer::action(QStringLiteral("390"), [](QDialog& d) {
            static_cast<CDBServerAdressDlg&>(d).control<QAbstractButton>(IDCANCEL)->click();
        }));
        modal::queueAnswer(Answer::button(QStringLiteral("Program will be closed"), IDYES));
        modal::queueAnswer(Answer::action(failed, [](QDialog& d) {
            // read slowly: the program's close is due meanwhile, and waits
            QTest::qWait(3 * CMainFrame::kCloseDelayMs);
            d.done(IDOK);
        }));
        ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketClose));
        // then the program's close asks again; that save fails as well, said once, and it stays
        modal::queueAnswer(Answer::button(QStringLiteral("box"), IDYES));
        modal::queueAnswer(Answer::button(failed, IDOK));
        // Waits up to 60 seconds for the second question and failure box to take their answers.
        // The further wait shows nothing more is asked.
        EXPECT_TRUE(QTest::qWaitFor([] { return modal::queuedAnswers() == 0; }, 60000));
        QTest::qWait(3 * CMainFrame::kCloseDelayMs);  // nothing more is asked or said
        EXPECT_EQ(modal::queuedAnswers(), 0);
    }
    // The editor, the main window and the connection stay as they were, and the server is
    // restarted for the following tests.
    EXPECT_EQ(main->client()->subWindowList().size(), 1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(serverGivenUp());
    vez::test::TestServer::instance().start();
    vez::test::TestServer::instance().connectGlobal();
}

TEST_F(TicketEditorInFrameTest, LoggingOutRunsTheTicketEditorsClosingRuleFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool closed;
        const char* stored;  // the ticket's time limit afterwards; "" for no ticket
    };
    // Cancel keeps the instructor and the editor, with time limit 0 unsaved. No closes the
    // never-saved ticket, so its row is gone and the query returns "". Yes stores 15. Closing
    // cases also show text 329.
    const Case cases[] = {
        {"cancel", IDCANCEL, false, "0"},
        {"no", IDNO, true, ""},
        {"yes", IDYES, true, "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After a case that logged out, the instructor logs in again and a fresh ticket "T" is
        // created.
        if (!CInstructor::getInstance().loggedIn) {
            logInInstructor();
            ASSERT_EQ(CInstructor::getInstance().createCard("T", 1, false), 0);
        }
        auto* form = qobject_cast<CAddBltFormView*>(openAddBltForm());
        ASSERT_NE(form, nullptr);
        const int id = openTicketId();
        QTreeWidgetItem* i = findItem(*form->tree(), "A");
        // After Cancel the same editor still has A checked, and clicking it again would uncheck
        // it.
        if (form->tree()->items().getSelection(form->tree()->recordIndex(i)).empty()) {
            form->tree()->setCurrentItem(i);
            form->tree()->clickCheck(i, false);
        }
        auto* time = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kTime));
        vez::test::typeInto(*time, QStringLiteral("15"));

        modal::queueAnswer(Answer::button(QStringLiteral("box"), c.answer));  // the editor asks first
        if (c.closed)
            modal::queueAnswer(Answer::button(loadLangString(329), IDOK));
        ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::InstructorLogOut));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main->client()->subWindowList().isEmpty(), c.closed);
        EXPECT_EQ(CInstructor::getInstance().loggedIn, !c.closed);
        EXPECT_EQ(query1("SELECT time_limit FROM bilet_rec WHERE id = " + std::to_string(id)), c.stored);
    }
}


#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <set>

namespace {

// A new ticket made in the tickets window is named by typing and saved from the menu bar: the
// caption says the speciality without a separator before the name, then the saved name. A
// question editor opened over it from the section list and closed by its button leaves the tool
// bar hidden while the ticket editor stays.
TEST_F(TicketEditorInFrameTest, ANewTicketsCaptionFollowsItsSaveAndTheToolBarStaysHidden)
{
    // "S" is chosen in the speciality combo and New opens an editor captioned with string 440 and
    // the full name. Typing a name and saving from the menu re-captions both windows with "Ticket
    // 1", with the tool bar still hidden.
    main->show();
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
    auto* tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    QTest::keyClick(tickets->specialityCombo(), Qt::Key_Down);  // "S" after all specialities
    QTest::mouseClick(tickets->control<QAbstractButton>(CBiletsList::kNew), Qt::LeftButton);
    ASSERT_EQ(main->client()->subWindowList().size(), 1);
    QMdiSubWindow* editor = main->client()->subWindowList().front();
    const QString speciality = loadLangString(440) + QStringLiteral(" Spec");
    EXPECT_EQ(editor->windowTitle(), speciality);

    auto* form = qobject_cast<CAddBltFormView*>(paneRegistry().getPane(paneRegistry().formPanes));
    ASSERT_NE(form, nullptr);
    auto* name = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kName));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Ticket 1"));
    form->tree()->expandAll();
    ASSERT_TRUE(clickCheckBox(*form->tree(), findItem(*form->tree(), "A")));
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketSave));
    EXPECT_EQ(editState(), kCardStored);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Ticket 1"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Ticket 1"));
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get()));

    QPointer<CQuestFrame> questions = openQuestionsOfA();
    ASSERT_TRUE(questions);
    // Clicking control 32900 of the question form closes the question editor. The ticket editor
    // remains, so the tool bar stays hidden.
    QTest::mouseClick(questions->form()->control(32900), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(questions.isNull());
    EXPECT_TRUE(appGlobals().ticketEditorOpen);
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get())) << "the ticket editor is still open";
}

// The other order: with the question editor opened over a new ticket, Ctrl+Tab brings the ticket
// editor in front and Ctrl+F4 closes it; the question editor remains and so does the hidden tool
// bar, which comes back only when the last of them closes.
TEST_F(TicketEditorInFrameTest, TheToolBarFollowsTheWindowsThatRemainWhicheverClosesFirst)
{
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
    auto* tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    QTest::keyClick(tickets->specialityCombo(), Qt::Key_Down);
    QTest::mouseClick(tickets->control<QAbstractButton>(CBiletsList::kNew), Qt::LeftButton);
    ASSERT_EQ(main->client()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> ticketEditor = main->client()->subWindowList().front();

    QPointer<CQuestFrame> questions = openQuestionsOfA();
    ASSERT_TRUE(questions);
    // The question editor opens in front, and the tool bar stays hidden.
    EXPECT_EQ(main->client()->activeSubWindow(), questions.data());
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get()));

    // Ctrl+Tab, as the document area switches its windows
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : questions->form();
    // Control is pressed and released around the Tab so the document area sees it held, as a
    // user's Ctrl+Tab would.
    QTest::keyPress(focus, Qt::Key_Control);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(focus, Qt::Key_Control);
    ASSERT_EQ(main->client()->activeSubWindow(), ticketEditor.data());

    // Ctrl+F4 closes the new, unsaved ticket: its question first, answered No
    modal::queueAnswer(modal::Answer::result(loadLangString(304), IDNO));
    focus = QApplication::focusWidget() ? QApplication::focusWidget() : ticketEditor->widget();
    QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(ticketEditor.isNull());
    ASSERT_TRUE(questions);
    EXPECT_FALSE(main->toolBar()->isVisibleTo(main.get())) << "the question editor is still open";

    QTest::mouseClick(questions->form()->control(32900), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(questions.isNull());
    // Closing the question editor last brings the tool bar back.
    EXPECT_TRUE(main->toolBar()->isVisibleTo(main.get())) << "no window that hides it remains";
}

// A ticket of a speciality without sections has nothing to be made of: its save, from the menu bar
// and by Ctrl+S, says so and stores nothing.
TEST_F(TicketEditorInFrameTest, SavingATicketOfASpecialityWithoutSectionsSaysWhy)
{
    // Speciality 2 has no sections listed, so its new ticket's tree is empty.
    dbConnection().query("INSERT INTO spec_rec (kod, speciality, spec_fullname) VALUES (2, 'T2', 'Bare')").execute();
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
    auto* tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    QComboBox* combo = tickets->specialityCombo();
    const int bare = combo->findText(QStringLiteral("T2"));
    ASSERT_GT(bare, 0);
    // Pressing Down as many times as the index of "T2" moves the combo onto it from the first
    // entry.
    for (int k = 0; k < bare; ++k)
        QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), bare);
    QTest::mouseClick(tickets->control<QAbstractButton>(CBiletsList::kNew), Qt::LeftButton);
    auto* form = qobject_cast<CAddBltFormView*>(paneRegistry().getPane(paneRegistry().formPanes));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->tree()->topLevelItemCount(), 0);
    auto* name = qobject_cast<QLineEdit*>(form->control(CAddBltFormView::kName));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Bare 1"));

    // Text 3040 is the one the save plan gives for an empty tree. Each save, from the menu and by
    // Ctrl+S, must consume one queued answer for it.
    const QString why = loadLangString(3040);
    ASSERT_FALSE(why.isEmpty());
    modal::queueAnswer(Answer::button(why, IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketSave));
    EXPECT_EQ(modal::queuedAnswers(), 0);
    modal::queueAnswer(Answer::button(why, IDOK));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(modal::queuedAnswers(), 0);
    // No ticket of that name was stored, and the state is not stored.
    EXPECT_EQ(query1("SELECT COUNT(*) FROM bilet_rec WHERE card_name = 'Bare 1'"), "0");
    EXPECT_NE(editState(), kCardStored);
}

// The tickets list shows what its speciality choice says when a ticket editor opened from it
// closes: every speciality with their column, or the one chosen without it. The ticket opened
// belongs to a speciality that has since got a sub-speciality, so the choice does not offer it.
TEST_F(TicketEditorInFrameTest, TheTicketsListAgreesWithItsChoiceAfterTheEditorCloses)
{
    // P3 is a parent of T2, and a ticket "U" is created under P3.
    dbConnection()
        .query("INSERT INTO spec_rec (kod, speciality, spec_fullname, parent_id) VALUES (3, 'P3', 'Upper', 0), "
               "(2, 'T2', 'Lower', 3)")
        .execute();
    ASSERT_EQ(CInstructor::getInstance().createCard("U", 3, false), 0);
    CInstructor::getInstance().setCardEditState(kCardStored);
    CInstructor::getInstance().openSpeciality(-1);
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketsList));
    auto* tickets = qobject_cast<CBiletsList*>(main->ticketsListWindow());
    ASSERT_NE(tickets, nullptr);
    QComboBox* combo = tickets->specialityCombo();
    CBiletCtrl* list = tickets->ticketList();
    // With index 0 chosen, speciality column 4 is shown and the tickets span two specialities.
    // Otherwise the column is hidden and every ticket's speciality is the chosen one.
    const auto expectAgreement = [&](const char* when) {
        SCOPED_TRACE(when);
        const bool all = combo->currentIndex() == 0;
        EXPECT_EQ(list->isColumnHidden(4), !all);
        std::set<QString> specialities;
        for (const CBiletRec& t : tickets->tickets())
            specialities.insert(toQString(t.speciality));
        if (all)
            EXPECT_EQ(specialities.size(), 2u) << combo->currentText().toStdString();
        else
            EXPECT_EQ(specialities, std::set<QString>{combo->currentText()});
    };
    expectAgreement("opened");
    ASSERT_EQ(combo->currentIndex(), 0);
    int upper = -1;
    // Finds U's row by its name among the listed tickets.
    for (std::size_t r = 0; r < tickets->tickets().size(); ++r)
        if (tickets->tickets()[r].card_name == "U")
            upper = int(r);
    ASSERT_GE(upper, 0);
    list->selectRow(upper);
    QTest::mouseClick(tickets->control<QAbstractButton>(CBiletsList::kOpen), Qt::LeftButton);
    ASSERT_EQ(main->client()->subWindowList().size(), 1);
    // After U's editor closes, the list must still be visible and agree with its combo.
    ASSERT_TRUE(vez::test::chooseFromMenu(*main, cmd::TicketClose));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main->client()->subWindowList().isEmpty());
    ASSERT_TRUE(tickets->isVisible());
    expectAgreement("after the editor closed");
}

}  // namespace
