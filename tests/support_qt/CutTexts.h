#pragma once

// The captions of a shown window that its widgets cut: a label, button, check box, radio button or
// group box title whose text, measured in the widget's font, is wider (or, wrapped, taller) than
// the room the style gives it, and a list cell or heading narrower than its text. Each is named
// with its widget and text.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace cuttexts {

inline QString describe(const QWidget& w, const QString& text, int need, int room)
{
    return QStringLiteral("%1 %2 \"%3\" needs %4, has %5")
        .arg(QLatin1String(w.metaObject()->className()), w.objectName(), text)
        .arg(need)
        .arg(room);
}

// The caption's width as drawn: mnemonics' "&" take no room.
inline int captionWidth(const QFontMetrics& fm, const QString& text)
{
    return fm.size(Qt::TextShowMnemonic, text).width();
}

inline QStringList cutTexts(const QWidget& window)
{
    QStringList cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics fm(label->font());
        const int flags = Qt::TextShowMnemonic | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QSize need = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, label->text()).size();
        if (need.width() > room.width() || need.height() > room.height())
            cut << describe(*label, label->text(), label->wordWrap() ? need.height() : need.width(),
                            label->wordWrap() ? room.height() : room.width());
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.features = button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        const int need = captionWidth(button->fontMetrics(), button->text());
        if (need > room)
            cut << describe(*button, button->text(), need, room);
    }
    const auto checkable = [&](const QAbstractButton* button, QStyle::SubElement element) {
        if (!button->isVisibleTo(&window) || button->text().isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int room = button->style()->subElementRect(element, &option, button).width();
        // the focus frame's margin around the text
        const int need = captionWidth(button->fontMetrics(), button->text()) + 2;
        if (need > room)
            cut << describe(*button, button->text(), need, room);
    };
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        checkable(box, QStyle::SE_CheckBoxContents);
    for (const QRadioButton* radio : window.findChildren<QRadioButton*>())
        checkable(radio, QStyle::SE_RadioButtonContents);
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (!group->isVisibleTo(&window) || group->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (group->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const int need = captionWidth(group->fontMetrics(), group->title());
        if (label.right() >= group->width() || need > label.width())
            cut << describe(*group, group->title(), need, std::min(label.width(), group->width() - label.left()));
    }
    // a list's cells (of its first hundred lines) and headings in their columns
    for (const QTableView* list : window.findChildren<QTableView*>()) {
        const QAbstractItemModel* model = list->model();
        if (!list->isVisibleTo(&window) || !model)
            continue;
        const QFontMetrics fm(list->font());
        const QFontMetrics headFm(list->horizontalHeader()->font());
        // a cell's text is drawn inside the style's margin each side, and the grid line takes a
        // pixel of the cell
        const int cellMargins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) +
                                (list->showGrid() ? 1 : 0);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (list->isColumnHidden(c))
                continue;
            const int room = list->columnWidth(c);
            const QString heading = model->headerData(c, Qt::Horizontal).toString();
            if (list->horizontalHeader()->isVisible() && headFm.horizontalAdvance(heading) + 8 > room)
                cut << describe(*list, heading, headFm.horizontalAdvance(heading) + 8, room);
            for (int r = 0; r < std::min(model->rowCount(), 100); ++r) {
                const QString text = model->index(r, c).data().toString();
                const int need = fm.horizontalAdvance(text) + cellMargins;
                if (!text.isEmpty() && need > room)
                    cut << describe(*list, text, need, room);
            }
        }
    }
    return cut;
}

}  // namespace cuttexts
