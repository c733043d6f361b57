/*
 * Checks the student's ticket list. The fixture makes a speciality, a student with an open
 * session, and document templates; the examination's opener only counts calls and returns a plain
 * widget. open starts an assessment of a run kind and creates the list. choose selects a ticket's
 * row and presses OK, answering any expected box. runs counts the ticket's kontr_rec rows, live or
 * deleted. The tests cover listing and sorting, the empty case, the fast ticket, the attempt
 * limit, refused and unsound tickets, parent-dialog registration, cancel, opening by id, the
 * single question draw and the box's window flags.
 */
#include "bank/BiletListDlg.h"

#include "exam/ExamDbFixture.h"

#include "data/Card.h"
#include "data/DataHooks.h"
#include "data/DbConnection.h"
#include "data/Instructor.h"
#include "data/Session.h"
#include "platform/core/Globals.h"
#include "platform/qt/TextCodec.h"
#include "shell/BiletCtrl.h"
#include "shell/DocTemplates.h"
#include "shell/PaneRegistry.h"
#include "shell/ShellHooks.h"
#include "shell/VEZAdmin.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using modal::Answer;

namespace {

class BiletListDlgTest : public ExamDbTest {
protected:
    void SetUp() override
    {
        ExamDbTest::SetUp();
        kod = speciality("SP");
        pupil = student(cp(u8"Иванов"), kod, "0112345678");
        ASSERT_EQ(VEZAdmin::getInstance().openSession(pupil), 0);
        registerDocTemplates();
        // Replacing the opener lets a chosen ticket be seen as a count, without a real examination
        // window.
        getDocTemplate(doctemplate::Examination)->setOpener([this]() -> QWidget* {
            ++examinations;
            return &examination;
        });
        // The main window mode is the starting point; a chosen ticket is expected to move to the
        // student session mode.
        paneRegistry().setCurrentMode(CPaneRegistry::kMainWindow);
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while the templates and the database fixture it was made
        // under still exist.
        list.reset();
        clearDocTemplates();
        ExamDbTest::TearDown();
    }

    // A ticket of the student's speciality with a stored document for its section: sound when
    // countVopr equals the questions.
    int ticket(const char* name, int questions, int countVopr, int timeLimit = 30, bool simulator = false)
    {
        const auto rows = sesstest::addTicket(kod, questions, countVopr, simulator, false, name);
        // A time limit of 0 is used by the first test to show the unlimited text.
        execStatement("UPDATE bilet_rec SET time_limit = " + std::to_string(timeLimit) + " WHERE id = " +
                      std::to_string(rows.ticket));
        execStatement("INSERT INTO file_info (razdel_id, version) VALUES (" + std::to_string(rows.section) + ", 'v3.1')");
        return rows.ticket;
    }

    void open(int runKind)
    {
        // The assessment is started before create, which reads the run kind.
        ASSERT_EQ(VEZAdmin::getInstance().startAssesment(runKind), 0);
        list.reset(CBiletListDlg::create(nullptr, runKind));
        ASSERT_TRUE(list);
    }
    int rowOf(int ticketId) const
    {
        // Searches by item data because column sorting reorders rows. -1 when the ticket is no
        // longer listed, as after the list is refilled.
        for (int r = 0; r < list->ticketList()->GetItemCount(); ++r)
            if (list->ticketList()->GetItemData(r) == ticketId)
                return r;
        return -1;
    }
    // Selects the ticket's row and presses OK; the box expected ("" none) is answered with OK.
    void choose(int ticketId, const QString& box = QString())
    {
        list->ticketList()->selectRow(rowOf(ticketId));
        if (!box.isEmpty())
            modal::queueAnswer(Answer::button(box, IDOK));
        click(*list, IDOK);
    }
    long long runs(int ticketId, bool deleted = false) const
    {
        // is_deleted separates live runs from runs that were ended.
        return count("SELECT COUNT(*) FROM kontr_rec WHERE is_deleted = " + std::to_string(deleted ? 1 : 0) +
                     " AND bilet_id = " + std::to_string(ticketId));
    }
    void limitAttempts(int limit)
    {
        // Both keys are set, the switch and the count.
        upsertKeyValue("is_attest_lim", "true");
        upsertKeyValue("attest_attempts", std::to_string(limit));
    }

    int kod = 0, pupil = 0;
    int examinations = 0;
    QWidget examination;
    std::unique_ptr<CBiletListDlg> list;
};

}  // namespace

TEST_F(BiletListDlgTest, ListsTheTicketsTheRunMayTake)
{
    const int unlimited = ticket("Alpha", 3, 3, 0);
    ticket("Beta", 3, 3, 45);
    sesstest::addTicket(kod, 3, 3, false, true, "Control");  // control tickets stay out of a control test
    open(0);
    CUserCtrl& rows = *list->ticketList();
    // The control ticket is left out, so only Alpha and Beta are listed, Alpha first. Its limit of
    // 0 shows text 420 and Beta's shows as "45".
    ASSERT_EQ(rows.GetItemCount(), 2);
    EXPECT_EQ(rows.GetColumnHeading(2), text(409));
    EXPECT_EQ(rows.GetItemText(0, 0), "1");
    EXPECT_EQ(rows.GetItemText(0, 1), "Alpha");
    EXPECT_EQ(rows.GetItemData(0), unlimited);
    EXPECT_EQ(rows.GetItemText(0, 2), text(420));
    EXPECT_EQ(rows.GetItemText(1, 2), "45");
    EXPECT_EQ(rows.GetItemText(1, 3), "3");
    EXPECT_TRUE(list->isVisible());
    // The list must lie wholly on its screen, stay above other windows, hide control 1307 in run
    // kind 0, and register itself as the only parent dialog.
    EXPECT_TRUE(list->screen()->availableGeometry().contains(list->frameGeometry()));
    EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(list->control(1307)->isVisibleTo(list.get()));
    ASSERT_EQ(VEZAdmin::getInstance().parentDialogs().size(), 1u);

    // names descending on the first click, ascending on the next
    emit rows.columnClicked(1);
    EXPECT_EQ(rows.GetItemText(0, 1), "Beta");
    emit rows.columnClicked(1);
    EXPECT_EQ(rows.GetItemText(0, 1), "Alpha");
}

TEST_F(BiletListDlgTest, NoTicketGivesItsTextAndNoDialog)
{
    // With no ticket for run kind 1, create shows box 319 and returns null without registering
    // anything.
    ASSERT_EQ(VEZAdmin::getInstance().startAssesment(1), 0);
    modal::queueAnswer(Answer::button(text(319), IDOK));
    EXPECT_EQ(CBiletListDlg::create(nullptr, 1), nullptr);
    EXPECT_TRUE(VEZAdmin::getInstance().parentDialogs().empty());
}

TEST_F(BiletListDlgTest, SimulatorCaptionAndTheFastTicketOnlyWhenTheInstructorAllows)
{
    // Even with en_fast_blt on, a simulator run (kind 2) gets caption 419 and keeps 1307 hidden.
    ticket("Sim", 3, 3, 10, true);
    upsertKeyValue("en_fast_blt", "true");
    open(2);
    EXPECT_EQ(list->windowTitle(), text(419));
    EXPECT_FALSE(list->control(1307)->isVisibleTo(list.get()));
    // The list and the run are closed before reopening under run kind 1.
    list.reset();
    VEZAdmin::getInstance().closeAssesment();

    const int plain = ticket("Plain", 3, 3);
    open(1);
    EXPECT_TRUE(list->control(1307)->isVisibleTo(list.get()));
    // the fast ticket is made, then its frame opened in the fast-ticket mode
    int opened = 0;
    int modeAtOpen = 0;
    getDocTemplate(doctemplate::FastTicketEditor)->setOpener([&]() -> QWidget* {
        ++opened;
        modeAtOpen = paneRegistry().currentMode();
        return &examination;
    });
    installSessionDataHooks();  // the ticket takes the student's speciality
    const long long before = count("SELECT COUNT(*) FROM bilet_rec");
    click(*list, 1307);
    resetDataHooks();
    EXPECT_EQ(opened, 1);
    // The opener sees kTickets, so the mode has changed before the frame opens.
    EXPECT_EQ(modeAtOpen, CPaneRegistry::kTickets);
    EXPECT_TRUE(appGlobals().ticketEditorOpen);
    EXPECT_EQ(count("SELECT COUNT(*) FROM bilet_rec"), before + 1);
    CBiletRec made;
    // getCardInfo gives back the newly made ticket: its id differs from Plain's and it carries the
    // student's speciality.
    ASSERT_EQ(CInstructor::getInstance().getCardInfo(made), 0);
    EXPECT_NE(made.id, plain);
    EXPECT_FALSE(made.card_name.empty()) << "a generated name";
    EXPECT_EQ(made.spec_id, kod);
    appGlobals().ticketEditorOpen = false;
}

// The fast ticket's name is the language's default name, stored as shown in every language: a
// letter 1251 lacks is its plain letter in both, never a "?" in the database.
TEST_F(BiletListDlgTest, TheFastTicketIsStoredUnderItsNameAsShownInEveryLanguage)
{
    ticket("Plain", 3, 3);
    upsertKeyValue("en_fast_blt", "true");
    getDocTemplate(doctemplate::FastTicketEditor)->setOpener([&]() -> QWidget* { return &examination; });
    installShellDataHooks();
    installSessionDataHooks();
    const struct {
        const char* language;
        const char* name;
    } cases[] = {{"rus", u8"Мой билет(1)"}, {"eng", "My ticket(1)"}, {"lat", "Mana bilete(1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(
            loadLanguageLibrary(builtLibrary(QStringLiteral("Languages/vez%1.lng").arg(QLatin1String(c.language)))));
        open(1);
        click(*list, 1307);
        CBiletRec made;
        ASSERT_EQ(CInstructor::getInstance().getCardInfo(made), 0);
        mysqlpp::StoreQueryResult stored =
            dbConnection().query("SELECT HEX(card_name) FROM bilet_rec WHERE id = " + std::to_string(made.id)).store();
        ASSERT_EQ(stored.num_rows(), 1u);
        // HEX makes the comparison byte-exact, against the cp() bytes of the expected name, rather
        // than through any text conversion.
        EXPECT_EQ(std::string(stored[0][0].data(), stored[0][0].length()),
                  QByteArray::fromStdString(cp(c.name)).toHex().toUpper().toStdString());
        EXPECT_EQ(toQString(made.card_name), QString::fromUtf8(c.name)) << "shown otherwise than stored";
        // The made ticket, the list, the run and the editor flag are all cleared, so each language
        // starts like the first.
        execStatement("DELETE FROM bilet_rec WHERE id = " + std::to_string(made.id));
        list.reset();
        VEZAdmin::getInstance().closeAssesment();
        appGlobals().ticketEditorOpen = false;
    }
    resetDataHooks();
}

TEST_F(BiletListDlgTest, TheAttemptLimitIsDecidedWhenATicketIsChosen)
{
    limitAttempts(2);
    const int first = ticket("First", 3, 3);
    const int second = ticket("Second", 3, 3);
    open(1);
    // Each allowed attempt opens the examination, hides the list and switches to the student
    // session mode. showDialog brings the list back for the next choice.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        choose(first);
        EXPECT_EQ(examinations, attempt);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(paneRegistry().currentMode(), CPaneRegistry::kStudentSession);
        list->showDialog();
    }
    // Bit 1 of the row state marks the ticket whose two attempts are used up.
    EXPECT_EQ(list->ticketList()->rowState(rowOf(first)) & 1, 1) << "the used-up ticket is marked";
    EXPECT_EQ(list->ticketList()->rowState(rowOf(second)) & 1, 0);
    // A third choice of First is refused with box 202. The open count stays at 2, the list stays
    // shown, and no third run is stored.
    choose(first, text(202));
    EXPECT_EQ(examinations, 2);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(CSession::getAttemptCount(first, pupil), 2);
    EXPECT_EQ(runs(first), 2);

    // The limit is counted per ticket, so Second still has no attempts and opens normally.
    EXPECT_EQ(CSession::getAttemptCount(second, pupil), 0);
    choose(second);
    EXPECT_EQ(examinations, 3);
    EXPECT_EQ(CSession::getAttemptCount(second, pupil), 1);
}

TEST_F(BiletListDlgTest, ARefusedOrUnsoundTicketLeavesNoLiveRun)
{
    limitAttempts(5);
    const int gone = ticket("Gone", 3, 3);
    const int unsound = ticket("Unsound", 3, 5);
    open(1);
    // The ticket is deleted after the list was filled. Choosing it gives box 2102, stores no run
    // and refills the list without its row.
    execStatement("DELETE FROM bilet_rec WHERE id = " + std::to_string(gone));
    choose(gone, text(2102));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(count("SELECT COUNT(*) FROM kontr_rec"), 0);
    EXPECT_EQ(rowOf(gone), -1) << "the list is filled again";

    // Unsound asks for 5 questions from a section of 3. Its run is stored and then marked deleted,
    // and the attempt still counts. The examination is not opened and the assessment mode becomes
    // 4.
    choose(unsound, "box");  // the validation's own text
    EXPECT_EQ(examinations, 0);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(runs(unsound, true), 1);
    EXPECT_EQ(runs(unsound), 0);
    EXPECT_EQ(CSession::getAttemptCount(unsound, pupil), 1);
    EXPECT_EQ(VEZAdmin::getInstance().getAssesmentMode(), 4);
}

TEST_F(BiletListDlgTest, AChoiceThatEndsTheListTakesItOutOfTheParentDialogs)
{
    struct Case {
        const char* name;
        int countVopr;  // above the section's 3 questions: the ticket fails its check
        const char* box;
        int examinations;
    };
    // Both an unsound and a sound choice end the list, and each must leave the parent dialogs
    // empty.
    const Case cases[] = {{"Unsound", 5, "box", 0}, {"Sound", 3, "", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        examinations = 0;
        const int id = ticket(c.name, 3, c.countVopr);
        open(1);
        VEZAdmin& admin = VEZAdmin::getInstance();
        ASSERT_EQ(admin.parentDialogs(), std::vector<IParentDialog*>{list.get()});
        choose(id, c.box);
        EXPECT_EQ(examinations, c.examinations);
        EXPECT_FALSE(list->isVisible());
        EXPECT_TRUE(admin.parentDialogs().empty());
        // a window opened and closed later (a ticket editor's frame) hides and shows the parents
        admin.hideParentDialogs();
        admin.showParentDialogs();
        // Because the ended list was unregistered, showing the parents again must not bring it
        // back.
        EXPECT_FALSE(list->isVisible()) << "the ended list came back";
        admin.closeAssesment();
    }
}

TEST_F(BiletListDlgTest, CancelClosesTheRunAndUnregisters)
{
    ticket("Alpha", 3, 3);
    open(0);
    ASSERT_EQ(VEZAdmin::getInstance().parentDialogs().size(), 1u);
    click(*list, IDCANCEL);
    // Cancel puts the assessment mode to 4 and unregisters the list.
    EXPECT_EQ(VEZAdmin::getInstance().getAssesmentMode(), 4);
    EXPECT_TRUE(VEZAdmin::getInstance().parentDialogs().empty());
    EXPECT_FALSE(list->isVisible());
}

TEST_F(BiletListDlgTest, OpenByIdBeginsExactlyThatTicket)
{
    ticket("Same", 3, 3);
    const int otherKod = speciality("OTHER");
    // Both tickets are named "Same", but the other one belongs to another speciality. Starting it
    // shows the lookup goes by id. An id 100 past it fails without opening anything.
    const auto other = sesstest::addTicket(otherKod, 3, 3, false, false, "Same");
    open(0);
    EXPECT_EQ(list->openBiletById(other.ticket), 0);
    EXPECT_EQ(runs(other.ticket), 1);
    EXPECT_EQ(examinations, 1);
    EXPECT_FALSE(list->isVisible());
    EXPECT_NE(list->openBiletById(other.ticket + 100), 0);
    EXPECT_EQ(examinations, 1);
}

// The run takes the questions the list drew and checked when the ticket was chosen: the ticket's
// draw (its random sets, sections and selectors read) is made once between OK and the
// examination's questions, not once for a check and again for the run.
TEST_F(BiletListDlgTest, TheRunTakesTheDrawTheListChecked)
{
    const int chosen = ticket("Chosen", 3, 3);
    std::vector<CQuestionRec> questions;
    getDocTemplate(doctemplate::Examination)->setOpener([this, &questions]() -> QWidget* {
        ++examinations;
        VEZAdmin::getInstance().loadCurrentQuestionTexts(questions);  // as the examination window does
        return &examination;
    });
    open(0);
    int draws = 0;
    // Every statement reading rand_info counts as one draw.
    dbConnection().setRoundTripObserver([&](const char* statement) {
        if (statement && std::string(statement).find("FROM rand_info") != std::string::npos)
            ++draws;
    });
    choose(chosen);
    dbConnection().setRoundTripObserver(nullptr);
    EXPECT_EQ(examinations, 1);
    // The opener loads the three questions drawn when the ticket was checked.
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_EQ(draws, 1);
}

// OK with no row chosen asks for one in a box kept above the list, as the list is kept above the
// main window: under a window manager a box without it opened hidden under the list.
TEST_F(BiletListDlgTest, TheBoxAskingForATicketIsKeptAboveTheList)
{
    ticket("Alpha", 3, 3);
    open(0);
    // With no row selected and the list actually active, the box opens in the real window stack.
    list->ticketList()->clearSelection();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    bool above = false;
    modal::queueAnswer(Answer::action(text(318), [&](QDialog& d) {
        above = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        d.done(IDOK);
    }));
    QTest::mouseClick(list->control<QAbstractButton>(IDOK), Qt::LeftButton);
    // An empty queue shows that box 318 appeared and used the answer.
    EXPECT_TRUE(modal::takeUnusedAnswers().isEmpty()) << "no box asked for a ticket";
    EXPECT_TRUE(above);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(examinations, 0);
}
