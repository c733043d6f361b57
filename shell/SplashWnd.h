#pragma once

// The start-up splash: a frameless window showing bitmap 392 centred on the screen the main frame is
// on (again whenever the frame moves or is resized, so the frame's final, maximised geometry
// counts). The first
// key or mouse-button press anywhere (seen by the application's event filter through
// preTranslateAppMessage, which swallows it) or its timer closes it; once closed it is not shown
// again in the run. Closing it updates the main frame and, when automatic sign-in is on, posts the
// sign-in command (32771) to the main frame.

#include <QBasicTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEvent;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBitmap = 392;
    static constexpr int kSignInCommand = 32771;
    static constexpr int kDefaultPeriodMs = 10000;

    // The start-up switches it off when the command line names a file.
    static void enableSplash(bool enable);
    static bool isEnabled();
    // Shows the splash over the main frame; nothing when it is switched off or one is shown.
    static void showSplash(QWidget* mainFrame);
    // The application's event filter asks first: true (swallow it) for a key or mouse-button press
    // while the splash is shown, which closes it.
    static bool preTranslateAppMessage(QObject* receiver, QEvent* event);
    // Closes the splash (nothing when none is shown).
    static void hideSplash();
    // The one splash window, null when none.
    static CSplashWnd* current();

    // Whether automatic sign-in is on (the main frame's auto_reg); read when the splash closes.
    static void setAutoRegSource(std::function<bool()> source);
    // The timer's period (tests shorten it).
    static void setTimerPeriod(int milliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreOnScreen();
    explicit CSplashWnd(QWidget* mainFrame);
    ~CSplashWnd() override;

    QPixmap m_bitmap;
    QPointer<QWidget> m_mainFrame;
    QBasicTimer m_timer;
};
