// What an instructor opened goes with him: every window reached through his menus and the windows
// those open (the section list with its find box, the tickets list, the students database with the
// statistics, the sessions list, a protocol and its question viewer) is gone once he leaves, whichever way he
// leaves: a student signed in from the menu, his log-out, or a new server that logs him out.

#include "BankWindowsFixture.h"

#include "bank/TreeCtrlBase.h"
#include "bank/VoprFrame.h"
#include "exam/DatabaseDlg.h"
#include "exam/TimeDbDlg.h"
#include "platform/qt/ListCtrl.h"
#include "shell/CommandEnabling.h"
#include "shell/DBServerAdressDlg.h"
#include "shell/MFrameClient.h"
#include "support_qt/DialogEnd.h"
#include "support_qt/MenuChoice.h"
#include "support_qt/TypedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <ostream>

using namespace examtest;
using modal::Answer;

namespace {

enum class Leaving { StudentSignsIn, LogOut, NewServer };

void PrintTo(Leaving l, std::ostream* os)
{
    *os << (l == Leaving::StudentSignsIn ? "StudentSignsIn" : l == Leaving::LogOut ? "LogOut" : "NewServer");
}

class InstructorLeavesTest : public BankWindowsExamTest, public ::testing::WithParamInterface<Leaving> {
protected:
    void SetUp() override
    {
        BankWindowsExamTest::SetUp();
        setStatisticsLoader([](std::vector<CAnswerStatRow>& out, const StatisticsProgress&) {
            out.resize(20);
            return 0;
        });
        // a stored run of the student, with answers, for his sessions and their protocol
        const std::string run = "7001", start = std::to_string(kStart - 5000), end = std::to_string(kStart - 4000);
        execStatement("INSERT INTO time_rec (id, man_id, tnach, tcon) VALUES (" + run + ", " + std::to_string(pupil) +
                      ", " + start + ", " + end + ")");
        execStatement("INSERT INTO kontr_rec (id, id_time_rec, regim, bilet_id, tknach, tkkon) VALUES (" + run + ", " +
                      run + ", 1, " + std::to_string(rows.ticket) + ", " + start + ", " + end + ")");
        execStatement("INSERT INTO wopr_rec (razdelID, wopros, true_error, id_kontr_rec, t_nach, t_con) VALUES (" +
                      std::to_string(rows.section) + ", 1, 1, " + run + ", " + start + ", " + end + ")");
        // a valid personnel number: the sign-in asks for none
        execStatement("UPDATE users SET Inn = '0112345678' WHERE Pupil_ID = " + std::to_string(pupil));
        logInInstructor();
        frame->updateCommands();
    }
    void TearDown() override
    {
        setStatisticsLoader({});
        modal::takeUnusedAnswers();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && w->isVisible())
                w->hide();
        if (VEZAdmin::getInstance().hasSession())
            VEZAdmin::getInstance().closeSession();
        VEZAdmin::getInstance().clearParentDialogs();
        flush();
        BankWindowsExamTest::TearDown();
    }

    // The windows shown now besides the main window: its own and its document windows.
    QList<QWidget*> shownWindows() const
    {
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && w->isVisible())
                shown << w;
        for (QMdiSubWindow* sub : frame->client()->subWindowList())
            if (sub->isVisible())
                shown << sub;
        return shown;
    }
    static std::string describe(const QList<QWidget*>& windows)
    {
        std::string out;
        for (QWidget* w : windows)
            out += std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"; ";
        return out;
    }
    template <class T>
    static T* shown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
    static void clickRow(CListCtrl& list, int row)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(list.model()->index(row, 0)).center());
    }

    // Every window the instructor's menus reach, and the windows those open, as he opens them.
    void openHisWindows()
    {
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SectionList));
        ASSERT_TRUE(frame->sectionListWindow() && frame->sectionListWindow()->isVisible());
        opened << frame->sectionListWindow();
        // its find box, from the tree's menu
        auto* tree = frame->sectionListWindow()->findChild<CTreeCtrlBase*>();
        ASSERT_TRUE(tree && tree->topLevelItem(0));
        tree->setCurrentItem(tree->topLevelItem(0));
        ASSERT_TRUE(vez::test::chooseFromContextMenu(*tree, tree->topLevelItem(0), treecmd::Find));
        ASSERT_TRUE(tree->findDialog() && tree->findDialog()->isVisible()) << "the find box";
        opened << tree->findDialog();
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::TicketsList));
        ASSERT_TRUE(frame->ticketsListWindow() && frame->ticketsListWindow()->isVisible());
        opened << frame->ticketsListWindow();
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::StudentsDatabase));
        auto* students = qobject_cast<CDatabaseDlg*>(frame->studentsDatabaseWindow());
        ASSERT_TRUE(students && students->isVisible());
        opened << students;

        // Статистика ответов
        modal::queueAnswer(Answer::action("progress", [](QDialog& d) { vez::test::waitForDialogEnd(d); }));
        students->control<QAbstractButton>(CDatabaseDlg::Statistics)->click();
        ASSERT_NE(shown<CStatReportFrame>(), nullptr) << "the statistics";
        opened << shown<CStatReportFrame>();

        // the student's sessions, a protocol, its question
        const int row = rowWithData(*students->list(), pupil);
        ASSERT_GE(row, 0);
        clickRow(*students->list(), row);
        students->control<QAbstractButton>(CDatabaseDlg::Sessions)->click();
        CTimeDbDlg* sessions = shown<CTimeDbDlg>();
        ASSERT_NE(sessions, nullptr) << "the sessions";
        ASSERT_GT(sessions->list()->GetItemCount(), 0);
        opened << sessions;
        clickRow(*sessions->list(), 0);
        QTest::keyClick(sessions->list(), Qt::Key_Return);
        QWidget* protocol = sessions->protocolWindow();
        ASSERT_TRUE(protocol && protocol->isVisible()) << "the protocol";
        opened << protocol;
        auto* viewer = protocol->findChild<QAbstractButton*>(QStringLiteral("c1141"));
        ASSERT_TRUE(viewer && viewer->isEnabled());
        viewer->click();
        ASSERT_NE(shown<CVoprFrame>(), nullptr) << "the question viewer";
        opened << shown<CVoprFrame>();
    }

    // Those of the windows opened that are shown now.
    QList<QWidget*> stillShown() const
    {
        QList<QWidget*> out;
        for (const QPointer<QWidget>& w : opened)
            if (w && w->isVisible())
                out << w.data();
        return out;
    }

    QList<QPointer<QWidget>> opened;
};

}  // namespace

TEST_P(InstructorLeavesTest, NoWindowOfHisStaysForTheNextPerson)
{
    openHisWindows();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(opened.size(), 8);
    ASSERT_FALSE(shownWindows().isEmpty());

    switch (GetParam()) {
    case Leaving::StudentSignsIn:
        modal::queueAnswer(Answer::button("box", IDYES));  // the instructor leaves: yes
        modal::queueAnswer(Answer::button("130", IDOK));   // the student signs in
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
        EXPECT_TRUE(VEZAdmin::getInstance().hasSession());
        break;
    case Leaving::LogOut:
        modal::queueAnswer(Answer::button("box", IDOK));
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogOut));
        break;
    case Leaving::NewServer:
        // the link had gone to another server; the one confirmed now is this one
        loseConnection("127.0.0.2");
        modal::queueAnswer(Answer::action("390", [](QDialog& d) {
            auto& dialog = static_cast<CDBServerAdressDlg&>(d);
            const QStringList octets{"127", "0", "0", "1"};
            for (int i = 0; i < 4; ++i)
                vez::test::typeInto(*dialog.addressControl()->field(i), octets[i]);
            click(d, 1261);  // test
            click(d, 1015);  // confirm
        }));
        ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::ServerAddress));
        break;
    }
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    EXPECT_TRUE(modal::takeUnusedAnswers().isEmpty());
    flush();
    EXPECT_TRUE(shownWindows().isEmpty()) << describe(shownWindows());
    EXPECT_TRUE(stillShown().isEmpty()) << describe(stillShown());
    // what the question viewer had put aside does not come back either
    VEZAdmin::getInstance().showParentDialogs();
    EXPECT_TRUE(stillShown().isEmpty()) << describe(stillShown());
}

INSTANTIATE_TEST_SUITE_P(EachWay, InstructorLeavesTest,
                         ::testing::Values(Leaving::StudentSignsIn, Leaving::LogOut, Leaving::NewServer));
