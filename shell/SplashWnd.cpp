/*
 * Shows one splash window at a time from process-wide state shared by the static functions and the
 * instance. showSplash makes it, and a key or button press, or its timer, calls hideSplash.
 * hideSplash clears the state, switches the splash off for the rest of the run, deletes the window
 * later, and may post the sign-in command to the main frame.
 */
#include "shell/SplashWnd.h"

#include "platform/qt/CommandEvent.h"
#include "platform/qt/ResourceLibrary.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>

namespace {

// The single shared state: window is the splash being shown, and enabled turns false for good once
// one closes.
struct SplashState {
    bool enabled = true;
    CSplashWnd* window = nullptr;
    std::function<bool()> autoReg;
    // Read when a window is made, so a changed period applies only to a splash made afterwards.
    int periodMs = CSplashWnd::kDefaultPeriodMs;
};

SplashState& state()
{
    static SplashState s;
    return s;
}

bool isButtonPress(const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::NonClientAreaMouseButtonPress)
        return false;
    const auto button = static_cast<const QMouseEvent*>(event)->button();
    // Only left, right and middle buttons count; other buttons, such as extra side buttons, leave
    // the splash open.
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

CSplashWnd::CSplashWnd(QWidget* mainFrame)
    : QWidget(mainFrame, Qt::SplashScreen | Qt::FramelessWindowHint), m_mainFrame(mainFrame)
{
    setObjectName(QStringLiteral("splash"));
    setCursor(Qt::ArrowCursor);
    m_bitmap = resourceSearch().bitmap(kBitmap);
    setFixedSize(m_bitmap.size());
    // Watches the frame's top-level window so moves, resizes and state changes re-centre the
    // splash.
    if (mainFrame)
        mainFrame->window()->installEventFilter(this);
    centreOnScreen();
    m_timer.start(state().periodMs, this);
}

CSplashWnd::~CSplashWnd()
{
    // Clears the state only while it still names this window.
    if (state().window == this)
        state().window = nullptr;
}

void CSplashWnd::enableSplash(bool enable)
{
    state().enabled = enable;
}

bool CSplashWnd::isEnabled()
{
    return state().enabled;
}

CSplashWnd* CSplashWnd::current()
{
    return state().window;
}

void CSplashWnd::setAutoRegSource(std::function<bool()> source)
{
    state().autoReg = std::move(source);
}

void CSplashWnd::setTimerPeriod(int milliseconds)
{
    state().periodMs = milliseconds;
}

void CSplashWnd::showSplash(QWidget* mainFrame)
{
    SplashState& s = state();
    // No second splash is made while one is shown, nor after one has closed, because hideSplash
    // switches the splash off.
    if (!s.enabled || s.window)
        return;
    s.window = new CSplashWnd(mainFrame);
    s.window->show();
    // repaint paints the bitmap at once, before the event loop runs.
    s.window->repaint();
    // the frame is shown (maximised) after it made the splash; once the loop runs, put the splash back on top
    QPointer<CSplashWnd> splash = s.window;
    // The splash as context drops the call if the window is destroyed first; the QPointer check
    // covers the same case.
    QTimer::singleShot(0, splash, [splash] {
        if (splash) {
            splash->centreOnScreen();
            splash->raise();
            splash->update();
        }
    });
}

bool CSplashWnd::preTranslateAppMessage(QObject*, QEvent* event)
{
    if (!state().window || !event)
        return false;
    // Every other event passes on to its receiver.
    if (event->type() != QEvent::KeyPress && !isButtonPress(event))
        return false;
    hideSplash();
    return true;
}

void CSplashWnd::hideSplash()
{
    SplashState& s = state();
    CSplashWnd* window = s.window;
    if (!window)
        return;
    // The state is cleared before anything else, so a second hideSplash, from a key press or the
    // timer, returns at the first check.
    s.window = nullptr;
    s.enabled = false;
    QPointer<QWidget> frame = window->m_mainFrame;
    window->m_timer.stop();
    window->hide();
    // deleteLater instead of delete, since this call can come from the splash's own timerEvent.
    window->deleteLater();  // it may be closing from its own timer
    if (frame) {
        frame->update();
        // The auto sign-in source is read only now; when none is set, no command is posted.
        if (s.autoReg && s.autoReg())
            postCommand(frame, kSignInCommand, frame);
    }
}

void CSplashWnd::centreOnScreen()
{
    // Without a main frame, the splash centres on its own screen.
    const QWidget* anchor = m_mainFrame ? m_mainFrame->window() : this;
    const QScreen* screen = anchor->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // On an available area of 1920x1040 at 0,0 with a 400x300 bitmap, center() is (959,519), so
    // the splash moves to (759,369).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowStateChange:
        centreOnScreen();
        break;
    default:
        break;
    }
    // The filter never swallows the frame's events; it only re-centres the splash.
    return QWidget::eventFilter(watched, event);
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    // Only the splash's own timer closes it; other timers go to QWidget.
    if (event->timerId() == m_timer.timerId())
        hideSplash();
    else
        QWidget::timerEvent(event);
}
