#pragma once

// The speciality filters' combo box: items with details (whether they can be chosen, a tooltip, six
// colours), kept in item roles of the box's QStandardItemModel and painted by a delegate. Disabled
// items cannot be chosen by click, key or wheel, and a selection that still ends on one (checked
// after it ends, by index) brings the item shown before back and reports the change. The open list
// shows the tooltip of the item under the mouse; with the clipped-texts flag, an item too wide for
// the list shows its text in the tooltip too. The box may carry a tooltip of its own.
//
// Colours are 0x00BBGGRR values; kDefaultColor in any place stands for the palette's colour of that
// place (so by default a disabled item looks like a normal one, never greyed).

#include <QComboBox>
#include <QStyledItemDelegate>

#include <cstdint>

using COLORREF = std::uint32_t;

// Six colours: disabled text and background, normal text and background, selected text and
// background.
struct ComboBoxColors {
    static constexpr COLORREF kDefaultColor = 0x20100;

    COLORREF disabledText = kDefaultColor;
    COLORREF disabledBack = kDefaultColor;
    COLORREF normalText = kDefaultColor;
    COLORREF normalBack = kDefaultColor;
    COLORREF selectedText = kDefaultColor;
    COLORREF selectedBack = kDefaultColor;

    // All default.
    ComboBoxColors() = default;
    ComboBoxColors(COLORREF disabledText, COLORREF disabledBack, COLORREF normalText, COLORREF normalBack,
                   COLORREF selectedText, COLORREF selectedBack);
    // The normal text and background; the rest default.
    static ComboBoxColors normal(COLORREF text, COLORREF back);
    // The three texts (disabled, normal, selected); backgrounds default.
    static ComboBoxColors texts(COLORREF disabled, COLORREF normal, COLORREF selected);
    // The three backgrounds; texts default.
    static ComboBoxColors backgrounds(COLORREF disabled, COLORREF normal, COLORREF selected);

    bool operator==(const ComboBoxColors& o) const;
};

// The program's shared all-default records: the one the owners pass to the box, and the two the
// drawing of an empty selection uses.
extern const ComboBoxColors g_comboBoxColors;
extern const ComboBoxColors g_comboBoxEmptyTextColors;
extern const ComboBoxColors g_comboBoxEmptyBackColors;

QColor colorFromRef(COLORREF color);
COLORREF refFromColor(const QColor& color);

namespace mfcx {

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    // Item roles holding the details.
    static constexpr int EnabledRole = Qt::UserRole + 40;  // int, nonzero: can be chosen
    static constexpr int TooltipRole = Qt::UserRole + 41;  // QString
    static constexpr int ColorsRole = Qt::UserRole + 42;   // ComboBoxColors

    explicit ComboBox(const ComboBoxColors& colors = g_comboBoxColors, QWidget* parent = nullptr);
    ComboBox(const QString& tooltip, const ComboBoxColors& colors, QWidget* parent = nullptr);

    // Appends an item with its details; its index.
    int addItem(const QString& text, int enabled = 1, const QString& tooltip = QString(),
                const ComboBoxColors& colors = ComboBoxColors());
    // Nonzero: an item wider than the list shows its text in its tooltip.
    void setFlag(int showClippedTexts);
    // The box's own tooltip; 1 once it has one (a first empty text makes none), else 0.
    int setTooltip(const QString& text);

    // The item's colour: its selected one when enabled and selected, else its disabled one when
    // disabled, else its normal one; a default place takes the box's colour of that place.
    COLORREF getTextColor(bool disabled, bool selected, const ComboBoxColors& item) const;
    COLORREF getBackColor(bool disabled, bool selected, const ComboBoxColors& item) const;
    // The box's own six colours (defaults resolved from the palette).
    const ComboBoxColors& colors() const { return m_colors; }

    // An index beyond the items, or an item without details, counts as enabled.
    bool isItemEnabled(int index) const;
    // The tooltip the item shows in a list row of that width: its tooltip, or with the clipped-texts
    // flag and a text wider than the row, the text alone (no tooltip) or "[text] -- tooltip".
    QString itemTooltip(int index, int rowWidth) const;

protected:
    void changeEvent(QEvent* event) override;
    // Swallows a button release over a disabled item of the open list: the list stays open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolveColors(const ComboBoxColors& given);
    void onActivated(int index);
    void checkSelectionEnd(int index);

    ComboBoxColors m_given;
    ComboBoxColors m_colors;
    int m_showClipped = 0;
    bool m_ownTooltip = false;
    int m_keptIndex = -1;
};

// Paints the items in their colours and shows their tooltips in the open list.
class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ComboBoxDelegate(ComboBox* box);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    ComboBox* m_box;
};

}  // namespace mfcx

Q_DECLARE_METATYPE(ComboBoxColors)
