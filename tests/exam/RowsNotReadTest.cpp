// The server stopped under every window that loads rows: the window asks about the server (the
// connection check) or says that nothing was read; an empty list is never shown as the result.

#include "ReportsFixture.h"

#include "bank/BiletListDlg.h"
#include "bank/BiletsList.h"
#include "bank/RazdelList.h"
#include "bank/SpecialityCommon.h"
#include "bank/SpecialityDlg.h"
#include "bank/TreeCtrlBase.h"
#include "data/Instructor.h"
#include "exam/DatabaseDlg.h"
#include "exam/GroupMembersDlg.h"
#include "exam/GroupsDlg.h"
#include "exam/StatReport.h"
#include "exam/TimeDbDlg.h"
#include "shell/LangLibrary.h"
#include "support/CheckCount.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

using modal::Answer;
using vez::test::CheckCount;
using vez::test::TestServer;

namespace {

constexpr int kTextRowsNotRead = 2811;

class RowsNotReadTest : public ReportsDbTest {
public:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        registerTreeControls();
        registerSpecialityControls();
        addRun(1, "Петров", 10, 0, 1699920100, 1699920190, 2, 1);
        CReport* report = CInstructor::getInstance().getReport();
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->createFilter(), 0);
        ASSERT_EQ(report->loadPerson(1), 0);
        CTimeDbDlg::setProtocolWindowOpener([](QWidget* parent) -> QWidget* { return new QDialog(parent); });
    }
    void TearDown() override
    {
        windows.clear();
        CTimeDbDlg::setProtocolWindowOpener(nullptr);
        VEZAdmin::getInstance().resetForTests();
        if (!TestServer::instance().running())
            TestServer::instance().start();
        TestServer::instance().connectGlobal();
        ReportsDbTest::TearDown();
    }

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
    static void press(QWidget* window, int id)
    {
        auto* b = window->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }

    std::vector<std::unique_ptr<QWidget>> windows;
};

}  // namespace

TEST_F(RowsNotReadTest, EveryWindowThatLoadsRowsAsksOrSaysSoWithoutTheServer)
{
    struct Case {
        const char* window;
        // run while the server still answers: the window the user starts from
        std::function<QWidget*(RowsNotReadTest&)> before;
        // run with the server stopped: what the user does
        std::function<void(RowsNotReadTest&, QWidget* from)> act;
        bool progress;  // the rows load behind the progress window
        bool tells;     // the window says that nothing was read
    };
    // the students database with the attestation runs chosen: its report buttons are on
    const auto database = [](RowsNotReadTest& t) -> QWidget* {
        CDatabaseDlg* d = t.keepInit(new CDatabaseDlg);
        d->control<QAbstractButton>(CDatabaseDlg::AttestationBox)->click();
        return d;
    };
    const Case cases[] = {
        {"students database", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keepInit(new CDatabaseDlg); }, false,
         false},
        {"results browser", database, [](RowsNotReadTest&, QWidget* from) { press(from, CDatabaseDlg::Results); },
         true, true},
        {"register", database, [](RowsNotReadTest&, QWidget* from) { press(from, CDatabaseDlg::Customer); }, true,
         true},
        {"statistics", nullptr,
         [](RowsNotReadTest&, QWidget*) { EXPECT_EQ(openStatisticsReport(nullptr), nullptr); }, true, true},
        {"sessions list", nullptr,
         [](RowsNotReadTest& t, QWidget*) { t.keep(openSessionsList(CReportFilterRec(), nullptr)); }, false, false},
        {"protocol of a stored run",
         [](RowsNotReadTest& t) -> QWidget* { return t.keep(openSessionsList(CReportFilterRec(), nullptr)); },
         [](RowsNotReadTest&, QWidget* from) {
             auto* sessions = static_cast<CTimeDbDlg*>(from);
             sessions->list()->selectOnly({0});
             sessions->openProtocol();
             EXPECT_EQ(sessions->protocolWindow(), nullptr) << "a protocol of nothing read was shown";
         },
         false, true},
        {"groups", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keepInit(new CGroupsDlg); }, false, false},
        {"group members", nullptr,
         [](RowsNotReadTest& t, QWidget*) { t.keepInit(new CGroupMembersDlg(QStringLiteral("G"))); }, false, false},
        {"tickets and kits", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keepInit(new CBiletsList(0, false)); },
         false, false},
        {"section list", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keep(new CRazdelList(1, false)); }, false,
         true},
        {"speciality tree", nullptr, [](RowsNotReadTest& t, QWidget*) { t.keepInit(new CSpecialityDlg); }, false,
         false},
        {"ticket choice list",
         [](RowsNotReadTest&) -> QWidget* {
             VEZAdmin& admin = VEZAdmin::getInstance();
             EXPECT_EQ(admin.openSession(1), 0);
             EXPECT_EQ(admin.startAssesment(0), 0);
             return nullptr;
         },
         [](RowsNotReadTest& t, QWidget*) {
             if (CBiletListDlg* list = CBiletListDlg::create(nullptr, 0))
                 t.keep(list);
         },
         false, true},
    };
    // every window the user starts from, then the server stopped under all of them
    std::vector<QWidget*> from;
    for (const Case& c : cases)
        from.push_back(c.before ? c.before(*this) : nullptr);
    TestServer::instance().stop();
    vez::test::CerrCapture err;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.window);
        const CheckCount checks;
        if (c.progress)
            modal::queueAnswer(Answer::action("progress", [](QDialog& d) { waitForEnd(d); }));
        if (c.tells)
            modal::queueAnswer(Answer::button(loadLangString(kTextRowsNotRead), IDOK));
        c.act(*this, from[i]);
        EXPECT_GE(checks.calls, 1) << "nobody asked about the server";
        EXPECT_EQ(modal::queuedAnswers(), 0) << "the window did not say that nothing was read";
        modal::takeUnusedAnswers();
    }
}
