/*
 * Implements a modal message box that sizes itself to its text, and the plain functions it is laid
 * out with. Callers set text, icon and buttons; DoModal runs prepare once, which measures the text
 * with searchTextSize, builds a label and one push button per entry, and places them by
 * layoutMsgBox in dialog units of the dialog's font, no narrower than titleBarWidth of the
 * caption. Each button ends the box with its id, and Enter, Escape and closing map onto the
 * default and escape ids.
 */
#include "shell/TcxMsgBox.h"

#include "platform/qt/ModalSeam.h"
#include "platform/qt/ResourceLibrary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// the program's name as its main window shows it
const char kApplicationTitle[] = "VEZ";

}  // namespace

DialogUnits DialogUnits::fromFont(const QFont& font)
{
    const QFontMetrics fm(font);
    DialogUnits du;
    // Four units across make one average character, eight down one line: a 7-pixel average and
    // 16-pixel line give x1000 1750 and y1000 2000, so du.x(10) is 17 pixels. The floor of 1 keeps
    // units positive for a font that measures zero.
    du.x1000 = std::max(1, fm.averageCharWidth() * 1000 / 4);
    du.y1000 = std::max(1, fm.height() * 1000 / 8);
    return du;
}

namespace {

constexpr int kLeastIconTextGap = 4;  // dialog units between the icon and a text beside it

}  // namespace

int titleBarWidth(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // the icon and the buttons are squares of the bar's height, a text line and its margins; the
    // title is centred on the bar, so each half of it clears the wider side: three buttons
    const int square = fm.height() + 8;
    // With a 16-pixel bold line each square is 24 pixels, so 144 pixels and two average characters
    // come on top of the title's own advance.
    return fm.horizontalAdvance(title) + 6 * square + 2 * fm.averageCharWidth();
}

MsgBoxLayout layoutMsgBox(const MsgBoxMetrics& m, const DialogUnits& du, QSize text, QSize icon,
                          QSize largestCaption, int buttonCount, int leastWidth)
{
    const int L = du.x(m.marginLeft), R = du.x(m.marginRight);
    const int T = du.y(m.marginTop), B = du.y(m.marginBottom);
    const bool hasIcon = !icon.isEmpty();

    MsgBoxLayout out;
    // All buttons share one size: the wider of the least width and the largest caption, padded on
    // both sides.
    out.button = QSize(std::max(du.x(m.minButtonWidth), largestCaption.width()) + 2 * du.x(m.buttonPadX),
                       largestCaption.height() + 2 * du.y(m.buttonPadY));

    int w = text.width();
    int h = text.height();
    int textLeft = L;
    if (hasIcon) {
        w += du.x(m.iconTextGap) + icon.width();
        h = std::max(h, icon.height());
        textLeft = L + du.x(m.iconTextGap) + icon.width();
    }
    const int gap = du.x(m.buttonGap);
    const int row = buttonCount > 0 ? buttonCount * out.button.width() + (buttonCount - 1) * gap : 0;
    // With x1000 1500, y1000 2000, a 200x48 text, a 32x32 icon and captions of 20x16: buttons are
    // 80x32, the row 170, w 247, so W is 277 and H is 48+14+32+14+20 = 128.
    int W = std::max(L + std::max(w, row) + R, leastWidth);
    const int H = h + du.y(m.textButtonGap) + out.button.height() + B + T;

    if (hasIcon)
        out.icon = QRect(QPoint(L, T), icon);
    const int textWidth = text.width() + 2;
    // The text, two pixels wider than measured, is centred between where it starts beside the icon
    // and the right margin: in the example (277+62-202-15)/2 gives 61.
    out.text = QRect((W + textLeft - textWidth - R) / 2, T, textWidth, text.height());
    // A negative gap (the three-button language box) centres a short text nearer the icon; a text
    // that would then reach under the icon starts beside it instead, the box as much wider.
    if (hasIcon) {
        const int least = L + icon.width() + du.x(kLeastIconTextGap);
        if (out.text.left() < least) {
            out.text.moveLeft(least);
            W = std::max(W, out.text.right() + 1 + R);
        }
    }
    out.client = QSize(W, H);

    // The row is centred across the final width and sits above the bottom margin: x 53 and y 82 in
    // the example.
    int x = (W - row) / 2;
    const int y = H - out.button.height() - B;
    for (int i = 0; i < buttonCount; ++i) {
        out.buttons.emplace_back(QPoint(x, y), out.button);
        x += out.button.width() + gap;
    }
    return out;
}

QSize searchTextSize(int screenWidth, const std::function<QSize(int width)>& measure)
{
    int low = 0, high = screenWidth, first = 0;
    QSize best;
    bool haveBest = false;
    // The first probe, at half the screen width, fixes the height to keep; a taller result means
    // too narrow and moves right, one no taller is kept and moves left. For 1000 pixels the probes
    // go 500, 249, then 374 if 249 was taller.
    do {
        const int mid = (high + low) / 2;
        const QSize s = measure(mid);
        if (first == 0)
            first = s.height();
        if (first < s.height()) {
            low = mid + 1;
        } else {
            high = mid - 1;
            best = s;
            haveBest = true;
        }
    } while (high > low);
    // the first probe is never taller than itself, so there always is one
    return haveBest ? best : measure(screenWidth / 2);
}

QString fallbackButtonCaption(int buttonId)
{
    // only while no language library answers: the language of "Language library is not found!"
    switch (buttonId) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDYES: return QStringLiteral("Yes");
    case IDNO: return QStringLiteral("No");
    }
    return QString();
}

int standardButtonTextId(int buttonId)
{
    switch (buttonId) {
    case IDYES: return 560;
    case IDNO: return 561;
    case IDCANCEL: return 562;
    case IDOK: return 563;
    }
    return buttonId;
}

CTcxMsgBox::CTcxMsgBox(QWidget* parent) : QDialog(parent), m_title(QLatin1String(kApplicationTitle)) {}

CTcxMsgBox::~CTcxMsgBox() = default;

bool CTcxMsgBox::setText(const QString& text)
{
    m_text = text;
    return true;
}

bool CTcxMsgBox::setTextId(int id)
{
    const QString text = loadLangString(id);
    if (text.isEmpty())
        return false;
    m_text = text;
    return true;
}

void CTcxMsgBox::addButton(int id, bool isDefault, bool isEscape, int textId)
{
    QString caption = loadLangString(textId == -1 ? standardButtonTextId(id) : textId);
    // The fallback is itself empty for ids other than the four standard ones.
    if (caption.isEmpty())
        caption = fallbackButtonCaption(id);
    addButtonText(id, isDefault, isEscape, caption);
}

void CTcxMsgBox::addButtonText(int id, bool isDefault, bool isEscape, const QString& caption)
{
    // Buttons show in the order added; a later default or escape button replaces the earlier id.
    m_buttons.push_back({id, caption});
    if (isEscape)
        m_escapeId = id;
    if (isDefault)
        m_defaultId = id;
}

void CTcxMsgBox::setStandardIcon(StandardIcon icon)
{
    QStyle::StandardPixmap sp;
    switch (icon) {
    case StandardIcon::Error: sp = QStyle::SP_MessageBoxCritical; break;
    case StandardIcon::Question: sp = QStyle::SP_MessageBoxQuestion; break;
    case StandardIcon::Warning: sp = QStyle::SP_MessageBoxWarning; break;
    case StandardIcon::Information: sp = QStyle::SP_MessageBoxInformation; break;
    // None, or any other value, removes the icon.
    default: setIconHandle(QPixmap()); return;
    }
    QStyle* st = style();
    const int size = st->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    setIconHandle(st->standardIcon(sp, nullptr, this).pixmap(size, size));
}

bool CTcxMsgBox::setIcon(int iconId)
{
    const QIcon icon = resourceSearch().icon(iconId);
    const QList<QSize> sizes = icon.availableSizes();
    // The first size the icon offers is used; the result tells whether an icon is now set.
    setIconHandle(sizes.isEmpty() ? QPixmap() : icon.pixmap(sizes.first()));
    return !m_icon.isNull();
}

void CTcxMsgBox::setIconHandle(const QPixmap& icon)
{
    m_icon = icon;
}

QPushButton* CTcxMsgBox::button(int id) const
{
    // Found by the object name prepare gives each button, so before prepare this is null.
    return findChild<QPushButton*>(QStringLiteral("c%1").arg(id));
}

void CTcxMsgBox::prepare()
{
    // Runs once: text, icon or buttons changed after the first call are not shown.
    if (m_prepared)
        return;
    m_prepared = true;
    setWindowTitle(m_title);
    const DialogUnits du = DialogUnits::fromFont(font());
    const QFontMetrics fm(font());

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("c65535"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setText(m_text);
    const QString text = m_text;
    // Each probe wraps in a rect of near unbounded height, so only the width decides the lines; a
    // width below 1 is raised to 1.
    auto measure = [&fm, text](int width) {
        return fm.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, text).size();
    };
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const QSize textSize = searchTextSize(screenWidth, measure);

    if (!m_icon.isNull()) {
        m_iconLabel = new QLabel(this);
        m_iconLabel->setObjectName(QStringLiteral("icon"));
        m_iconLabel->setPixmap(m_icon);
        m_iconLabel->setEnabled(false);
    }

    QSize caption(0, 0);
    for (const BTNDATA& b : m_buttons) {
        // Measured with mnemonic marks hidden, so an ampersand adds no width.
        const QSize s = fm.size(Qt::TextShowMnemonic, b.caption);
        caption = caption.expandedTo(s);
        auto* w = new QPushButton(b.caption, this);
        w->setObjectName(QStringLiteral("c%1").arg(b.id));
        w->setAutoDefault(false);
        w->setFocusPolicy(Qt::StrongFocus);
        const int id = b.id;
        // A click ends the modal run with the button's own id as its result.
        connect(w, &QPushButton::clicked, this, [this, id] { done(id); });
        m_buttonWidgets.push_back(w);
    }

    const MsgBoxLayout lay = layoutMsgBox(metrics, du, textSize, m_icon.isNull() ? QSize() : m_icon.size(), caption,
                                          static_cast<int>(m_buttons.size()), titleBarWidth(m_title, font()));
    setFixedSize(lay.client);
    if (m_iconLabel)
        m_iconLabel->setGeometry(lay.icon);
    m_message->setGeometry(lay.text);
    for (std::size_t i = 0; i < m_buttonWidgets.size(); ++i)
        m_buttonWidgets[i]->setGeometry(lay.buttons[i]);

    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without an escape id there is no close button, and Escape and closing do nothing.
    if (m_escapeId != -1)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // over a window kept above the others the box is kept above too, or it opens hidden under it
    const QWidget* active = QApplication::activeWindow();
    if (active && active != this && active->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);

    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Centred over the owner's top-level window, else the screen's available area; with neither it
    // is not moved.
    const QRect area = owner ? owner->geometry() : (screen ? screen->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - QPoint(lay.client.width() / 2, lay.client.height() / 2));

    // With no default id, or one without a button, no button is default and focus is left alone.
    if (QPushButton* def = button(m_defaultId)) {
        def->setDefault(true);
        def->setFocus();
    }
}

int CTcxMsgBox::DoModal()
{
    prepare();
    modal::setIdentity(*this, QStringLiteral("box"), m_text);
    return modal::runModal(*this);
}

void CTcxMsgBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Cancel:
        event->accept();
        if (m_escapeId != -1)
            done(m_escapeId);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        // The focused button becomes the default for good; with no default and none focused the
        // result is -1.
        for (std::size_t i = 0; i < m_buttonWidgets.size(); ++i)
            if (m_buttonWidgets[i] == focusWidget())
                m_defaultId = m_buttons[i].id;
        done(m_defaultId);
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

void CTcxMsgBox::closeEvent(QCloseEvent* event)
{
    // Ignored, so the window stays unless an escape id ends the run with that id.
    event->ignore();
    if (m_escapeId != -1)
        done(m_escapeId);
}

void CTcxMsgBox::reject()
{
    // Replaces QDialog's rejected result: only the escape id ends the box.
    if (m_escapeId != -1)
        done(m_escapeId);
}
