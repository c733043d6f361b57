#include "exam/WorkProgressDlg.h"

#include "data/ConnectionLending.h"
#include "data/ResultCode.h"
#include "platform/qt/MessageBoxIds.h"
#include "shell/DbReconnect.h"
#include "shell/LangLibrary.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <new>
#include <thread>

namespace {

constexpr int kTextCancel = 562;

}  // namespace

CWorkProgressDlg::CWorkProgressDlg(int titleText, int countText, bool busyBar, QWidget* parent)
    : QDialog(parent), m_countText(countText)
{
    setWindowTitle(loadLangString(titleText));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a form, not a resizable window
    m_label = new QLabel(this);
    m_label->setMinimumWidth(280);
    layout->addWidget(m_label);
    if (busyBar) {
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        layout->addWidget(bar);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(loadLangString(kTextCancel), this);
    cancel->setObjectName(QStringLiteral("c%1").arg(IDCANCEL));
    connect(cancel, &QPushButton::clicked, this, &CWorkProgressDlg::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    showCount();
}

CWorkProgressDlg::~CWorkProgressDlg() = default;

QString CWorkProgressDlg::countText() const
{
    return formatLangText(loadLangString(m_countText), static_cast<unsigned long long>(m_count.load()));
}

bool CWorkProgressDlg::workFailed() const
{
    return !m_cancelled && rowsNotRead(workResult);
}

void CWorkProgressDlg::showCount()
{
    m_label->setText(countText());
}

void CWorkProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, &CWorkProgressDlg::run);
}

void CWorkProgressDlg::reject()
{
    if (m_running) {
        m_cancelled = true;  // the work stops at its next progress call and ends the window
        return;
    }
    QDialog::reject();
}

void CWorkProgressDlg::run()
{
    m_running = true;
    std::atomic<bool> finished{false};
    {
        CConnectionLending lending;
        std::thread worker([&] {
            CConnectionLending::Borrower borrow(lending);
            try {
                workResult = m_work ? m_work([this](std::size_t n) {
                    m_count = n;
                    return !m_cancelled.load();
                })
                                    : RC_OK;
            } catch (const std::bad_alloc&) {
                workResult = RC_NO_MEMORY;  // more than memory holds: nothing is shown
            }
            finished = true;
        });
        QEventLoop wait;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &wait, [&] {
            showCount();
            if (finished)
                wait.quit();
        });
        poll.start(50);
        if (!finished)
            wait.exec();
        worker.join();
    }
    m_running = false;
    showCount();
    if (workFailed()) {
        // the worker's checks were quiet: the question and the word come here, and nothing
        // read in part is shown as the result
        hide();
        tellRowsNotRead(false);
    }
    done(workDone() ? IDOK : IDCANCEL);
}
