#include "shell/PrintStatus.h"

#include "platform/qt/ResourceLibrary.h"
#include "shell/LangLibrary.h"

#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QPrinter>
#include <QProgressBar>

namespace {

bool g_abort = false;

constexpr int kTextToFile = 61513;  // "to <file>"
constexpr int kTextPageOfAbout = 3081;  // "Page %1% of about %2%"

}  // namespace

CPrintStatus::CPrintStatus(QWidget* parent) : CDialogBase(kTemplate, parent)
{
    g_abort = false;
    setModal(false);
    if (auto* page = control<QLabel>(kPageText)) {
        m_pageFormat = page->text();
        page->clear();  // no page before the first one is laid out
    }
    const QString animation = resourceSearch().animation(kAnimationId);
    if (auto* label = control<QLabel>(kAnimation); label && !animation.isEmpty()) {
        m_movie = new QMovie(animation, QByteArray(), this);
        label->setMovie(m_movie);
    }
}

CPrintStatus::~CPrintStatus() = default;

bool CPrintStatus::aborted()
{
    return g_abort;
}

void CPrintStatus::setAborted(bool aborted)
{
    g_abort = aborted;
}

void CPrintStatus::setDocument(const QString& documentName, const QPrinter& printer)
{
    const QString file = printer.outputFileName();
    const QString device = file.isEmpty() ? printer.printerName() : QStringLiteral("PDF");
    const QString output = file.isEmpty() ? QString() : formatLangText(loadLangString(kTextToFile), QDir::toNativeSeparators(file));
    setDocument(documentName, device, output);
}

void CPrintStatus::setDocument(const QString& documentName, const QString& device, const QString& output)
{
    setWindowTitle(formatLangText(loadLangString(153), documentName));
    if (auto* label = control<QLabel>(kDeviceText))
        label->setText(formatLangText(label->text(), documentName, device, output));
}

void CPrintStatus::setPage(int count, int pages)
{
    if (auto* page = control<QLabel>(kPageText))
        page->setText(formatLangText(m_estimated ? loadLangString(kTextPageOfAbout) : m_pageFormat, count, pages));
    if (auto* bar = control<QProgressBar>(kProgress)) {
        bar->setRange(0, pages);
        bar->setValue(count);
    }
    if (auto* percent = control<QLabel>(kPercentText))
        percent->setText(QStringLiteral("%1 %").arg(pages > 0 ? 100 * count / pages : 0));
}

void CPrintStatus::OnCancel()
{
    g_abort = true;
    hide();
}

void CPrintStatus::showEvent(QShowEvent* event)
{
    if (m_movie) {
        m_movie->setCacheMode(QMovie::CacheAll);
        m_movie->start();  // a GIF loops as it was made: the animation repeats without end
    }
    CDialogBase::showEvent(event);
}
