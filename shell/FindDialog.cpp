#include "shell/FindDialog.h"

#include "platform/qt/TextCodec.h"
#include "platform/qt/WindowOwner.h"

#include "shell/LangLibrary.h"
#include "shell/TextEntry.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// The window manager gives the keyboard back to a window that had it, the box's modal owner, after
// raising that window's owner with its own windows (a click on the main window the dialog shuts
// out), and stacks the modal dialog over its own boxes then: the program sees no change of its
// active window, only the X server's focus event or, when the dialog had the keyboard already, the
// window manager's message that hands it the focus again. Each box whose window is active then
// comes just above it again.
class FindBoxRaise : public QAbstractNativeEventFilter {
public:
    static void install()
    {
        static FindBoxRaise* filter = [] {
            auto* f = new FindBoxRaise;
            qApp->installNativeEventFilter(f);
            return f;
        }();
        (void)filter;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        constexpr std::uint8_t kFocusIn = 9;  // the X protocol's FocusIn and ClientMessage events
        constexpr std::uint8_t kClientMessage = 33;
        if (eventType != "xcb_generic_event_t" || !message || m_pending)
            return false;
        const std::uint8_t type = *static_cast<const std::uint8_t*>(message) & 0x7f;
        if (type != kFocusIn && type != kClientMessage)
            return false;
        m_pending = true;
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                m_pending = false;
                QWidget* active = QApplication::activeWindow();
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<CFindDialog*>(top);
                        box && box->isVisible() && active && box->parentWidget() && box->parentWidget()->window() == active)
                        box->raise();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool m_pending = false;
};

template <class W>
W* named(W* widget, int id)
{
    widget->setObjectName(QStringLiteral("c%1").arg(id));
    return widget;
}

}  // namespace

CFindDialog::CFindDialog(QWidget* owner, const QString& findWhat, bool searchDown, Options options)
    : QDialog(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* label = named(new QLabel(this), 0xFFFF);
    m_edit = named(new QLineEdit(findWhat, this), 1152);
    label->setBuddy(m_edit);
    m_wholeWord = named(new QCheckBox(this), 1040);
    m_matchCase = named(new QCheckBox(this), 1041);
    auto* direction = named(new QGroupBox(this), 1072);
    m_up = named(new QRadioButton(direction), 1056);
    m_down = named(new QRadioButton(direction), 1057);
    (searchDown ? m_down : m_up)->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    m_findNext = named(new QPushButton(this), 1);
    m_findNext->setDefault(true);
    auto* cancel = named(new QPushButton(this), 2);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a form: no resize handle
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_edit, 0, 1, 1, 2);
    grid->addWidget(m_findNext, 0, 3);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    grid->addLayout(checks, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(cancel, 1, 3, Qt::AlignTop);

    if (options & DisableDirection)
        direction->setEnabled(false);
    if (options & DisableWholeWord)
        m_wholeWord->setEnabled(false);

    m_findNext->setEnabled(!findWhat.isEmpty());
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_findNext->setEnabled(!text.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        // a character no stored text can hold is said, never sought as "?"
        QString sought;
        if (!m_edit->text().isEmpty() && searchEntryText(m_edit, sought))
            emit findNext();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);

    localizeStandardDialog(this);
    // the box searches its window: it goes with it
    if (owner) {
        m_ownerWindow = owner->window();
        m_ownerWindow->installEventFilter(this);
    }
    if (qApp)
        FindBoxRaise::install();
}

bool CFindDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ownerWindow && event->type() == QEvent::Hide && !event->spontaneous())
        close();
    // the window it searches came forward (the window manager stacked it, and a modal one may have
    // been raised over its own boxes): the box comes just above it again
    if (watched == m_ownerWindow && event->type() == QEvent::WindowActivate && isVisible())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && m_ownerWindow && m_ownerWindow->isVisible() && !m_ownerWindow->isMinimized())
                    raise();
            },
            Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void CFindDialog::setVisible(bool visible)
{
    // closed with the keyboard: the keyboard goes back to the window it searches
    const bool handBack = !visible && isVisible() && QApplication::activeWindow() == this;
    QDialog::setVisible(visible);
    if (handBack && m_ownerWindow)
        owner::returnKeyboard(m_ownerWindow);
}

QString CFindDialog::findString() const
{
    // as names are stored: a letter with marks 1251 lacks as its plain letter
    return plainFor1251(m_edit->text());
}

bool CFindDialog::matchCase() const
{
    return m_matchCase->isChecked();
}

bool CFindDialog::matchWholeWord() const
{
    return m_wholeWord->isChecked();
}

bool CFindDialog::searchDown() const
{
    return m_down->isChecked();
}

void CFindDialog::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        m_closing = true;
        emit closing();
    }
    // not QDialog's: that would call reject(), which closes again
    event->accept();
}

void CFindDialog::reject()
{
    close();
}
