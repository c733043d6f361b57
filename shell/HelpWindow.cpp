#include "shell/HelpWindow.h"

#include "platform/core/Cp1251.h"
#include "shell/StudyBook.h"

#include <QCloseEvent>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <map>

namespace {

const QString kScheme = QStringLiteral("chm");

// Windows keyed by the help file's full path; a closed or destroyed window reads null.
std::map<QString, QPointer<CHelpWindow>>& registry()
{
    static std::map<QString, QPointer<CHelpWindow>> windows;
    return windows;
}

QString keyOf(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        full = std::filesystem::absolute(file, ec).lexically_normal();
    return QString::fromStdString(full.string());
}

QString pathText(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

bool isCp1251Name(const QString& name)
{
    static const QStringList names{"windows-1251", "cp1251", "x-cp1251", "win-1251"};
    return names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

QString decodeHelpPage(const QByteArray& bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);  // drops the mark itself
        return decoder.decode(bytes);
    }
    // The declaration sits in the head; a charset= anywhere there counts, as browsers read it.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9_.:\-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(2048));
    const auto match = meta.match(head);
    const QString charset = match.hasMatch() ? match.captured(1) : QString();
    if (!charset.isEmpty() && !isCp1251Name(charset)) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    const std::u16string text = cp1251ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return QString::fromStdU16String(text);
}

CHelpWindow* CHelpWindow::windowFor(const std::filesystem::path& file, QWidget* parent)
{
    const QString key = keyOf(file);
    QPointer<CHelpWindow>& slot = registry()[key];
    if (!slot)
        slot = new CHelpWindow(file, key, parent);
    return slot;
}

QList<CHelpWindow*> CHelpWindow::openWindows()
{
    QList<CHelpWindow*> windows;
    for (const auto& [key, window] : registry()) {
        if (window)
            windows.append(window);
    }
    return windows;
}

void CHelpWindow::closeAll()
{
    for (CHelpWindow* window : openWindows())
        window->close();
}

CHelpWindow::CHelpWindow(const std::filesystem::path& file, QString key, QWidget* parent)
    : QTextBrowser(parent), m_file(file), m_key(std::move(key))
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(800, 600);
    connect(this, &QTextBrowser::sourceChanged, this, &CHelpWindow::updateTitle);
    updateTitle();
}

void CHelpWindow::showTopic(const QString& topic)
{
    QString path = topic;
    QString anchor;
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0) {
        anchor = path.mid(hash + 1);
        path.truncate(hash);
    }
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(u'/' + path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);

    show();
    raise();
    activateWindow();
    setSource(url, QTextDocument::HtmlResource);
}

QVariant CHelpWindow::loadResource(int type, const QUrl& name)
{
    const QUrl url = source().resolved(name);
    const bool page = type == QTextDocument::HtmlResource;
    const QString topic = url.scheme() == kScheme ? url.path().mid(1) : url.toString();
    if (url.scheme() != kScheme)
        return page ? messagePage(studyBookText(StudyBookText::TopicMissing, topic, pathText(m_file))) : QVariant();
    const HelpObject object = readHelpObject(m_file, url.path());
    if (object.status != HelpObject::Read) {
        if (!page)
            return {};
        switch (object.status) {
        case HelpObject::NoFile:
            return messagePage(studyBookText(StudyBookText::HelpFileMissing, pathText(m_file)));
        case HelpObject::NoObject:
            return messagePage(studyBookText(StudyBookText::TopicMissing, topic, pathText(m_file)));
        default:
            return messagePage(studyBookText(StudyBookText::HelpFileDamaged, pathText(m_file)));
        }
    }
    if (type == QTextDocument::ImageResource)
        return QImage::fromData(object.bytes);
    return decodeHelpPage(object.bytes);
}

void CHelpWindow::closeEvent(QCloseEvent* event)
{
    QTextBrowser::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Gone from the registry at once, so a topic shown before the deferred delete gets a new window.
    const auto it = registry().find(m_key);
    if (it != registry().end() && it->second == this)
        registry().erase(it);
}

QString CHelpWindow::messagePage(const QString& text) const
{
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(text.toHtmlEscaped());
}

void CHelpWindow::updateTitle()
{
    const QString title = documentTitle();
    setWindowTitle(title.isEmpty() ? QString::fromStdString(m_file.filename().string()) : title);
}
