// The students database with the windows it opens: the sessions window and its protocol, hidden
// and shown again by the session facade.

#include "ReportsFixture.h"

#include "data/Instructor.h"
#include "exam/ContrDbDlg.h"
#include "exam/DatabaseDlg.h"
#include "exam/DatabaseDlgProgress.h"
#include "shell/SelListCtrl.h"
#include "exam/ProtocolDlgs.h"
#include "exam/TimeDbDlg.h"
#include "platform/qt/ListCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <mysql++/mysql++.h>

using modal::Answer;

namespace {

constexpr std::int64_t kStart = 1699920000;

class DatabaseDlgWindowsTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        CTimeDbDlg::resetSort();
    }
    void TearDown() override
    {
        dialog.reset();
        flushDeletes();
        VEZAdmin::getInstance().clearParentDialogs();
        ReportsDbTest::TearDown();
    }
    void open()
    {
        dialog = std::make_unique<CDatabaseDlg>();
        ASSERT_TRUE(dialog->initDialog());
        dialog->show();
    }
    QAbstractButton* button(int id) { return dialog->control<QAbstractButton>(id); }
    // The sessions window the database shows now (the last one made).
    static CTimeDbDlg* shownSessions()
    {
        CTimeDbDlg* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* s = qobject_cast<CTimeDbDlg*>(w); s && s->isVisible())
                found = s;
        return found;
    }

    std::unique_ptr<CDatabaseDlg> dialog;
};

}  // namespace

// Sessions opened twice, the first with a protocol open: the first window and its protocol go for
// good; hiding and showing the parent dialogs reaches only the live ones, and after the log-out's
// close nothing comes back.
TEST_F(DatabaseDlgWindowsTest, SessionsOpenedTwiceWithAProtocolThenHideAndShowReachOnlyLiveWindows)
{
    addRun(1, "Петров", 10, 1, kStart + 100, kStart + 190, 2);
    addRun(1, "Петров", 11, 1, kStart + 200, kStart + 290, 2);
    open();
    ASSERT_EQ(dialog->list()->GetItemCount(), 1);
    dialog->list()->selectOnly({0});
    ASSERT_TRUE(button(CDatabaseDlg::Sessions)->isEnabled());

    button(CDatabaseDlg::Sessions)->click();
    QPointer<CTimeDbDlg> first = shownSessions();
    ASSERT_FALSE(first.isNull());
    ASSERT_EQ(first->list()->GetItemCount(), 2);
    first->list()->selectOnly({0});
    first->openProtocol();
    QPointer<QWidget> protocol = first->protocolWindow();
    ASSERT_FALSE(protocol.isNull());
    ASSERT_NE(qobject_cast<CContrDetalDlg*>(protocol.data()), nullptr);
    EXPECT_TRUE(protocol->isVisible());
    EXPECT_EQ(VEZAdmin::getInstance().parentDialogs().size(), 3u);

    // the second opening closes the first window with its protocol
    button(CDatabaseDlg::Sessions)->click();
    QPointer<CTimeDbDlg> second = shownSessions();
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.data(), first.data());
    const auto isListed = [](QObject* w) {
        const auto all = VEZAdmin::getInstance().parentDialogs();
        return std::any_of(all.begin(), all.end(), [w](IParentDialog* d) { return dynamic_cast<QObject*>(d) == w; });
    };
    EXPECT_FALSE(first && isListed(first));
    EXPECT_FALSE(protocol && isListed(protocol));
    EXPECT_EQ(VEZAdmin::getInstance().parentDialogs().size(), 2u);

    // hidden and shown while the closed windows still wait for their deletion, then after it
    for (bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "after the deletion" : "before the deletion");
        if (deleted)
            flushDeletes();
        VEZAdmin::getInstance().hideParentDialogs();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(second->isVisible());
        VEZAdmin::getInstance().showParentDialogs();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(second->isVisible());
        EXPECT_FALSE(first && first->isVisible());
        EXPECT_FALSE(protocol && protocol->isVisible());
    }
    EXPECT_TRUE(first.isNull()) << "the replaced window is destroyed";

    // the log-out closes the database with its sessions window; showing brings neither back
    dialog->closeDialog();
    EXPECT_TRUE(VEZAdmin::getInstance().parentDialogs().empty());
    VEZAdmin::getInstance().showParentDialogs();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(second && second->isVisible());
}

// The results browser and the customer report open only once their rows are all built, behind a
// window that counts the runs read; a cancelled build opens nothing.
TEST_F(DatabaseDlgWindowsTest, ReportRowsAreBuiltBehindAProgressWindowAndACancelOpensNothing)
{
    for (int run = 0; run < 300; ++run)
        addRun(1 + run % 3, run % 3 ? "Сидоров" : "Петров", 100 + run, 1, kStart + 100 * run, kStart + 100 * run + 50);
    open();
    dialog->control<QCheckBox>(CDatabaseDlg::AttestationBox)->click();
    for (int id : {int(CDatabaseDlg::Results), int(CDatabaseDlg::Customer)}) {
        SCOPED_TRACE(id);
        QString counted;
        modal::queueAnswer(Answer::action("progress", [&](QDialog& d) {
            waitForEnd(d);
            counted = static_cast<CReportBuildDlg&>(d).countText();
        }));
        bool shown = false;
        int lines = -1;
        modal::queueAnswer(Answer::action(id == CDatabaseDlg::Results ? "207" : "394", [&](QDialog& d) {
            shown = true;
            if (auto* browser = qobject_cast<CContrDbDlg*>(&d))
                lines = browser->list()->GetItemCount();
            d.reject();
        }));
        button(id)->click();
        EXPECT_TRUE(shown);
        if (id == CDatabaseDlg::Results) {
            EXPECT_EQ(lines, 300) << "every run of the selection";
        }
        EXPECT_TRUE(counted.contains("300")) << counted.toStdString();
    }

    // a build that waits on the database and is cancelled meanwhile: no browser runs (one would
    // find no answer queued)
    for (int id : {int(CDatabaseDlg::Results), int(CDatabaseDlg::Customer)}) {
        SCOPED_TRACE(id);
        auto locker = vez::test::TestServer::instance().secondConnection();
        locker->query("LOCK TABLES vezdm_db.bilet_rec WRITE").exec();
        bool ended = false;
        modal::queueAnswer(Answer::action("progress", [&](QDialog& d) {
            QTimer::singleShot(100, &d, [&d, &locker] {
                d.findChild<QAbstractButton*>(QStringLiteral("c%1").arg(IDCANCEL))->click();
                EXPECT_TRUE(d.isVisible()) << "the window stays until the build has stopped";
                locker->query("UNLOCK TABLES").exec();
            });
            waitForEnd(d);
            ended = !d.isVisible();
        }));
        button(id)->click();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(modal::takeUnusedAnswers().isEmpty());
    }
    // the link serves the next build
    CReport* report = CInstructor::getInstance().getReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->build(CReportFilterRec()), 0);
    EXPECT_EQ(report->getRows().size(), 300u);
}
