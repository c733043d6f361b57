// The help window against the section list, a top-level window of its own, on a real display:
// opening the list, a click in it and F1 over its print dialog leave the help in front. Needs an X
// display (run under xvfb-run with QT_QPA_PLATFORM=xcb); skipped offscreen, where windows have no
// stacking.

#include "SectionDbFixture.h"

#include "bank/RazdelList.h"
#include "bank/TreeCtrlBase.h"
#include "platform/qt/PrintDialog.h"
#include "shell/HelpKeys.h"
#include "shell/HelpWindow.h"
#include "shell/StudyBook.h"
#include "support_qt/MenuChoice.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <memory>

using modal::Answer;

namespace {

class HelpStackingXTest : public SectionDbTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        SectionDbTest::SetUp();
        const int chapter = addSection("Chapter", -1, 0);
        addSection("Questions", chapter, 1, 4, "_db");
        installHelpKey();
        instructor(true);
    }
    void TearDown() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        closeAllHelpWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SectionDbTest::TearDown();
    }

    // The program's window that the display shows on top at the global point.
    static QWindow* onTopAt(const QPoint& global)
    {
        QTest::qWait(300);  // the window manager's stacking settles
        return QGuiApplication::topLevelAt(global);
    }
    static CHelpWindow* help()
    {
        const QList<CHelpWindow*> windows = CHelpWindow::openWindows();
        return windows.isEmpty() ? nullptr : windows.front();
    }
};

}  // namespace

TEST_F(HelpStackingXTest, TheHelpStaysInFrontOfTheSectionListAndItsPrintDialog)
{
    std::unique_ptr<CRazdelList> list(new CRazdelList(1, false));
    list->resize(500, 400);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->tree()->expandAll();

    // F1 in the list opens the help; it is laid over the list's middle
    QTest::keyClick(list->tree(), Qt::Key_F1);
    ASSERT_NE(help(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help()));
    help()->resize(300, 250);
    help()->move(list->frameGeometry().center() - QPoint(150, 125));
    const QPoint overlap = list->frameGeometry().center();
    EXPECT_EQ(onTopAt(overlap), help()->windowHandle()) << "F1 leaves the help in front";

    // a click into the list makes it the active window: the help stays in front of it
    QTreeWidgetItem* first = list->tree()->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(list->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->tree()->visualItemRect(first).center());
    EXPECT_EQ(onTopAt(overlap), help()->windowHandle()) << "after a click in the list";

    // F1 over the list's print dialog brings the help forward, over the dialog too
    bool looked = false;
    modal::queueAnswer(Answer::action(CPrintDialog::kKey, [&](QDialog& d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.move(overlap - QPoint(d.width() / 2, d.height() / 2));
        QTest::keyClick(&d, Qt::Key_F1);
        EXPECT_EQ(onTopAt(overlap), help()->windowHandle()) << "F1 over the print dialog";
        looked = true;
        d.reject();
    }));
    list->tree()->setCurrentItem(first);
    vez::test::chooseFromContextMenu(*list->tree(), first, treecmd::Print);
    EXPECT_TRUE(looked) << "the print dialog did not open";
}
