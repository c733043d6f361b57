// The fast ticket from the student's ticket list through the main window's commands: confirmed,
// it runs in the examination window; cancelled, it goes and the list comes back.

#include "ExamFixture.h"

#include "bank/AddBltFormView.h"
#include "bank/BiletListDlg.h"
#include "bank/QuestClientItem.h"
#include "bank/ViewQuest.h"
#include "bank/TreeCtrlBase.h"
#include "data/Instructor.h"
#include "data/SettingsStore.h"
#include "exam/FastBltFrame.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "shell/LangLibrary.h"
#include "shell/MFrameClient.h"
#include "support_qt/MenuChoice.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace examtest;

namespace {

// Each test starts from the student's ticket list over the main frame: the fast ticket setting is
// on, a student is signed in and an attestation run has started.
class FastTicketRunTest : public ExamTest {
protected:
    void SetUp() override
    {
        ExamTest::SetUp();
        // rows keeps the ids the tests compare against later: rows.ticket is the list's own
        // ticket, and rows.section is the section the mouse test saves its questions into.
        rows = makeTicket(3, 3);
        // upsertKeyValue gives 0 on success, and the setting is stored before the list is created
        // below.
        ASSERT_EQ(upsertKeyValue("en_fast_blt", "true"), 0);
        installSessionDataHooks();  // the fast ticket takes the student's speciality
        VEZAdmin& a = VEZAdmin::getInstance();
        // The server clock is pinned to the fixture's now before the session opens, so the session
        // and run times start from a known moment.
        sesstest::setServerClock(now);
        ASSERT_EQ(a.openSession(pupil), 0);
        // The session has to be open before the assessment can start, and each step must return 0.
        ASSERT_EQ(a.startAssesment(kRunKindAttestation), 0);
        list = CBiletListDlg::create(frame.get(), kRunKindAttestation);
        ASSERT_NE(list, nullptr);
        // The actions' enabled states are refreshed with the list open, so the first
        // commandEnabled checks read the current states.
        frame->updateCommands();
    }
    void TearDown() override
    {
        // Undoes installSessionDataHooks before the base teardown runs.
        resetDataHooks();
        ExamTest::TearDown();
    }

    // The fast ticket's frame, opened from the list's button.
    CFastBltFrame* openFast()
    {
        // Clicks the list's control 1307 as a button; current() returns the frame that opened, or
        // null if none did, and the tests assert on that.
        qobject_cast<QAbstractButton*>(list->control(1307))->click();
        return CFastBltFrame::current();
    }
    // Walks the tree from top to bottom with itemBelow and maps each item to its record through
    // recordIndex; the first record whose name matches the UTF-8 name becomes current and gets its
    // check box clicked. The test fails if no record has that name.
    static void check(CFastBltFrame& fast, const char* name)
    {
        CTreeCtrlBase* tree = fast.form()->tree();
        for (QTreeWidgetItem* it = tree->firstTopLevelItem(); it; it = tree->itemBelow(it))
            if (toQString(tree->items().items()[tree->recordIndex(it)].name) == QString::fromUtf8(name)) {
                tree->setCurrentItem(it);
                tree->clickCheck(it, false);
                return;
            }
        FAIL() << name;
    }
    // Reads the enabled state of the main frame's action with this command id.
    bool commandEnabled(int id) { return frame->action(id)->isEnabled(); }
    // Column 1 of each row, in the order the list shows them now.
    QStringList ticketNames() const
    {
        QStringList names;
        for (int r = 0; r < list->ticketList()->GetItemCount(); ++r)
            names << list->ticketList()->GetItemText(r, 1);
        return names;
    }

    sesstest::TicketRows rows;
    QPointer<CBiletListDlg> list;
};

// A ticket from another speciality takes the same name between the check and the confirmation; the
// run must still go to the frame's own ticket id.
TEST_F(FastTicketRunTest, ConfirmedTicketRunsInTheExaminationEvenWhenItsNameWasTakenMeanwhile)
{
    EXPECT_FALSE(commandEnabled(cmd::FastTicketCancel)) << "no fast ticket yet";
    QPointer<CFastBltFrame> fast = openFast();
    ASSERT_NE(fast, nullptr);
    EXPECT_FALSE(list->isVisible()) << "the list hides while the frame lives";
    CBiletRec own;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(own), 0);
    EXPECT_EQ(fast->windowTitle(), toQString(own.card_name));
    EXPECT_FALSE(commandEnabled(cmd::FastTicketConfirm));
    EXPECT_TRUE(commandEnabled(cmd::FastTicketCancel));

    check(*fast, "Brakes");
    EXPECT_TRUE(commandEnabled(cmd::FastTicketConfirm));

    // another speciality's ticket takes the same name before the confirmation
    execStatement("INSERT INTO spec_rec (speciality, spec_fullname) VALUES ('OT', 'Other')");
    // The new speciality's id comes from sesstest::lastId right after the spec_rec insert, so
    // these two statements must stay in this order.
    execStatement("INSERT INTO bilet_rec (card_name, spec_id, count_vopr) VALUES ('" + own.card_name + "', " +
                  std::to_string(sesstest::lastId()) + ", 3)");

    // The answer is queued before the trigger because the dialog is modal: it must find its answer
    // waiting when it opens.
    modal::queueAnswer(Answer::result("592", IDOK));
    frame->action(cmd::FastTicketConfirm)->trigger();
    // Processes pending events, so the frame's deletion takes effect before the QPointer is
    // checked.
    flush();
    EXPECT_TRUE(fast.isNull());
    EXPECT_EQ(CFastBltFrame::current(), nullptr);
    EXPECT_FALSE(commandEnabled(cmd::FastTicketConfirm));

    // Searches the MDI subwindows for the examination frame; if there were several, the last one
    // would win.
    CControlFrame* exam = nullptr;
    for (QMdiSubWindow* w : frame->client()->subWindowList())
        if (auto* c = qobject_cast<CControlFrame*>(w))
            exam = c;
    ASSERT_NE(exam, nullptr) << "the examination window is open";
    // form() reads through window, so window must point at the examination before the question
    // count is checked.
    window = exam;
    // The run should hold one random question, drawn from the single section checked, "Brakes".
    EXPECT_EQ(form().getQuestionCount(), 1) << "one random question of the checked section";
    EXPECT_EQ(count("kontr_rec WHERE bilet_id = " + std::to_string(own.id)), 1) << "the run is on its own ticket";
    EXPECT_EQ(count("bilet_razdel_rec WHERE bilet_id = " + std::to_string(own.id) + " AND vopr = '1'"), 1);
    EXPECT_FALSE(list->isVisible());
    // The toolbar is checked relative to the main frame, so the result does not depend on whether
    // the frame itself is on screen.
    EXPECT_FALSE(frame->toolBar()->isVisibleTo(frame.get()));
}

// Tickets named to sort before and after the fixture's "Ticket" show whether the refilled list
// keeps its name order and keeps each ticket on the same row.
TEST_F(FastTicketRunTest, CancelledTicketGoesAndTheListComesBackRefilled)
{
    // the list comes back in the order it showed: by name, from the first
    for (const char* name : {"Zulu", "Alpha"})
        sesstest::addTicket(sesstest::specOf(pupil), 3, 3, false, false, name);
    // Reloads the list so the two added tickets appear: Alpha, Ticket, Zulu.
    list->showDialog();
    const QStringList names = {"Alpha", "Ticket", "Zulu"};
    ASSERT_EQ(ticketNames(), names);
    QPointer<CFastBltFrame> fast = openFast();
    ASSERT_NE(fast, nullptr);
    CBiletRec own;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(own), 0);
    check(*fast, "Brakes");
    // While the fast ticket lives, the main title shows its card name; after Cancel it falls back
    // to language string 128.
    frame->updateFrameTitle();
    EXPECT_EQ(frame->windowTitle(), toQString(own.card_name));
    frame->action(cmd::FastTicketCancel)->trigger();
    flush();
    EXPECT_TRUE(fast.isNull());
    EXPECT_EQ(frame->windowTitle(), loadLangString(128)) << "the cancelled ticket is not named";
    EXPECT_EQ(count("bilet_rec WHERE id = " + std::to_string(own.id)), 0);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(ticketNames(), names);
    // Row 1 holds the fixture's ticket because "Ticket" sorts between "Alpha" and "Zulu".
    EXPECT_EQ(list->ticketList()->GetItemData(1), rows.ticket);
    EXPECT_FALSE(commandEnabled(cmd::FastTicketCancel));
    // Cancelling started no run at all.
    EXPECT_EQ(count("kontr_rec"), 0);
}

// However the fast ticket is left (its Cancel, the main menu's cancel, the frame closed with No to
// storing it, the same run kind chosen again from the menu with No, each also after a Cancel to
// that question, and the Cancel after keys that leave the frame be), the ticket list the student sees afterwards is in the order it showed before:
// with no heading clicked, after one click (descending) and after two (ascending again), for a
// control test's list and an attestation's.
TEST_F(FastTicketRunTest, TheListComesBackInItsOwnOrderHoweverTheFastTicketIsLeft)
{
    // The ways named ...ThenCancel leave the frame open at first, so the loop ends each of them
    // with the Cancel button.
    enum class Leave {
        CancelButton,
        CancelMenu,
        CloseNo,
        CloseCancelThenCancel,
        SameKindNo,
        SameKindCancelThenCancel,
        KeysThenCancel,
    };
    // The text of each way goes into the failure trace, so a failing combination can be told
    // apart.
    const struct {
        const char* what;
        Leave how;
    } ways[] = {
        {"the Cancel button", Leave::CancelButton},
        {"the menu's cancel", Leave::CancelMenu},
        {"the frame closed, No to storing", Leave::CloseNo},
        {"the frame closed, Cancel to storing, then the Cancel button", Leave::CloseCancelThenCancel},
        {"the run kind chosen again, No to storing", Leave::SameKindNo},
        {"the run kind chosen again, Cancel to storing, then the Cancel button", Leave::SameKindCancelThenCancel},
        {"Esc and Ctrl+F4, which leave the frame as it is, then the Cancel button", Leave::KeysThenCancel},
    };
    // With the fixture's ticket these make four rows with distinct names, so a reversed order
    // never looks the same as the original.
    for (const char* name : {"Zulu", "Alpha", "Mike"})
        sesstest::addTicket(sesstest::specOf(pupil), 3, 3, false, false, name);
    ASSERT_EQ(upsertKeyValue("en_control_mode", "true"), 0);
    // The fixture's list and its attestation run are dropped, so each pass opens its own list
    // through the menu command.
    delete list.data();
    VEZAdmin::getInstance().closeAssesment();
    frame->show();
    // The list the main frame shows now, or null if it shows none or a window of another kind.
    auto shownList = [this] { return dynamic_cast<CBiletListDlg*>(frame->studentTicketListWindow()); };
    // A real mouse click goes through input events, unlike calling click() directly.
    auto clickCancel = [](CFastBltFrame& fast) {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(fast.form()->control(CAddBltFormView::kCancel)), Qt::LeftButton);
    };
    // 2 run kinds × 3 click counts × 7 ways gives 42 passes; each starts with a fresh menu choice
    // and ends by cancelling the list.
    for (int runKind : {kRunKindControl, kRunKindAttestation})
        for (int clicks : {0, 1, 2})
            for (const auto& way : ways) {
                SCOPED_TRACE(testing::Message() << way.what << ", run kind " << runKind << ", " << clicks << " clicks");
                const int command = runKind == kRunKindControl ? cmd::ControlTest : cmd::Attestation;
                ASSERT_TRUE(vez::test::chooseFromMenu(*frame, command));
                list = shownList();
                ASSERT_NE(list, nullptr);
                QHeaderView* heading = list->ticketList()->horizontalHeader();
                // Each click lands 5 pixels inside the heading of column 1, halfway down its
                // height.
                for (int c = 0; c < clicks; ++c)
                    QTest::mouseClick(heading->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      QPoint(heading->sectionViewportPosition(1) + 5, heading->height() / 2));
                // The order after the clicks is the reference that the returned list must match.
                const QStringList before = ticketNames();
                ASSERT_EQ(before.size(), 4);
                QPointer<CFastBltFrame> fast = openFast();
                ASSERT_NE(fast, nullptr);
                check(*fast, "Brakes");
                switch (way.how) {
                case Leave::CancelButton:
                    clickCancel(*fast);
                    break;
                case Leave::CancelMenu:
                    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::FastTicketCancel));
                    break;
                case Leave::CloseNo:
                case Leave::CloseCancelThenCancel:
                    // The answer is queued before close(), because closing asks the storing
                    // question in a modal dialog.
                    modal::queueAnswer(Answer::button(loadLangString(304), way.how == Leave::CloseNo ? IDNO : IDCANCEL));
                    fast->close();
                    break;
                case Leave::SameKindNo:
                case Leave::SameKindCancelThenCancel:
                    // Choosing the same run kind again raises the same storing question, so it
                    // takes the same queued answer.
                    modal::queueAnswer(Answer::button(loadLangString(304), way.how == Leave::SameKindNo ? IDNO : IDCANCEL));
                    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, command));
                    break;
                case Leave::KeysThenCancel:
                    // the frame has no system menu and no key of its own to close it
                    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape),
                                                      QKeyCombination(Qt::ControlModifier, Qt::Key_F4)}) {
                        // Key events go to the focused widget; if nothing has focus, they go to
                        // the frame.
                        QWidget* focus = QApplication::focusWidget();
                        QTest::keyClick(focus ? focus : fast.data(), key.key(), key.keyboardModifiers());
                    }
                    break;
                }
                flush();
                // In these three ways the frame and the hidden list are still there, so Cancel
                // finishes the leave.
                if (way.how == Leave::CloseCancelThenCancel || way.how == Leave::SameKindCancelThenCancel ||
                    way.how == Leave::KeysThenCancel) {
                    ASSERT_FALSE(fast.isNull()) << "the frame stays";
                    EXPECT_FALSE(list->isVisible());
                    clickCancel(*fast);
                    flush();
                }
                ASSERT_TRUE(fast.isNull());
                // The list is fetched again rather than reused, since the list shown afterwards
                // may be a different object.
                list = shownList();
                ASSERT_NE(list, nullptr);
                EXPECT_TRUE(list->isVisible());
                EXPECT_EQ(ticketNames().join(", ").toStdString(), before.join(", ").toStdString());
                // Four rows means the fixture's ticket plus the three added ones: in every way,
                // the fast ticket's row was removed.
                EXPECT_EQ(count("bilet_rec"), 4) << "the fast ticket stayed";
                // the heading goes on from where it was: the next click turns the order round
                QStringList turned = before;
                // For example, if the list showed Alpha, Mike, Ticket, Zulu, one more click must
                // give Zulu, Ticket, Mike, Alpha.
                std::reverse(turned.begin(), turned.end());
                heading = list->ticketList()->horizontalHeader();
                QTest::mouseClick(heading->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(heading->sectionViewportPosition(1) + 5, heading->height() / 2));
                EXPECT_EQ(ticketNames().join(", ").toStdString(), turned.join(", ").toStdString());
                // Closes the list with its Cancel button, so the next pass begins with a menu
                // choice.
                QTest::mouseClick(qobject_cast<QAbstractButton*>(list->control(IDCANCEL)), Qt::LeftButton);
            }
}

// "Choose a ticket" opens over the main window and inside the screen, not in the corner over the menu.
TEST_F(FastTicketRunTest, TheTicketChoiceOpensOverTheMainWindowInsideTheScreen)
{
    // The fixture's list is dropped, so the new list is placed against the moved frame.
    delete list;
    frame->show();
    const QRect area = frame->screen()->availableGeometry();
    // Moves the frame's top-left corner a quarter of the way in from the area's corner: on a
    // 1920×1080 area it spans (480,270) to the bottom-right, so a list placed at the screen corner
    // would miss the frame.
    frame->setGeometry(area.adjusted(area.width() / 4, area.height() / 4, 0, 0));
    list = CBiletListDlg::create(frame.get(), kRunKindAttestation);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(area.contains(list->frameGeometry())) << "off the screen";
    const QPoint centre = frame->frameGeometry().center();
    EXPECT_TRUE(list->frameGeometry().contains(centre)) << "not over the main window";
    // The list's top must lie below the frame's top plus half the menu bar's height.
    EXPECT_GT(list->frameGeometry().top(), frame->geometry().top() + frame->menuBar()->height() / 2)
        << "over the main window's menu";
}

// A confirmed ticket's examination is the window in front once the ticket frame is gone: a click
// on an answer variant writes the answer into the box, the check stores it, and the question's
// header line shows.
TEST_F(FastTicketRunTest, TheConfirmedTicketsExaminationTakesAnswersByMouse)
{
    CDocQuest doc;
    // Saves items for three questions into the fixture's section; the second item of each question
    // gets one variant, and that kind of item is what the test clicks later.
    for (int q = 1; q <= 3; ++q) {
        addItem(doc, q, 0, -400 * (q - 1), "1", 3);
        addItem(doc, q, 1, -400 * (q - 1) - 100, std::string(), 0);
        doc.items().back()->variantCount = 1;
    }
    // Saved before the fast frame opens, so the drawn question uses these items.
    ASSERT_EQ(doc.saveToDb(rows.section), 0);
    frame->show();
    QPointer<CFastBltFrame> fast = openFast();
    ASSERT_NE(fast, nullptr);
    check(*fast, "Brakes");
    modal::queueAnswer(Answer::result("592", IDOK));
    qobject_cast<QAbstractButton*>(fast->form()->control(CAddBltFormView::kConfirm))->click();
    flush();
    ASSERT_TRUE(fast.isNull());
    // After the confirmation, the panes are in student session mode.
    EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kStudentSession);

    for (QMdiSubWindow* w : frame->client()->subWindowList())
        if (auto* c = qobject_cast<CControlFrame*>(w))
            window = c;
    ASSERT_NE(window, nullptr) << "the examination window is open";
    auto* view = qobject_cast<CViewQuest*>(window->questionView());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->headerLine().isEmpty());
    CQuestClientItem* variant = nullptr;
    // Keeps the last kind-1 item that the view shows, which is the variant of the drawn question.
    for (const auto& item : form().document()->items())
        if (item->kind == 1 && view->itemShown(*item))
            variant = item.get();
    ASSERT_NE(variant, nullptr);
    // The item's rectangle is mapped to viewport coordinates, and the click lands at its centre.
    const QPoint at = view->deviceRect(variant->itemRect()).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(form().answerText(), QStringLiteral("1"));
    // The run has a single question, so the check ends the run and the protocol dialog appears; it
    // is answered with OK.
    modal::queueAnswer(Answer::result(kProtocol, IDOK));  // the only question: the run ends
    qobject_cast<QAbstractButton*>(form().control(CControlFormView::kCheck))->click();
    flush();
    // Exactly one stored answer is "1" and is marked as true.
    EXPECT_EQ(count("wopr_rec WHERE error_otvet = '1' AND true_error = 1"), 1);
}

// Cancel deletes the frame's own ticket even when another window has opened another one in the
// facade since: that one stays.
TEST_F(FastTicketRunTest, CancelDeletesTheFramesOwnTicketOnly)
{
    frame->show();
    QPointer<CFastBltFrame> fast = openFast();
    ASSERT_NE(fast, nullptr);
    CBiletRec own;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(own), 0);
    // createCard makes "another" the facade's current card; Cancel must still delete the frame's
    // own ticket by its id.
    ASSERT_EQ(CInstructor::getInstance().createCard("another", 0, false), 0);
    CBiletRec another;
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(another), 0);
    ASSERT_NE(another.id, own.id);
    qobject_cast<QAbstractButton*>(fast->form()->control(CAddBltFormView::kCancel))->click();
    flush();
    EXPECT_TRUE(fast.isNull());
    EXPECT_EQ(count("bilet_rec WHERE id = " + std::to_string(own.id)), 0);
    EXPECT_EQ(count("bilet_rec WHERE id = " + std::to_string(another.id)), 1);
    // After the Cancel, the facade still points at the other card.
    CBiletRec still;
    EXPECT_EQ(CInstructor::getInstance().getCardInfo(still), 0);
    EXPECT_EQ(still.id, another.id);
}

TEST_F(FastTicketRunTest, AnotherRunKindDealsWithTheOpenFastTicketFirst)
{
    struct Case {
        const char* what;
        int answer;
        bool frameStays;
        bool ticketKept;
    };
    const Case cases[] = {
        {"Cancel keeps the frame", IDCANCEL, true, true},
        {"No drops the ticket", IDNO, false, false},
        {"Yes keeps it as a ticket", IDYES, false, true},
    };
    // Each case starts from whatever the previous one left: after Cancel the frame is cancelled
    // through the menu; after No or Yes, the new run kind's list is open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Picks up the list that is shown now, if there is one, so openFast clicks that list's
        // button.
        auto* current = dynamic_cast<CBiletListDlg*>(frame->studentTicketListWindow());
        if (current)
            list = current;
        QPointer<CFastBltFrame> fast = openFast();
        ASSERT_NE(fast, nullptr);
        CBiletRec own;
        ASSERT_EQ(CInstructor::getInstance().getCardInfo(own), 0);
        check(*fast, "Brakes");

        modal::queueAnswer(Answer::button(loadLangString(304), c.answer));
        EXPECT_TRUE(vez::test::chooseFromMenu(*frame, cmd::Attestation));
        flush();
        EXPECT_EQ(!fast.isNull(), c.frameStays);
        // When the frame stays it is the only subwindow; otherwise no subwindow is left.
        EXPECT_EQ(frame->client()->subWindowList().size(), c.frameStays ? 1 : 0) << "one fast frame at a time";
        EXPECT_EQ(count("bilet_rec WHERE id = " + std::to_string(own.id)), c.ticketKept ? 1 : 0);
        auto* next = dynamic_cast<CBiletListDlg*>(frame->studentTicketListWindow());
        if (c.frameStays) {
            EXPECT_TRUE(next == nullptr || next == list) << "no new list while the frame stays";
            // Cancels the frame that stayed, so the next case can open a fresh one.
            frame->action(cmd::FastTicketCancel)->trigger();
            flush();
        } else {
            ASSERT_NE(next, nullptr);
            EXPECT_NE(next, list.data()) << "the new run kind's list";
            EXPECT_TRUE(next->isVisible());
        }
    }
}

}  // namespace

namespace {

// The server's own log of the statements it takes, from every link (the examination reads on a
// worker's borrowed one too), while it lives.
class ServerStatementLog {
public:
    // Stops the general log, empties its table, sends it to the table and starts it again, so
    // count sees only statements sent after construction.
    ServerStatementLog()
    {
        vez::test::TestServer::instance().adminSql("SET GLOBAL general_log = 0;\nTRUNCATE TABLE mysql.general_log;\n"
                                                   "SET GLOBAL log_output = 'TABLE';\nSET GLOBAL general_log = 1;\n");
    }
    // Stops logging when the log goes out of scope.
    ~ServerStatementLog() { vez::test::TestServer::instance().adminSql("SET GLOBAL general_log = 0;\n"); }
    // The statements taken so far whose text holds part (the log is stopped first, so that this
    // read is not among them).
    static long long count(const std::string& part)
    {
        const vez::test::TestServer& server = vez::test::TestServer::instance();
        std::string out;
        // Runs the mariadb client over the server's socket; -N -B prints only the bare number.
        // Stopping the log in the same call keeps this SELECT out of the count. part is placed
        // inside a quoted literal, so it must contain no single quote.
        const int rc = vez::test::runProgram(
            {"mariadb", "--no-defaults", "--protocol=socket", "--socket=" + server.socket(),
             "--user=" + vez::test::adminUser(), "-N", "-B", "-e",
             "SET GLOBAL general_log = 0; SELECT COUNT(*) FROM mysql.general_log WHERE command_type = 'Query' AND "
             "LOCATE('" + part + "', CONVERT(argument USING latin1)) > 0"},
            &out);
        // A failed client run gives -1, which never equals the expected count of 1.
        return rc == 0 ? std::atoll(out.c_str()) : -1;
    }
};

// The ticket's Flash check as it goes to the server.
const char* const kTicketFlashCheck = "SELECT d.is_flash FROM file_data d";

}  // namespace

// A ticket started from the list's OK or from the fast ticket's Confirm sends the ticket's Flash
// check once: the check that decides whether the ticket starts; the run takes the draw it passed.
class TicketStartChecks : public FastTicketRunTest, public ::testing::WithParamInterface<bool> {};

// The parameter is true when the ticket starts from the fast frame's Confirm, and false when it
// starts from the list's OK.
TEST_P(TicketStartChecks, SendTheTicketsFlashCheckOnce)
{
    const bool fast = GetParam();
    frame->show();
    int ticket = rows.ticket;
    std::unique_ptr<ServerStatementLog> log;
    if (fast) {
        QPointer<CFastBltFrame> fastFrame = openFast();
        ASSERT_NE(fastFrame, nullptr);
        check(*fastFrame, "Brakes");
        CBiletRec own;
        ASSERT_EQ(CInstructor::getInstance().getCardInfo(own), 0);
        ticket = own.id;
        // The log starts after the frame is opened and checked, so it sees only the statements
        // sent to start the ticket.
        log = std::make_unique<ServerStatementLog>();
        modal::queueAnswer(Answer::result("592", IDOK));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(fastFrame->form()->control(CAddBltFormView::kConfirm)),
                          Qt::LeftButton);
    } else {
        // Selects the row whose data is the fixture's ticket id.
        for (int r = 0; r < list->ticketList()->GetItemCount(); ++r)
            if (list->ticketList()->GetItemData(r) == rows.ticket)
                list->ticketList()->selectRow(r);
        log = std::make_unique<ServerStatementLog>();
        QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    }
    flush();
    // Counted before the log is reset, and before any later statements could be sent.
    const long long checks = ServerStatementLog::count(kTicketFlashCheck);
    log.reset();
    for (QMdiSubWindow* w : frame->client()->subWindowList())
        if (auto* c = qobject_cast<CControlFrame*>(w))
            window = c;
    ASSERT_NE(window, nullptr) << "the examination window is open";
    // The fast ticket draws one question from its one checked section; the list's ticket holds 3.
    EXPECT_EQ(form().getQuestionCount(), fast ? 1 : 3);
    EXPECT_EQ(count("kontr_rec WHERE bilet_id = " + std::to_string(ticket)), 1);
    EXPECT_EQ(checks, 1) << "the ticket's Flash check, sent once";
}

// Names the two instances after the way the ticket starts.
INSTANTIATE_TEST_SUITE_P(StartWays, TicketStartChecks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return std::string(way.param ? "FromTheFastTicketsConfirm" : "FromTheListsOK");
                         });
