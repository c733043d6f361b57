// The help about the program where a user needs it: F1 over a modal dialog, the help window's
// links and buttons beside that dialog, the window in front of the main window, and open across
// the instructor's log-out and a student's sign-in.

#include "shell/MainFrame.h"

#include "LangFixture.h"
#include "data/DbConnection.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
#include "shell/DocTemplates.h"
#include "shell/HelpWindow.h"
#include "shell/LangLibrary.h"
#include "shell/PaneRegistry.h"
#include "shell/SplashWnd.h"
#include "shell/StudyBook.h"
#include "shell/VEZAdmin.h"
#include "support/TestServer.h"
#include "support_qt/MenuChoice.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QWindow>

#include <memory>
#include <string>

using modal::Answer;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Where the link to href is drawn, in the coordinates of the browser's window; (-1, -1) when the
// page has no such link.
QPoint linkPoint(QTextBrowser& browser, const QString& href)
{
    QTextDocument* document = browser.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QPoint inViewport = browser.cursorRect(cursor).center();
            return browser.viewport()->mapTo(browser.window(), inViewport);
        }
    return {-1, -1};
}

// A click as the window system delivers it: to the window, where a modal dialog may shut it out.
void clickInWindow(QWidget& window, QPoint at)
{
    ASSERT_TRUE(window.windowHandle());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void clickLink(CHelpWindow& help, const QString& href)
{
    const QPoint at = linkPoint(help, href);
    ASSERT_NE(at, QPoint(-1, -1)) << "no link to " << href.toStdString();
    clickInWindow(help, at);
}

void clickBarButton(CHelpWindow& help, QAction* action)
{
    QWidget* button = help.navigationBar()->widgetForAction(action);
    ASSERT_TRUE(button);
    clickInWindow(help, button->mapTo(&help, button->rect().center()));
}

void pressF1(QWidget& window)
{
    ASSERT_TRUE(window.windowHandle());
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
}

class HelpWhereNeededTest : public vez::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(loadLanguageLibrary(builtLibrary("Languages/vezrus.lng")));
        resourceSearch().setResourceLibrary(ResourceLibrary::load(builtLibrary("vezres.dll")));
        VEZAdmin::getInstance().resetForTests();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        CSplashWnd::enableSplash(false);
    }
    void TearDown() override
    {
        for (CHelpWindow* w : CHelpWindow::openWindows())
            w->close();
        flushDeletes();
        frame.reset();
        clearDocTemplates();
        VEZAdmin::getInstance().resetForTests();
        paneRegistry().formPanes.clear();
        paneRegistry().viewPanes.clear();
        CSplashWnd::enableSplash(true);
        resourceSearch().reset();
        resetAppGlobals();
        DbTest::TearDown();
    }

    void makeFrame()
    {
        frame = std::make_unique<CMainFrame>(nullptr, true);
        ASSERT_TRUE(frame->create());
        frame->openers() = openers;
        frame->updateCommands();
        frame->show();
        QApplication::setActiveWindow(frame.get());
    }
    void logIn() { ASSERT_EQ(VEZAdmin::getInstance().checkAdminPassword("vez"), 0); }

    static CHelpWindow* programHelp() { return CHelpWindow::openWindowOf(programHelpFile()); }

    FrameOpeners openers;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

// The instructor's log-in dialog in front: the help window opened before answers clicks on its
// links and on Back and Forward, F1 over the dialog (and over the box the dialog shows) opens it
// at the log-in page, and after the dialog it stays a window of the main window.
TEST_F(HelpWhereNeededTest, HelpAnswersBesideTheLogInDialog)
{
    makeFrame();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::HelpFile));
    QPointer<CHelpWindow> help = programHelp();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->source().path(), "/nachstr.html");
    EXPECT_EQ(help->parentWidget(), frame.get());
    // beside the main window, so beside the dialog that opens over it: a help window that would
    // cover a dialog stays behind it, its owner's, until the dialog ends
    help->move(frame->frameGeometry().right() + 40, frame->y());

    struct Seen {
        std::string afterLink, afterF1, afterBack, afterForward, overBox;
        bool backEnabled = false;
        bool dialogKeepsKeys = false;
    } seen;
    modal::queueAnswer(Answer::action("212", [&](QDialog& dialog) {
        ASSERT_TRUE(help);
        clickLink(*help, "razdely.html");
        seen.afterLink = help->source().path().toStdString();

        pressF1(dialog);
        seen.afterF1 = help->source().path().toStdString();
        QCoreApplication::processEvents();
        seen.dialogKeepsKeys = QApplication::activeWindow() == &dialog;
        seen.backEnabled = help->backAction()->isEnabled();
        clickBarButton(*help, help->backAction());
        seen.afterBack = help->source().path().toStdString();
        clickBarButton(*help, help->forwardAction());
        seen.afterForward = help->source().path().toStdString();

        // a wrong password: F1 over the box tells about the dialog under it
        auto* field = dialog.findChild<QLineEdit*>("c1003");
        ASSERT_TRUE(field);
        QTest::keyClicks(field, "wrong");
        modal::queueAnswer(Answer::action(loadLangString(332), [&](QDialog& box) {
            clickLink(*help, "nachstr.html");
            pressF1(box);
            seen.overBox = help->source().path().toStdString();
            box.done(IDOK);
        }));
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("c1"), Qt::LeftButton);
        QTest::keyClicks(field, "vez");
        QTest::mouseClick(dialog.findChild<QAbstractButton*>("c1"), Qt::LeftButton);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogIn));
    EXPECT_EQ(seen.afterLink, "/razdely.html") << "a link clicked beside the dialog";
    EXPECT_EQ(seen.afterF1, "/vhod.html") << "F1 over the log-in dialog";
    EXPECT_TRUE(seen.dialogKeepsKeys) << "the password is typed on after F1";
    EXPECT_TRUE(seen.backEnabled);
    EXPECT_EQ(seen.afterBack, "/razdely.html") << "the Back button";
    EXPECT_EQ(seen.afterForward, "/vhod.html") << "the Forward button";
    EXPECT_EQ(seen.overBox, "/vhod.html") << "F1 over the box of a wrong password";
    EXPECT_TRUE(VEZAdmin::getInstance().isInstructorLoggedIn());

    // still open, and kept in front of the main window by the window system: a transient window
    // of the frame (a plain top-level window drops behind the frame at its first click)
    QCoreApplication::processEvents();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_NE(help->windowType(), Qt::Window);
    ASSERT_TRUE(help->windowHandle());
    EXPECT_EQ(help->windowHandle()->transientParent(), frame->windowHandle());
    // and it answers the main window's F1 at the page of what the main window shows
    pressF1(*frame);
    EXPECT_EQ(help->source().path().toStdString(), "/nachstr.html");
    EXPECT_EQ(CHelpWindow::openWindows().size(), 1);
}

// F1 over a dialog opened from the menu opens a new help window at that dialog's page, owned by
// the main window: it outlives the dialog.
TEST_F(HelpWhereNeededTest, F1OverADialogOpensItsPage)
{
    makeFrame();
    std::string shown, afterLink;
    modal::queueAnswer(Answer::action("377", [&](QDialog& dialog) {
        // room beside the dialog for the help, which appears there, not over it
        dialog.move(2000, 0);
        pressF1(dialog);
        CHelpWindow* help = programHelp();
        ASSERT_TRUE(help);
        shown = help->source().path().toStdString();
        // the window that came up during the dialog answers too
        clickLink(*help, "vhod.html");
        afterLink = help->source().path().toStdString();
        dialog.done(IDCANCEL);
    }));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InterfaceLanguage));
    EXPECT_EQ(shown, "/nastroiki.html");
    EXPECT_EQ(afterLink, "/vhod.html");
    flushDeletes();
    CHelpWindow* help = programHelp();
    ASSERT_TRUE(help) << "the help outlives the dialog";
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), frame.get());
    ASSERT_TRUE(help->windowHandle());
    EXPECT_EQ(help->windowHandle()->transientParent(), frame->windowHandle()) << "the main window's again";
}

// The help about the program stays open when the instructor logs out and when a student signs in.
TEST_F(HelpWhereNeededTest, HelpStaysOpenAcrossLogOutAndSignIn)
{
    int signIns = 0;
    openers.signIn = [&] {
        ++signIns;
        return IDCANCEL;
    };
    makeFrame();
    logIn();
    frame->updateCommands();
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::HelpFile));
    QPointer<CHelpWindow> help = programHelp();
    ASSERT_TRUE(help);

    modal::queueAnswer(Answer::button(loadLangString(329), IDOK));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::InstructorLogOut));
    flushDeletes();
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    ASSERT_TRUE(help) << "log-out";
    EXPECT_TRUE(help->isVisible());

    logIn();
    frame->updateCommands();
    modal::queueAnswer(Answer::button(loadLangString(160), IDYES));
    ASSERT_TRUE(vez::test::chooseFromMenu(*frame, cmd::SignIn));
    flushDeletes();
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(VEZAdmin::getInstance().isInstructorLoggedIn());
    ASSERT_TRUE(help) << "a student's sign-in";
    EXPECT_TRUE(help->isVisible());
}
