#pragma once

// Tells when the system clock is set (the time-change message a window would receive): a real-time
// timer armed far in the future with cancel-on-set, which the kernel cancels whenever the clock is
// set, read through the event loop. Changes of the time zone are not seen.

#include <QObject>

class QSocketNotifier;

class TimeChangeNotice : public QObject {
    Q_OBJECT
public:
    explicit TimeChangeNotice(QObject* parent = nullptr);
    ~TimeChangeNotice() override;

    // False when the timer could not be made (the notice then never comes).
    bool isActive() const { return m_fd >= 0; }

signals:
    void timeChanged();

private:
    bool arm();
    void onReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
