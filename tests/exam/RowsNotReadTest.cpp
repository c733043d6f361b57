// The server stopped under every window that loads rows: the window asks about the server (the
// connection check), says that nothing was read and opens nothing; an empty list is never shown as
// the result.

#include "ReportsFixture.h"

#include "bank/BankWindows.h"
#include "bank/BiletListDlg.h"
#include "bank/BiletsList.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityCommon.h"
#include "bank/SpecialityDlg.h"
#include "bank/TreeCtrlBase.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "exam/ExamWindows.h"
#include "exam/GroupMembersDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "exam/TimeDbDlg.h"
#include "shell/DocTemplates.h"
#include "shell/FrameSetup.h"
#include "shell/LangLibrary.h"
#include "shell/MainFrame.h"
#include "platform/qt/ListCtrl.h"
#include "support/CheckCount.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <set>

using modal::Answer;
using vez::test::CheckCount;
using vez::test::TestServer;

namespace {

// Id of the language string whose loaded text is the "nothing was read" message. Each case must
// show that message and have it answered with OK.
constexpr int kTextRowsNotRead = 2811;

// Every opener that loads rows is driven against a server stopped after the starting windows were
// prepared.
class RowsNotReadTest : public ReportsDbTest {
public:
    void SetUp() override
    {
        // Pupil 1 gets one stored run, and the report's filter and person must load, so the
        // database dialogs have a row to select.
        ReportsDbTest::SetUp();
        registerTreeControls();
        registerSpecialityControls();
        addRun(1, "Петров", 10, 0, 1699920100, 1699920190, 2, 1);
        CReport* report = CInstructor::getInstance().getReport();
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->createFilter(), 0);
        ASSERT_EQ(report->loadPerson(1), 0);
        // The protocol opener gives a bare dialog, so the protocol case can see whether a window
        // would open without building the real protocol.
        CTimeDbDlg::setProtocolWindowOpener([](QWidget* parent) -> QWidget* { return new QDialog(parent); });
        // The group is deleted before it is inserted, so exactly one "Группа 1" exists for the
        // groups case to find.
        sql1251("DELETE FROM groups_rec WHERE gr_name = 'Группа 1'");
        sql1251("INSERT INTO groups_rec (gr_name, gr_parent_id) VALUES ('Группа 1', 0)");
        // the main frame's openers: what its menu entries run
        clearFrameSetups();
        registerDocTemplates();
        registerExamWindows();
        registerBankWindows();
        frame = std::make_unique<CMainFrame>(nullptr, true);
        runFrameSetups(*frame);
    }
    void TearDown() override
    {
        // Kept windows are destroyed before the frame. The server is restarted and reconnected
        // before the group cleanup and the base TearDown, because a test may leave it stopped.
        windows.clear();
        frame.reset();
        clearFrameSetups();
        clearDocTemplates();
        CTimeDbDlg::setProtocolWindowOpener(nullptr);
        VEZAdmin::getInstance().resetForTests();
        if (!TestServer::instance().running())
            TestServer::instance().start();
        TestServer::instance().connectGlobal();
        sql1251("DELETE FROM groups_rec WHERE gr_name = 'Группа 1'");
        ReportsDbTest::TearDown();
    }

    // Takes ownership so TearDown destroys the window; a null pointer is stored harmlessly and
    // returned as null.
    template <class W>
    W* keep(W* window)
    {
        windows.emplace_back(window);
        return window;
    }
    template <class W>
    W* keepInit(W* window)
    {
        keep(window)->initDialog();
        return window;
    }
    // Finds the button named "c" plus the id. An assertion failure returns from press alone, so a
    // missing or disabled button fails the case without clicking.
    static void press(QWidget* window, int id)
    {
        auto* b = window->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }

    // The top-level windows on screen.
    static std::set<QWidget*> shown()
    {
        std::set<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                out.insert(w);
        return out;
    }

    // Windows the cases keep alive until TearDown.
    std::vector<std::unique_ptr<QWidget>> windows;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST_F(RowsNotReadTest, EveryWindowThatLoadsRowsAsksSaysSoAndOpensNothingWithoutTheServer)
{
    struct Case {
        const char* window;
        // run while the server still answers: the window the user starts from
        std::function<QWidget*(RowsNotReadTest&)> before;
        // run with the server stopped: what the user does
        std::function<void(RowsNotReadTest&, QWidget* from)> act;
        bool progress;  // the rows load behind the progress window
    };
    // the students database with the attestation runs chosen: its report buttons are on
    const auto database = [](RowsNotReadTest& t) -> QWidget* {
        // Clicking the attestation box turns the report buttons on, so press finds them enabled.
        CDatabaseDlg* d = t.keepInit(new CDatabaseDlg);
        d->control<QAbstractButton>(CDatabaseDlg::AttestationBox)->click();
        return d;
    };
    // the students database with its first student chosen: the sessions button is on
    const auto student = [](RowsNotReadTest& t) -> QWidget* {
        CDatabaseDlg* d = t.keepInit(new CDatabaseDlg);
        d->control<CListCtrl>(CDatabaseDlg::List)->selectOnly({0});
        return d;
    };
    // the groups dialog with the students' group chosen: its members button is on
    const auto groups = [](RowsNotReadTest& t) -> QWidget* {
        // EXPECT is used rather than ASSERT because this lambda returns a widget. With no match,
        // nothing is selected and the members press fails instead.
        CGroupsDlg* d = t.keepInit(new CGroupsDlg);
        auto* tree = d->control<QTreeWidget>(CGroupsDlg::Tree);
        const auto found = tree->findItems(QStringLiteral("Группа 1"), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (!found.empty())
            tree->setCurrentItem(found.front());
        return d;
    };
    // Cases with a null "before" start from the frame's openers or from free functions. In these,
    // a returned window must be null and nothing new may be shown.
    const Case cases[] = {
        {"students database", nullptr,
         [](RowsNotReadTest& t, QWidget*) { EXPECT_EQ(t.frame->openers().studentsDatabase(t.frame.get()), nullptr); },
         false},
        {"results browser", database, [](RowsNotReadTest&, QWidget* from) { press(from, CDatabaseDlg::Results); },
         true},
        {"register", database, [](RowsNotReadTest&, QWidget* from) { press(from, CDatabaseDlg::Customer); }, true},
        {"statistics", nullptr,
         [](RowsNotReadTest&, QWidget*) { EXPECT_EQ(openStatisticsReport(nullptr), nullptr); }, true},
        {"sessions list", nullptr,
         [](RowsNotReadTest&, QWidget*) { EXPECT_EQ(openSessionsList(CReportFilterRec(), nullptr), nullptr); },
         false},
        {"sessions of the chosen student", student,
         [](RowsNotReadTest&, QWidget* from) { press(from, CDatabaseDlg::Sessions); }, false},
        {"protocol of a stored run",
         [](RowsNotReadTest& t) -> QWidget* { return t.keep(openSessionsList(CReportFilterRec(), nullptr)); },
         [](RowsNotReadTest&, QWidget* from) {
             auto* sessions = static_cast<CTimeDbDlg*>(from);
             sessions->list()->selectOnly({0});
             sessions->openProtocol();
             EXPECT_EQ(sessions->protocolWindow(), nullptr) << "a protocol of nothing read was shown";
         },
         false},
        {"groups", nullptr, [](RowsNotReadTest& t, QWidget*) { t.frame->openers().groups(); }, false},
        {"group members", groups, [](RowsNotReadTest&, QWidget* from) { press(from, CGroupsDlg::Members); }, false},
        {"tickets and kits", nullptr,
         [](RowsNotReadTest& t, QWidget*) { EXPECT_EQ(t.frame->openers().ticketsList(t.frame.get()), nullptr); },
         false},
        {"section list", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keep(new CRazdelList(1, false)); }, false},
        {"speciality tree", nullptr, [](RowsNotReadTest& t, QWidget*) { t.frame->openers().specialities(); }, false},
        {"ticket choice list",
         [](RowsNotReadTest&) -> QWidget* {
             // The session and assessment start while the server still answers, so
             // CBiletListDlg::create later meets only the stopped server. There is no starting
             // window, hence null.
             VEZAdmin& admin = VEZAdmin::getInstance();
             EXPECT_EQ(admin.openSession(1), 0);
             EXPECT_EQ(admin.startAssesment(0), 0);
             return nullptr;
         },
         [](RowsNotReadTest& t, QWidget*) {
             if (CBiletListDlg* list = CBiletListDlg::create(nullptr, 0))
                 t.keep(list);
         },
         false},
    };
    // every window the user starts from, then the server stopped under all of them
    std::vector<QWidget*> from;
    // Every starting window is prepared before the stop, since nothing could be read afterwards,
    // and all of them stay open through every case.
    for (const Case& c : cases)
        from.push_back(c.before ? c.before(*this) : nullptr);
    TestServer::instance().stop();
    vez::test::CerrCapture err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.window);
        // Counts connection checks made from here on. At least one must happen, or the window
        // never asked about the server.
        const CheckCount checks;
        // The progress dialog's answer waits for its end. It is queued first because the progress
        // window comes before the message.
        if (c.progress)
            modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        modal::queueAnswer(Answer::button(loadLangString(kTextRowsNotRead), IDOK));
        // The set of visible top-level windows before the action. An equal set afterwards means no
        // modeless window stayed open.
        const std::set<QWidget*> before = shown();
        c.act(*this, from[i]);
        EXPECT_GE(checks.calls, 1) << "nobody asked about the server";
        // a modal window that opened ran without an answer (the seam reports it); a modeless one stays shown
        EXPECT_EQ(shown(), before) << "a window opened over nothing read";
        // No queued answer left means the message, and any progress window, appeared and took its
        // answer.
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the window did not say that nothing was read";
        // Leftover answers are dropped so a failed case cannot feed the next one.
        modal::takeUnusedAnswers();
    }
}
