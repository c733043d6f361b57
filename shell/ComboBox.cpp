/*
 * ComboBoxColors holds six 0x00BBGGRR colours, and colorFromRef and refFromColor convert between
 * that form and QColor. ComboBox stores each item's enabled flag, tooltip and colours in item
 * roles of its own model. It resolves default colours against the palette and re-resolves them
 * when the palette changes. The delegate paints through getTextColor and getBackColor, which put
 * item colours over the box's colours. Three layers stop a disabled item being chosen: its item
 * flags, the viewport event filter, and a queued check that restores m_keptIndex.
 */
#include "shell/ComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>

// All three are default-constructed, so every place in them holds kDefaultColor.
const ComboBoxColors g_comboBoxColors;
const ComboBoxColors g_comboBoxEmptyTextColors;
const ComboBoxColors g_comboBoxEmptyBackColors;

ComboBoxColors::ComboBoxColors(COLORREF disabledText, COLORREF disabledBack, COLORREF normalText, COLORREF normalBack,
                               COLORREF selectedText, COLORREF selectedBack)
    : disabledText(disabledText), disabledBack(disabledBack), normalText(normalText), normalBack(normalBack),
      selectedText(selectedText), selectedBack(selectedBack)
{
}

ComboBoxColors ComboBoxColors::normal(COLORREF text, COLORREF back)
{
    ComboBoxColors c;
    c.normalText = text;
    c.normalBack = back;
    return c;
}

ComboBoxColors ComboBoxColors::texts(COLORREF disabled, COLORREF normal, COLORREF selected)
{
    ComboBoxColors c;
    c.disabledText = disabled;
    c.normalText = normal;
    c.selectedText = selected;
    return c;
}

ComboBoxColors ComboBoxColors::backgrounds(COLORREF disabled, COLORREF normal, COLORREF selected)
{
    ComboBoxColors c;
    c.disabledBack = disabled;
    c.normalBack = normal;
    c.selectedBack = selected;
    return c;
}

bool ComboBoxColors::operator==(const ComboBoxColors& o) const
{
    return disabledText == o.disabledText && disabledBack == o.disabledBack && normalText == o.normalText &&
           normalBack == o.normalBack && selectedText == o.selectedText && selectedBack == o.selectedBack;
}

QColor colorFromRef(COLORREF color)
{
    // Red is taken from the low byte, green from the next byte and blue from the third; the top
    // byte is ignored.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF));
}

COLORREF refFromColor(const QColor& color)
{
    return static_cast<COLORREF>(color.red()) | (static_cast<COLORREF>(color.green()) << 8) |
           (static_cast<COLORREF>(color.blue()) << 16);
}

namespace mfcx {

namespace {

// Any place holding the kDefaultColor value falls back, so that exact colour cannot be requested
// through these records.
COLORREF orElse(COLORREF value, COLORREF fallback)
{
    return value == ComboBoxColors::kDefaultColor ? fallback : value;
}

}  // namespace

ComboBox::ComboBox(const ComboBoxColors& colors, QWidget* parent) : ComboBox(QString(), colors, parent) {}

ComboBox::ComboBox(const QString& tooltip, const ComboBoxColors& colors, QWidget* parent)
    : QComboBox(parent), m_given(colors)
{
    // The box installs its own QStandardItemModel, which the static_cast in addItem relies on.
    setModel(new QStandardItemModel(this));
    setItemDelegate(new ComboBoxDelegate(this));
    resolveColors(colors);
    setTooltip(tooltip);
    // after the open list's own filter, so this one sees the release first
    view()->viewport()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, &ComboBox::onActivated);
    // m_keptIndex records the last current index that is enabled; checkSelectionEnd restores it
    // when a disabled item ends up chosen.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (isItemEnabled(index))
            m_keptIndex = index;
    });
}

void ComboBox::resolveColors(const ComboBoxColors& given)
{
    // Defaults are always taken from the Active colour group.
    const QPalette& p = palette();
    const COLORREF text = refFromColor(p.color(QPalette::Active, QPalette::Text));
    const COLORREF back = refFromColor(p.color(QPalette::Active, QPalette::Base));
    m_colors = ComboBoxColors(orElse(given.disabledText, text), orElse(given.disabledBack, back), orElse(given.normalText, text),
                              orElse(given.normalBack, back),
                              orElse(given.selectedText, refFromColor(p.color(QPalette::Active, QPalette::HighlightedText))),
                              orElse(given.selectedBack, refFromColor(p.color(QPalette::Active, QPalette::Highlight))));
}

void ComboBox::changeEvent(QEvent* event)
{
    // Re-resolving from m_given keeps explicitly given colours and lets only the default places
    // follow the new palette.
    if (event->type() == QEvent::PaletteChange)
        resolveColors(m_given);
    QComboBox::changeEvent(event);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == view()->viewport()) {
        const QModelIndex at = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A release over empty space or over an enabled item passes through, and the list closes
        // as usual.
        if (at.isValid() && !isItemEnabled(at.row()))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

int ComboBox::addItem(const QString& text, int enabled, const QString& tooltip, const ComboBoxColors& colors)
{
    auto* model = static_cast<QStandardItemModel*>(this->model());
    auto* item = new QStandardItem(text);
    item->setData(enabled, EnabledRole);
    item->setData(tooltip, TooltipRole);
    item->setData(QVariant::fromValue(colors), ColorsRole);
    // a disabled item is out of reach of clicks, keys and the wheel
    item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    model->appendRow(item);
    return item->row();
}

void ComboBox::setFlag(int showClippedTexts)
{
    m_showClipped = showClippedTexts;
}

int ComboBox::setTooltip(const QString& text)
{
    // Once the box has a tooltip, later calls keep applying text, so an empty text then clears the
    // tooltip and still returns 1. An empty first call returns 0 and sets nothing.
    if (!m_ownTooltip && !text.isEmpty())
        m_ownTooltip = true;
    if (!m_ownTooltip)
        return 0;
    setToolTip(text);
    return 1;
}

COLORREF ComboBox::getTextColor(bool disabled, bool selected, const ComboBoxColors& item) const
{
    // Selection counts only for an enabled item; a selected disabled item gets its disabled
    // colours.
    if (!disabled && selected)
        return orElse(item.selectedText, m_colors.selectedText);
    if (disabled)
        return orElse(item.disabledText, m_colors.disabledText);
    return orElse(item.normalText, m_colors.normalText);
}

COLORREF ComboBox::getBackColor(bool disabled, bool selected, const ComboBoxColors& item) const
{
    if (!disabled && selected)
        return orElse(item.selectedBack, m_colors.selectedBack);
    if (disabled)
        return orElse(item.disabledBack, m_colors.disabledBack);
    return orElse(item.normalBack, m_colors.normalBack);
}

bool ComboBox::isItemEnabled(int index) const
{
    // Treating -1 and out-of-range indexes as enabled lets the event filter and checkSelectionEnd
    // leave an empty selection alone.
    if (index < 0 || index >= count())
        return true;
    const QVariant enabled = itemData(index, EnabledRole);
    return !enabled.isValid() || enabled.toInt() != 0;
}

QString ComboBox::itemTooltip(int index, int rowWidth) const
{
    if (index < 0 || index >= count())
        return QString();
    const QString tooltip = itemData(index, TooltipRole).toString();
    const QString text = itemText(index);
    // Example: a text 200 pixels wide in a 150-pixel row with tooltip "t" gives "[text] -- t";
    // with no tooltip it gives just the text.
    if (m_showClipped && view()->fontMetrics().horizontalAdvance(text) > rowWidth)
        return tooltip.isEmpty() ? text : QStringLiteral("[") + text + QStringLiteral("] -- ") + tooltip;
    return tooltip;
}

void ComboBox::onActivated(int index)
{
    // checked once the selection has ended, by the index chosen (two items may share a text)
    QMetaObject::invokeMethod(this, [this, index] { checkSelectionEnd(index); }, Qt::QueuedConnection);
}

void ComboBox::checkSelectionEnd(int index)
{
    // Nothing happens if the current index has since moved to another item or the chosen item is
    // enabled.
    if (index != currentIndex() || isItemEnabled(index))
        return;
    setCurrentIndex(m_keptIndex);  // emits the change
}

// ---- delegate ---------------------------------------------------------------------------------

ComboBoxDelegate::ComboBoxDelegate(ComboBox* box) : QStyledItemDelegate(box), m_box(box) {}

void ComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // When the box itself is disabled, every item is painted as disabled.
    const bool disabled = !m_box->isEnabled() || !m_box->isItemEnabled(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    ComboBoxColors item;
    // Per-item colours are ignored while the box is disabled, so all items then show the box's own
    // disabled colours.
    if (m_box->isEnabled()) {
        const QVariant colors = index.data(ComboBox::ColorsRole);
        if (colors.isValid())
            item = colors.value<ComboBoxColors>();
    }
    painter->save();
    painter->fillRect(option.rect, colorFromRef(m_box->getBackColor(disabled, selected, item)));
    painter->setPen(colorFromRef(m_box->getTextColor(disabled, selected, item)));
    painter->setFont(option.font);
    // Clipping stops long text from spilling into neighbouring rows; the text also sits 2 pixels
    // in from each side.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

bool ComboBoxDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    // Only tooltip events are handled here; other help events go to the base delegate.
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Disabled items, and places with no item, show no tooltip and hide any tooltip already
    // showing.
    const QString tip = index.isValid() && m_box->isItemEnabled(index.row()) ? m_box->itemTooltip(index.row(), option.rect.width())
                                                                            : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    // Returning true in both cases stops the view from showing its default tooltip.
    return true;
}

}  // namespace mfcx
