#include "exam/DatabaseDlgProgress.h"

#include "data/ConnectionLending.h"
#include "data/ResultCode.h"
#include "platform/qt/MessageBoxIds.h"
#include "platform/qt/ModalSeam.h"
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

constexpr int kTextTitle = 144;
constexpr int kTextRunsRead = 2603;
constexpr int kTextCancel = 562;

}  // namespace

CReportBuildDlg::CReportBuildDlg(Build build, QWidget* parent) : QDialog(parent), m_build(std::move(build))
{
    setWindowTitle(loadLangString(kTextTitle));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setMinimumWidth(280);
    layout->addWidget(m_label);
    // how many runs there are is known only at the end: the bar shows that work goes on
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    layout->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(loadLangString(kTextCancel), this);
    cancel->setObjectName(QStringLiteral("c%1").arg(IDCANCEL));
    connect(cancel, &QPushButton::clicked, this, &CReportBuildDlg::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    showCount();
}

CReportBuildDlg::~CReportBuildDlg() = default;

QString CReportBuildDlg::countText() const
{
    return formatLangText(loadLangString(kTextRunsRead), static_cast<unsigned long long>(m_count.load()));
}

void CReportBuildDlg::showCount()
{
    m_label->setText(countText());
}

void CReportBuildDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, &CReportBuildDlg::run);
}

void CReportBuildDlg::reject()
{
    if (m_running) {
        m_cancelled = true;  // the build stops at its next progress call and ends the window
        return;
    }
    QDialog::reject();
}

void CReportBuildDlg::run()
{
    m_running = true;
    std::atomic<bool> finished{false};
    {
        // the worker reads; this thread keeps the windows alive, and any database call of its own
        // meanwhile fails at once instead of meeting the worker's result
        CConnectionLending lending;
        std::thread worker([&] {
            CConnectionLending::Borrower borrow(lending);
            try {
                buildResult = m_build([this](std::size_t n) {
                    m_count = n;
                    return !m_cancelled.load();
                });
            } catch (const std::bad_alloc&) {
                buildResult = RC_DB_ERROR;  // more runs than memory: nothing is shown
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
    done(m_cancelled || buildResult != RC_OK ? IDCANCEL : IDOK);
}

bool buildReportWithProgress(CReport& report, const CReportFilterRec& filter, QWidget* owner)
{
    CReportBuildDlg dialog(
        [&report, filter](const CReport::BuildProgress& progress) { return report.build(filter, progress); }, owner);
    modal::setIdentity(dialog, QStringLiteral("progress"), dialog.windowTitle());
    return modal::runModal(dialog) == IDOK;
}
