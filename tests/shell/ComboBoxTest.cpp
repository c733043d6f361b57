/*
 * Tests for mfcx::ComboBox. They check how it picks an item's text and background colour from the
 * item's own colours, the box's colours and the palette, and how it builds item tooltip texts.
 * They also check that disabled items cannot be chosen by click, key or an ended selection, that
 * hovering in the popup shows tooltips, and how rows are painted. Shared helpers build a shown
 * four-item box and pump the event loop, so queued work has run before each check.
 */
#include "shell/ComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// Six distinct values in the order the cases below bear out: disabled text and back (1, 2), normal
// text and back (3, 4), selected text and back (5, 6).
const ComboBoxColors kItemColors(0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006);

// Converts the active palette colour to a COLORREF, so it compares directly with what getTextColor
// and getBackColor return.
COLORREF paletteRef(const QWidget& w, QPalette::ColorRole role)
{
    return refFromColor(w.palette().color(QPalette::Active, role));
}

// A shown box with the specialities filter's items: "All", three specialities, the second disabled.
struct Box {
    // A second argument of 0 makes "Assistant" (row 2) the disabled row. "Conductor" has an empty
    // tooltip and "All" has none. Waiting for exposure gives the popup view real geometry for
    // clicks.
    Box()
    {
        box.addItem("All");
        box.addItem("Driver", 1, "Train driver");
        box.addItem("Assistant", 0, "Driver's assistant");
        box.addItem("Conductor", 1, "");
        box.resize(200, 24);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    // The row's rectangle in the popup view's viewport coordinates. It is meaningful only once
    // showPopup has laid the view out.
    QRect rowRect(int row) const { return box.view()->visualRect(box.model()->index(row, 0)); }

    mfcx::ComboBox box;
};

// Several passes are needed because events handled in one pass may post others, such as the queued
// return to an enabled item after activated.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

}  // namespace

TEST(ComboBox, ColoursByStateGivenOrDefault)
{
    mfcx::ComboBox box;
    const COLORREF text = paletteRef(box, QPalette::Text), back = paletteRef(box, QPalette::Base);
    const COLORREF hiText = paletteRef(box, QPalette::HighlightedText), hiBack = paletteRef(box, QPalette::Highlight);
    // Disabled and selected together take the disabled colours. With defaults, a disabled item
    // looks normal. Partly given colours fill only their own state: for example, normal(7, 8) on a
    // disabled item still yields the palette's text and back.
    const struct {
        const char* name;
        bool disabled, selected;
        ComboBoxColors item;
        COLORREF text, back;
    } cases[] = {
        {"normal, given", false, false, kItemColors, 3, 4},
        {"selected, given", false, true, kItemColors, 5, 6},
        {"disabled, given", true, false, kItemColors, 1, 2},
        {"disabled and selected, given", true, true, kItemColors, 1, 2},
        {"normal, default", false, false, ComboBoxColors(), text, back},
        {"selected, default", false, true, ComboBoxColors(), hiText, hiBack},
        {"disabled, default: looks normal", true, false, ComboBoxColors(), text, back},
        {"normal given only", true, false, ComboBoxColors::normal(7, 8), text, back},
        {"texts given only", false, true, ComboBoxColors::texts(9, 10, 11), 11, hiBack},
        {"backgrounds given only", true, false, ComboBoxColors::backgrounds(12, 13, 14), text, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.getTextColor(c.disabled, c.selected, c.item), c.text) << c.name;
        EXPECT_EQ(box.getBackColor(c.disabled, c.selected, c.item), c.back) << c.name;
    }
    // a box built with colours of its own gives them where the item has the default
    mfcx::ComboBox coloured(ComboBoxColors(21, 22, 23, 24, 25, 26));
    EXPECT_EQ(coloured.getTextColor(true, false, ComboBoxColors()), 21u);
    EXPECT_EQ(coloured.getBackColor(false, true, ComboBoxColors()), 26u);
    EXPECT_EQ(coloured.getBackColor(false, false, ComboBoxColors::normal(7, 8)), 8u);
    // Building a box with its own colours leaves the global default set unchanged.
    EXPECT_EQ(g_comboBoxColors, ComboBoxColors());
}

TEST(ComboBox, ItemTooltipTexts)
{
    mfcx::ComboBox box;
    box.addItem("Short", 1, "tip");
    box.addItem("A rather long speciality name", 1, "tip");
    box.addItem("A rather long speciality name", 1, "");
    box.addItem("Short", 1, "");
    // Only "A rather long speciality name" is wider than this, so only that text counts as cut off
    // when flag 1 is set.
    const int narrow = box.view()->fontMetrics().horizontalAdvance("Short") + 10;
    const struct {
        int flag, index;
        QString tooltip;
    } cases[] = {
        {0, 0, "tip"},
        {0, 1, "tip"},
        {0, 2, ""},
        {1, 0, "tip"},
        {1, 1, "[A rather long speciality name] -- tip"},
        {1, 2, "A rather long speciality name"},
        {1, 3, ""},
        {1, 9, ""},
    };
    for (const auto& c : cases) {
        box.setFlag(c.flag);
        // The cases show that flag 0 returns the tooltip as stored. Flag 1 prefixes a cut-off text
        // in brackets, gives the bare text when there is no tip, and gives an empty string for an
        // index past the end.
        EXPECT_EQ(box.itemTooltip(c.index, narrow), c.tooltip) << c.flag << " " << c.index;
    }
}

TEST(ComboBox, OwnTooltipOnlyOnceGiven)
{
    mfcx::ComboBox box;
    // An empty text sets nothing and returns 0; a real text returns 1.
    EXPECT_EQ(box.setTooltip(""), 0);
    EXPECT_EQ(box.setTooltip("Filter"), 1);
    EXPECT_EQ(box.toolTip(), "Filter");
    mfcx::ComboBox withTip("Speciality", ComboBoxColors());
    EXPECT_EQ(withTip.toolTip(), "Speciality");
}

TEST(ComboBox, DisabledItemIsNotChosenByClickOrKey)
{
    Box b;
    b.box.setCurrentIndex(1);
    b.box.showPopup();
    ASSERT_TRUE(b.box.view()->isVisible());
    QTest::mouseClick(b.box.view()->viewport(), Qt::LeftButton, {}, b.rowRect(2).center());
    settle();
    EXPECT_EQ(b.box.currentIndex(), 1);
    EXPECT_TRUE(b.box.view()->isVisible());  // the list stays open
    QTest::mouseClick(b.box.view()->viewport(), Qt::LeftButton, {}, b.rowRect(3).center());
    settle();
    EXPECT_EQ(b.box.currentIndex(), 3);

    b.box.setCurrentIndex(1);
    b.box.setFocus();
    // Down from row 1 skips the disabled row 2 and lands on row 3.
    QTest::keyClick(&b.box, Qt::Key_Down);  // steps over the disabled item
    settle();
    EXPECT_EQ(b.box.currentIndex(), 3);
    QTest::keyClick(&b.box, Qt::Key_A);  // "Assistant" is typed for, "All" comes
    settle();
    EXPECT_NE(b.box.currentIndex(), 2);
}

TEST(ComboBox, SelectionEndingOnADisabledItemBringsThePreviousBackOnce)
{
    Box b;
    b.box.setCurrentIndex(3);
    QSignalSpy changes(&b.box, &QComboBox::currentIndexChanged);
    // setCurrentIndex itself is not guarded, so the box holds the disabled row until the selection
    // ends.
    b.box.setCurrentIndex(2);
    emit b.box.activated(2);  // the selection ended there
    EXPECT_EQ(b.box.currentIndex(), 2);  // checked only after the selection has ended
    // Clearing here leaves only the changes made by the deferred restore to be counted.
    changes.clear();
    settle();
    EXPECT_EQ(b.box.currentIndex(), 3);
    ASSERT_EQ(changes.size(), 1);
    // Exactly one change, back to the previous row 3.
    EXPECT_EQ(changes[0][0].toInt(), 3);
}

TEST(ComboBox, OfTwoItemsOfOneTextTheEnabledSecondCanBeChosen)
{
    mfcx::ComboBox box;
    box.addItem("All");
    box.addItem("Driver", 0, "");
    box.addItem("Driver", 1, "");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, box.view()->visualRect(box.model()->index(2, 0)).center());
    settle();
    // The enabled row has the same text as a disabled one, so the check must go by index, not
    // text, or row 2 would be refused.
    EXPECT_EQ(box.currentIndex(), 2);
    emit box.activated(2);
    settle();
    EXPECT_EQ(box.currentIndex(), 2);
}

TEST(ComboBox, HoverShowsTheItemsTooltipNoneForEmptyOrDisabled)
{
    Box b;
    b.box.showPopup();
    QAbstractItemView* view = b.box.view();
    // the tooltip shown after hovering over the row; empty once none is (a hidden one fades out)
    auto hover = [&](int row) {
        const QPoint at = b.rowRect(row).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        // Counts a tooltip only if it is this row's own text, so a tip still showing from an
        // earlier hover does not pass.
        if (QToolTip::isVisible() && QToolTip::text() == b.box.itemData(row, mfcx::ComboBox::TooltipRole).toString())
            return QToolTip::text();
        // Otherwise waits up to two seconds for any old tip to fade. A tip that lingers is
        // returned, which makes the expectation fail.
        return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000) ? QString() : QToolTip::text();
    };
    EXPECT_EQ(hover(1), "Train driver");
    EXPECT_EQ(hover(2), "");  // disabled
    EXPECT_EQ(hover(1), "Train driver");
    EXPECT_EQ(hover(3), "");  // no tooltip
    EXPECT_EQ(hover(0), "");
    // Hides the tip so that no tooltip carries over into later tests.
    QToolTip::hideText();
}

TEST(ComboBox, ItemsPaintInTheirColoursAndADisabledOneIsNotGreyed)
{
    mfcx::ComboBox box;
    box.addItem("coloured", 1, "", ComboBoxColors::normal(0x0000FF, 0x00FF00));
    box.addItem("disabled", 0, "");
    box.addItem("plain", 1, "");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setCurrentIndex(2);
    box.showPopup();
    settle();
    QAbstractItemView* view = box.view();
    const QImage picture = view->viewport()->grab().toImage();
    auto backAt = [&](int row) {
        const QRect r = view->visualRect(box.model()->index(row, 0));
        // Samples near the right edge at mid-height, away from the item's text, so the pixel is
        // the background.
        return picture.pixelColor(r.right() - 2, r.center().y());
    };
    EXPECT_EQ(backAt(0), QColor(0, 255, 0));
    // The disabled row keeps the normal Base colour rather than a greyed one.
    EXPECT_EQ(backAt(1), box.palette().color(QPalette::Active, QPalette::Base));
    // Row 2 is current, so it is painted in the Highlight colour.
    EXPECT_EQ(backAt(2), box.palette().color(QPalette::Active, QPalette::Highlight));
}
