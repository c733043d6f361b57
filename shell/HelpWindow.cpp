#include "shell/HelpWindow.h"

#include "platform/core/Cp1251.h"
#include "platform/qt/WindowFrame.h"
#include "platform/qt/WindowOwner.h"
#include "shell/LangLibrary.h"
#include "shell/StudyBook.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QStyle>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <map>

namespace {

const QString kScheme = QStringLiteral("chm");
constexpr int kTextBack = 3020;
constexpr int kTextForward = 3021;
// Narrower or shorter than this the help window is not squeezed beside a window.
constexpr int kNarrowestBeside = 360;
constexpr int kShortestBeside = 240;
// The size a help window opens with.
constexpr QSize kOpeningSize(800, 600);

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

// Follows the windows of the program: the modal ones in their order, every help window answering
// beside the one in front; the order in which the others came forward; and the windows the help
// stays in front of.
class HelpModalWatch : public QObject {
public:
    static HelpModalWatch& instance()
    {
        static HelpModalWatch* watch = [] {
            auto* w = new HelpModalWatch;
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }

    QList<QWidget*> shown()
    {
        QList<QWidget*> windows;
        for (const QPointer<QWidget>& w : m_modals)
            if (w && w->isVisible())
                windows.append(w);
        return windows;
    }

    void addUnder(QWidget* window)
    {
        m_under.removeIf([window](const QPointer<QWidget>& w) { return w.isNull() || w == window; });
        m_under.append(window);
    }

    // The help's owners and the windows added: the help stays in front of them.
    bool isUnder(const QWidget* window) const
    {
        for (const QPointer<QWidget>& w : m_under)
            if (w == window)
                return true;
        for (CHelpWindow* help : CHelpWindow::openWindows())
            if (help->parentWidget() && help->parentWidget()->window() == window)
                return true;
        return false;
    }

    // The windows that stay in front of the help (shown windows of the program other than the help
    // and the windows under it: dialogs, boxes, the modeless windows), the one that came forward
    // last at the end. Of those that came forward before the window under the help that came
    // forward last, only its own stay in front: the others lie under it, where the window manager
    // put them when it came forward (the tickets window under the section list brought forward; the
    // list's find box under the main window clicked).
    QList<QWidget*> overHelp()
    {
        qsizetype lastUnder = -1;
        for (qsizetype i = 0; i < m_forward.size(); ++i)
            if (m_forward[i] && m_forward[i]->isVisible() && isUnder(m_forward[i]))
                lastUnder = i;
        QList<QWidget*> windows;
        for (qsizetype i = 0; i < m_forward.size(); ++i) {
            QWidget* w = m_forward[i];
            if (!w || !w->isVisible() || w->isMinimized() || qobject_cast<CHelpWindow*>(w) || isUnder(w))
                continue;
            if (i < lastUnder && !belongsTo(w, m_forward[lastUnder]))
                continue;
            windows.append(w);
        }
        // a modal window keeps the keyboard: nothing covers it
        for (QWidget* modal : shown()) {
            windows.removeAll(modal);
            windows.append(modal);
        }
        return windows;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress) {
            // a click into a window the help stays in front of raises that window again (the window
            // manager does, even when it was active already): the help comes back over it
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && isUnder(widget->window()))
                scheduleRaise();
            return false;
        }
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || qobject_cast<CHelpWindow*>(widget))
            return false;
        if (type == QEvent::Show && isOrdinaryWindow(widget))
            cameForward(widget);
        if (!widget->isModal() && !m_modals.contains(widget))
            return false;
        m_modals.removeIf([widget](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
        if (type == QEvent::Show)
            m_modals.append(widget);
        CHelpWindow::followModalAll();
        return false;
    }

private:
    HelpModalWatch() : QObject(qApp)
    {
        // The help stays in front of the windows under it, not only of its owner: a separate
        // top-level window (the section list) brought forward would otherwise cover it. Raised after
        // the window manager has stacked the newly active window. Any other window that comes
        // forward stays in front of the help: it is not raised then.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (!now || now->type() == Qt::Popup || now->type() == Qt::ToolTip)
                return;
            QWidget* widget = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == now)
                    widget = w;
            if (!widget || qobject_cast<CHelpWindow*>(widget))
                return;
            cameForward(widget);
            if (isUnder(widget))
                scheduleRaise();
        });
    }

    // Whether window is owner's own, or a window of one of its own.
    static bool belongsTo(const QWidget* window, const QWidget* owner)
    {
        int depth = 0;  // (no chain of owners is that long)
        for (const QWidget* w = window; w && depth < 16; w = owner::ownerOf(*w), ++depth) {
            if (w == owner)
                return true;
            // a window of its own kind (the section list) is nobody's for the window manager
            if (w->windowType() == Qt::Window)
                return false;
        }
        return false;
    }
    static bool isOrdinaryWindow(const QWidget* w)
    {
        const Qt::WindowType type = w->windowType();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
    }
    static bool anyHelpShown()
    {
        for (CHelpWindow* help : CHelpWindow::openWindows())
            if (help->isVisible())
                return true;
        return false;
    }
    // once for the events of one click or activation, after the window manager has stacked
    void scheduleRaise()
    {
        if (m_raisePending || !anyHelpShown())
            return;
        m_raisePending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_raisePending = false;
                CHelpWindow::raiseAll();
            },
            Qt::QueuedConnection);
    }
    void cameForward(QWidget* widget)
    {
        m_forward.removeIf([widget](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
        m_forward.append(widget);
    }

    QList<QPointer<QWidget>> m_modals;
    QList<QPointer<QWidget>> m_forward;  // the order the windows came forward in, the last at the end
    QList<QPointer<QWidget>> m_under;
    bool m_raisePending = false;
};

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

CHelpWindow* CHelpWindow::openWindowOf(const std::filesystem::path& file)
{
    const auto it = registry().find(keyOf(file));
    return it != registry().end() ? it->second.data() : nullptr;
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

QWidget* CHelpWindow::topModalWindow()
{
    const QList<QWidget*> windows = modalWindows();
    return windows.isEmpty() ? nullptr : windows.back();
}

QList<QWidget*> CHelpWindow::modalWindows()
{
    return HelpModalWatch::instance().shown();
}

CHelpWindow::CHelpWindow(const std::filesystem::path& file, QString key, QWidget* parent)
    : QTextBrowser(parent), m_file(file), m_key(std::move(key))
{
    HelpModalWatch::instance();
    // a dialog-type window is kept in front of its owner by the window manager; a plain one
    // drops behind it at the owner's first click
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kOpeningSize);

    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("navigation"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_bar->setMovable(false);
    m_back = m_bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QString(), this, &QTextBrowser::backward);
    m_back->setObjectName(QStringLiteral("back"));
    m_forward = m_bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QString(), this, &QTextBrowser::forward);
    m_forward->setObjectName(QStringLiteral("forward"));
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    // the keys stay with the page: Alt+Left and Alt+Right go back and forward there
    for (QWidget* button : m_bar->findChildren<QWidget*>())
        button->setFocusPolicy(Qt::NoFocus);
    connect(this, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(this, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    updateTexts();
    placeBar();

    connect(this, &QTextBrowser::sourceChanged, this, &CHelpWindow::updateTitle);
    updateTitle();
}

void CHelpWindow::updateTexts()
{
    m_back->setText(loadLangString(kTextBack));
    m_forward->setText(loadLangString(kTextForward));
}

void CHelpWindow::placeBar()
{
    const int height = m_bar->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect inside = contentsRect();
    m_bar->setGeometry(inside.left(), inside.top(), inside.width(), height);
}

void CHelpWindow::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    placeBar();
}

void CHelpWindow::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        updateTexts();
}

void CHelpWindow::followModal()
{
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    QWidget* modal = topModalWindow();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A window that belongs to the modal one in front is not shut out by it, but the window
    // manager keeps it in front of that window: it belongs to it only where it leaves it seen
    // whole. One that would cover it stays its owner's, behind the modal window until it ends.
    if (modal && isVisible() && winframe::frameOnScreen(*this).intersects(winframe::frameOnScreen(*modal)))
        modal = nullptr;
    QWidget* target = modal ? modal : owner;
    QWindow* to = target ? target->windowHandle() : nullptr;
    if (handle->transientParent() != to)
        handle->setTransientParent(to);
    // The window manager keeps the owner it read when the window appeared: once that window is
    // gone (the dialog the help appeared for has ended) the help appears again as the window's it
    // belongs to now, or the window manager would keep it as nobody's, under the main window.
    const bool ownerGone = !m_appearedFor || !m_appearedFor->isVisible();
    if (isVisible() && ownerGone && m_appearedFor != target) {
        const QPoint at = pos();
        const bool quiet = testAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_ShowWithoutActivating);  // the keyboard stays where it is
        hide();
        move(at);
        m_appearedFor = target;
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
}

bool CHelpWindow::placeBeside(const QWidget& other, bool evenWithoutRoom)
{
    const QScreen* screen = other.screen();
    if (!screen)
        return false;
    const QRect avoid = winframe::frameOnScreen(other);
    const QRect room = screen->availableGeometry();
    // framed as the other window is, until it is shown itself
    const QSize frame = isVisible() ? winframe::frameOnScreen(*this).size() - size() : avoid.size() - other.size();
    // (one not shown yet is placed at its opening size, however an earlier placement squeezed it)
    const QSize whole = (isVisible() ? size() : kOpeningSize) + frame;
    // right, left, below, above the other window, on the screen
    const QRect sides[] = {
        QRect(QPoint(avoid.right() + 1, room.top()), room.bottomRight()).intersected(room),
        QRect(room.topLeft(), QPoint(avoid.left() - 1, room.bottom())).intersected(room),
        QRect(QPoint(room.left(), avoid.bottom() + 1), room.bottomRight()).intersected(room),
        QRect(room.topLeft(), QPoint(room.right(), avoid.top() - 1)).intersected(room),
    };
    const auto areaOf = [](const QSize& s) { return static_cast<long long>(std::max(0, s.width())) * std::max(0, s.height()); };
    // the side that shows the most of it, squeezed no narrower or shorter than readable
    int side = -1;
    for (int i = 0; i < 4; ++i) {
        const QSize fits = whole.boundedTo(sides[i].size());
        if (fits.width() >= kNarrowestBeside && fits.height() >= kShortestBeside &&
            (side < 0 || areaOf(fits) > areaOf(whole.boundedTo(sides[side].size()))))
            side = i;
    }
    const bool beside = side >= 0;
    if (!beside) {
        if (!evenWithoutRoom)
            return false;
        // against the edge past which the most of it shows
        side = 0;
        for (int i = 1; i < 4; ++i)
            if (areaOf(sides[i].size()) > areaOf(sides[side].size()))
                side = i;
    }
    const QSize size = beside ? whole.boundedTo(sides[side].size()) : whole.boundedTo(room.size());
    const QRect strip = beside ? sides[side] : room;
    const int middleX = std::clamp(avoid.center().x() - size.width() / 2, room.left(), room.right() + 1 - size.width());
    const int middleY = std::clamp(avoid.center().y() - size.height() / 2, room.top(), room.bottom() + 1 - size.height());
    QPoint at;
    switch (side) {
    case 0: at = QPoint(beside ? strip.left() : strip.right() + 1 - size.width(), middleY); break;
    case 1: at = QPoint(beside ? strip.right() + 1 - size.width() : strip.left(), middleY); break;
    case 2: at = QPoint(middleX, beside ? strip.top() : strip.bottom() + 1 - size.height()); break;
    default: at = QPoint(middleX, beside ? strip.bottom() + 1 - size.height() : strip.top()); break;
    }
    resize(size - frame);
    winframe::moveFrameTo(*this, at);
    return beside;
}

void CHelpWindow::followModalAll()
{
    for (CHelpWindow* window : openWindows())
        window->followModal();
}

void CHelpWindow::raiseAll()
{
    bool raised = false;
    for (CHelpWindow* window : openWindows())
        if (window->isVisible() && !window->isMinimized()) {
            window->raise();
            raised = true;
        }
    // every other window of the program stays in front of the help, in the order they came forward
    if (raised)
        for (QWidget* over : HelpModalWatch::instance().overHelp())
            over->raise();
}

void CHelpWindow::keepInFrontOf(QWidget* window)
{
    if (window)
        HelpModalWatch::instance().addUnder(window->window());
}

void CHelpWindow::showTopic(const QString& topic, bool activate)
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

    // Asked for from a window that keeps the keyboard (F1): the help tells about that window and
    // goes beside it where the screen has room, not over it.
    QWidget* described = activate ? nullptr : QApplication::activeWindow();
    if (qobject_cast<CHelpWindow*>(described))
        described = nullptr;
    // Where the screen has no room beside it, a help window that appears goes against the edge past
    // which it shows most, under the window it tells about; one already shown stays where it is.
    if (described &&
        (!isVisible() || winframe::frameOnScreen(*this).intersects(winframe::frameOnScreen(*described))))
        placeBeside(*described, !isVisible());

    if (!isVisible()) {
        // read when the native window is made, as is the owner: the window manager reads both when
        // the window appears
        setAttribute(Qt::WA_ShowWithoutActivating, !activate);
        winId();
        // Whether a modal dialog shuts the window out is settled when it appears: one that appears
        // during a dialog is placed beside it and is the dialog's from the start where neither
        // hides the other (it appears again as its owner's once the dialog is gone); where it
        // would cover the dialog it is its owner's, behind the dialog.
        QWidget* modal = topModalWindow();
        if (modal) {
            if (modal != described)
                placeBeside(*modal);
            if (geometry().intersects(winframe::frameOnScreen(*modal)))
                modal = nullptr;
        }
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QWidget* target = modal ? modal : owner;
        if (QWindow* handle = windowHandle())
            handle->setTransientParent(target ? target->windowHandle() : nullptr);
        m_appearedFor = target;
    }
    show();
    followModal();
    if (activate) {
        raise();
        activateWindow();
    } else if (described) {
        // in front of every window but a modal dialog of the moment, which keeps the keyboard (one
        // beside it is left where it is: the window manager raises a modal dialog's owner with it)
        raise();
        for (QWidget* modal : modalWindows())
            if (winframe::frameOnScreen(*this).intersects(winframe::frameOnScreen(*modal)))
                modal->raise();
        // nor over the controls of the window it tells about (but the windows it stays in front of)
        if (!described->isModal() && !HelpModalWatch::instance().isUnder(described) &&
            winframe::frameOnScreen(*this).intersects(winframe::frameOnScreen(*described)))
            described->raise();
    } else {
        // in front of the windows under it even when the keyboard stays with the window it was
        // asked from, which stays in front of the help, as every dialog does
        raiseAll();
    }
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
