#include "shell/SplashWnd.h"

#include "LangFixture.h"
#include "platform/qt/CommandEvent.h"
#include "support_qt/WmDesk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

namespace {

// A main frame that records the commands it receives.
class Frame : public QWidget {
public:
    std::vector<int> commands;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CommandEvent::eventType()) {
            commands.push_back(static_cast<CommandEvent*>(e)->id());
            return true;
        }
        return QWidget::event(e);
    }
};

class SplashTest : public LangTest {
protected:
    void SetUp() override
    {
        useLanguage("rus");
        frame.resize(800, 600);
        frame.show();
    }
    void TearDown() override
    {
        CSplashWnd::hideSplash();
        CSplashWnd::enableSplash(true);
        CSplashWnd::setAutoRegSource(nullptr);
        CSplashWnd::setTimerPeriod(CSplashWnd::kDefaultPeriodMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LangTest::TearDown();
    }
    static bool waitUntilClosed(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (CSplashWnd::current() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !CSplashWnd::current();
    }

    Frame frame;
};

}  // namespace

TEST_F(SplashTest, AKeyClosesItIsSwallowedAndSignsInOnce)
{
    CSplashWnd::setAutoRegSource([] { return true; });
    frame.setGeometry(10, 10, 200, 150);  // not yet maximised: off the screen's centre
    CSplashWnd::showSplash(&frame);
    CSplashWnd* splash = CSplashWnd::current();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), resourceSearch().bitmap(392).size());
    // centred on the frame's screen, and again once the frame takes its final geometry
    const QPoint screenCentre = frame.screen()->availableGeometry().center();
    EXPECT_LE((splash->geometry().center() - screenCentre).manhattanLength(), 2);
    frame.showMaximized();
    QCoreApplication::processEvents();
    EXPECT_LE((splash->geometry().center() - screenCentre).manhattanLength(), 2);
    CSplashWnd::showSplash(&frame);  // one at a time
    EXPECT_EQ(CSplashWnd::current(), splash);

    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(CSplashWnd::preTranslateAppMessage(&frame, &move));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_TRUE(CSplashWnd::preTranslateAppMessage(&frame, &key));
    EXPECT_EQ(CSplashWnd::current(), nullptr);
    EXPECT_FALSE(CSplashWnd::isEnabled());
    EXPECT_TRUE(frame.commands.empty());  // posted, not sent
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.commands, std::vector<int>({CSplashWnd::kSignInCommand}));

    // later presses go their way, and it never comes back
    EXPECT_FALSE(CSplashWnd::preTranslateAppMessage(&frame, &key));
    CSplashWnd::showSplash(&frame);
    EXPECT_EQ(CSplashWnd::current(), nullptr);
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(SplashTest, MouseButtonsCloseItToo)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        CSplashWnd::enableSplash(true);
        CSplashWnd::showSplash(&frame);
        QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(1, 1), QPointF(1, 1), button, button,
                          Qt::NoModifier);
        EXPECT_TRUE(CSplashWnd::preTranslateAppMessage(CSplashWnd::current(), &press)) << button;
        EXPECT_EQ(CSplashWnd::current(), nullptr);
    }
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_TRUE(frame.commands.empty());  // no automatic sign-in
}

TEST_F(SplashTest, ItsTimerClosesIt)
{
    CSplashWnd::setTimerPeriod(30);
    CSplashWnd::setAutoRegSource([] { return true; });
    CSplashWnd::showSplash(&frame);
    ASSERT_TRUE(CSplashWnd::current());
    EXPECT_TRUE(waitUntilClosed(30000));
    EXPECT_FALSE(CSplashWnd::isEnabled());
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.commands.size(), 1u);
}

TEST_F(SplashTest, WithoutItsBitmapItIsEmptyAndStillCloses)
{
    resourceSearch().reset();
    CSplashWnd::setTimerPeriod(30);
    CSplashWnd::showSplash(&frame);
    ASSERT_TRUE(CSplashWnd::current());
    EXPECT_EQ(CSplashWnd::current()->size(), QSize(0, 0));
    EXPECT_TRUE(waitUntilClosed(30000));
}

TEST_F(SplashTest, SwitchedOffItIsNeverShown)
{
    CSplashWnd::enableSplash(false);
    CSplashWnd::showSplash(&frame);
    EXPECT_EQ(CSplashWnd::current(), nullptr);
}

TEST_F(SplashTest, ItShowsItsPicture)
{
    CSplashWnd::showSplash(&frame);
    CSplashWnd* splash = CSplashWnd::current();
    ASSERT_NE(splash, nullptr);
    const QImage shown = splash->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // the picture is a dark blue field with a light name: neither all black nor one colour
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() - 10);
    EXPECT_GT(middle.blue(), 60) << middle.name().toStdString();
}

// Under a window manager, as the program starts: the splash is made over the main frame, the
// frame is then shown maximised. The splash stays on top of the frame, in sight, for its ten
// seconds; the first press anywhere meanwhile, a click on the menu bar too, closes it and goes no
// further (the menu stays shut), and the next click on the menu bar opens the menu.
namespace {

class SplashWmTest : public SplashTest {
protected:
    void SetUp() override
    {
        const std::string reason = wmdesk::skipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        SplashTest::SetUp();
        frame.hide();
        qApp->installEventFilter(&swallow);
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&swallow);
        SplashTest::TearDown();
    }

    // The application's first look at every event, as the program's own.
    struct Swallow : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            return CSplashWnd::preTranslateAppMessage(watched, event);
        }
    } swallow;
};

TEST_F(SplashWmTest, TheSplashInSightTakesTheFirstClickAndTheMenuBarTheNext)
{
    QMainWindow main;
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("Файл"));
    menu->addAction(QStringLiteral("Выход"));
    main.setCentralWidget(new QWidget);
    CSplashWnd::showSplash(&main);
    main.showMaximized();
    ASSERT_TRUE(wmdesk::waitManaged(&main));
    QPointer<CSplashWnd> splash = CSplashWnd::current();
    ASSERT_NE(splash, nullptr);
    wmdesk::settle();
    const QPoint centre = splash->mapToGlobal(splash->rect().center());
    EXPECT_EQ(wmdesk::onTopAt(centre), splash.data()) << "the splash is out of sight: " << wmdesk::describeStacking();

    const QPoint title = main.menuBar()->actionGeometry(menu->menuAction()).center();
    wmdesk::clickInto(main.menuBar(), title);
    wmdesk::settle();
    EXPECT_EQ(CSplashWnd::current(), nullptr) << "the click did not close the splash";
    EXPECT_FALSE(menu->isVisible()) << "the press that closed the splash went on";
    wmdesk::clickInto(main.menuBar(), title);
    wmdesk::settle();
    EXPECT_TRUE(menu->isVisible()) << "the menu bar's next click opened nothing";
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
