/*
 * Checks the styled list control in two layers. The free function resolveCellLook merges up to
 * four StyleRecord levels (cell, row, column, then a selected-style record) with the list's own
 * colours into a CellLook: a text colour, a back colour and a font that is present only when some
 * level styles it. CListCtrlStyled is checked as a whole widget: its item data, search and sort,
 * and how styles follow their cells when columns and rows move. The painted pixels of selected and
 * unselected cells are checked last.
 */
#include "shell/ListCtrlStyled.h"

#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>

namespace {

// The test colours differ from every list colour, so an expected value shows which level supplied
// it.
const QColor kRed(200, 0, 0), kGreen(0, 150, 0), kBlue(0, 0, 200), kGrey(90, 90, 90);
// The four list colours are normal text, normal back, selected text and selected back, as the
// "nothing set" cases below expect them.
const ListColors kList{Qt::black, Qt::white, Qt::yellow, Qt::darkBlue};

// An invalid QColor stands for no colour. A colour given here counts only when its LIS bit is set
// in style, as the colourOnly case shows.
StyleRecord rec(int style, QColor text = QColor(), QColor back = QColor())
{
    StyleRecord r;
    r.style = style;
    r.text = text;
    r.back = back;
    return r;
}

// When any is false no font may be returned, and the three flags are not checked.
struct FontWant {
    bool any;
    bool bold = false, italic = false, underline = false;
};

}  // namespace

TEST(StyledListLook, Resolution)
{
    QFont base("Arial");
    base.setPointSize(10);
    base.setWeight(QFont::Normal);
    // A record with no bits, used to fill a level that must contribute nothing.
    const StyleRecord none;
    const StyleRecord bold = rec(LIS_BOLD), italic = rec(LIS_ITALIC), underline = rec(LIS_UNDERLINE);
    const StyleRecord italicNoRow = rec(LIS_ITALIC | LIS_NO_ROWSTYLE);
    const StyleRecord redText = rec(LIS_TXTCOLOR, kRed), greenText = rec(LIS_TXTCOLOR, kGreen), blueText = rec(LIS_TXTCOLOR, kBlue);
    const StyleRecord greenRowNoColumn = rec(LIS_TXTCOLOR | LIS_NO_COLSTYLE, kGreen);
    const StyleRecord blueColumnNoRow = rec(LIS_TXTCOLOR | LIS_NO_ROWSTYLE, kBlue);
    const StyleRecord greyBack = rec(LIS_BGCOLOR, QColor(), kGrey);
    const StyleRecord colourOnly = rec(0, kRed, kGrey);  // colours without their bits do not count
    const StyleRecord selRed = rec(LIS_TXTCOLOR, kRed);

    // In each row, levels are in the order cell, row, column and selected style, and a nullptr
    // level is skipped. For example, {&none, &greenText, &blueText} yields green, because the
    // row's colour comes before the column's.
    const struct {
        const char* name;
        StyleLevels levels;
        bool selected;
        QColor text, back;
        FontWant font;
    } cases[] = {
        {"nothing set", {}, false, Qt::black, Qt::white, {false}},
        {"nothing set, selected", {}, true, Qt::yellow, Qt::darkBlue, {false}},
        {"italic cell in a bold row: mixed", {&italic, &bold}, false, Qt::black, Qt::white, {true, true, true, false}},
        {"and the cell shuts the row out", {&italicNoRow, &bold}, false, Qt::black, Qt::white, {true, false, true, false}},
        {"three levels mixed", {&italic, &bold, &underline}, false, Qt::black, Qt::white, {true, true, true, true}},
        {"column colour in an uncoloured cell", {&none, &none, &blueText}, false, kBlue, Qt::white, {false}},
        {"row colour before the column's", {&none, &greenText, &blueText}, false, kGreen, Qt::white, {false}},
        {"cell colour first", {&redText, &greenText, &blueText}, false, kRed, Qt::white, {false}},
        {"row shuts the column out", {&none, &greenRowNoColumn, &greyBack}, false, kGreen, Qt::white, {false}},
        {"column shuts the row out", {&none, &greenText, &blueColumnNoRow}, false, kBlue, Qt::white, {false}},
        {"colours need their bits", {&colourOnly}, false, Qt::black, Qt::white, {false}},
        {"background by level", {nullptr, nullptr, &greyBack}, false, Qt::black, kGrey, {false}},
        {"selected without selected styles: selected colours, normal fonts",
         {&none, &bold, &blueText}, true, kBlue, Qt::darkBlue, {true, true, false, false}},
        {"selected with a selected style: its colour, fonts of the normal records",
         {&italic, &none, nullptr, &selRed}, true, kRed, Qt::darkBlue, {true, false, true, false}},
        {"a selected style is not used unselected", {&italic, &none, nullptr, &selRed}, false, Qt::black, Qt::white,
         {true, false, true, false}},
    };
    // The font's presence is asserted before its flags are read, so a missing font ends the loop
    // instead of being dereferenced. Family and size must always come from base: the levels change
    // only bold, italic and underline.
    for (const auto& c : cases) {
        const CellLook look = resolveCellLook(c.levels, c.selected, base, kList);
        EXPECT_EQ(look.text, c.text) << c.name;
        EXPECT_EQ(look.back, c.back) << c.name;
        ASSERT_EQ(look.font.has_value(), c.font.any) << c.name;
        if (look.font) {
            EXPECT_EQ(look.font->bold(), c.font.bold) << c.name;
            EXPECT_EQ(look.font->italic(), c.font.italic) << c.name;
            EXPECT_EQ(look.font->underline(), c.font.underline) << c.name;
            EXPECT_EQ(look.font->family(), "Arial") << c.name;
            EXPECT_EQ(look.font->pointSize(), 10) << c.name;
        }
    }

    // a font given to a level is used as it is; mixed with another level, its face comes through
    StyleRecord given;
    // A level with its own font returns it whole. Mixed with the bold record, its family and size
    // of 14 stay, and bold is added.
    given.font = QFont("Liberation Serif", 14);
    const CellLook alone = resolveCellLook({&given}, false, base, kList);
    ASSERT_TRUE(alone.font);
    EXPECT_EQ(*alone.font, QFont("Liberation Serif", 14));
    const CellLook mixed = resolveCellLook({&given, &bold}, false, base, kList);
    ASSERT_TRUE(mixed.font);
    EXPECT_EQ(mixed.font->family(), "Liberation Serif");
    EXPECT_EQ(mixed.font->pointSize(), 14);
    EXPECT_TRUE(mixed.font->bold());
}

// Checks that item data is stored only where the caller gave it, and how find and sort use it.
TEST(StyledList, ItemDataIsTheCallersOnly)
{
    CListCtrlStyled list;
    list.InsertColumn(0, "name");
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    for (int r = 0; r < 4; ++r) {
        item.iItem = r;
        item.text = QString("row %1").arg(r);
        // Rows 0 to 3 get 100, 101, 7 and 103. Row 1 is later set to 7, so rows 1 and 2 share that
        // value for the find checks.
        item.lParam = r == 2 ? 7 : 100 + r;
        list.InsertItem(item);
    }
    // Row 4 is inserted without LVIF_PARAM. SetItemData on it fails and GetItemData reads 0.
    list.InsertItem(4, "without data");
    EXPECT_FALSE(list.SetItemData(4, 5));
    EXPECT_EQ(list.GetItemData(4), 0);
    LVITEM read;
    read.mask = LVIF_PARAM | LVIF_TEXT;
    read.iItem = 4;
    ASSERT_TRUE(list.GetItem(read));
    // GetItem clears LVIF_PARAM from the mask for a row that holds no data, and keeps LVIF_TEXT.
    EXPECT_EQ(read.mask, static_cast<unsigned>(LVIF_TEXT));
    EXPECT_EQ(read.text, "without data");

    EXPECT_TRUE(list.SetItemData(1, 7));
    EXPECT_EQ(list.GetItemData(1), 7);
    LVFINDINFO byData;
    byData.flags = LVFI_PARAM;
    byData.lParam = 7;
    EXPECT_EQ(list.FindItem(byData), 1);
    EXPECT_EQ(list.FindItem(byData, 1), 2);  // never the start row itself
    EXPECT_EQ(list.FindItem(byData, 2), -1);
    byData.lParam = 0;
    EXPECT_EQ(list.FindItem(byData), -1);  // a row without data is no match for 0
    LVFINDINFO byText;
    byText.flags = LVFI_STRING;
    // LVFI_STRING matches without regard to case, so "ROW 3" finds "row 3".
    byText.text = "ROW 3";
    EXPECT_EQ(list.FindItem(byText), 3);
    byText.flags = LVFI_PARTIAL;
    byText.text = "with";
    EXPECT_EQ(list.FindItem(byText), 4);

    // sorted by the caller's data (descending here), ties and rows without data keep their order
    list.SortItems([](qintptr a, qintptr b, qintptr direction) { return direction * static_cast<int>(a - b); }, -1);
    // With direction -1 the data 100, 7, 7, 103 sort as 103, 100, 7, 7. Rows 1 and 2 tie and keep
    // their order, and row 4 has no data and stays last.
    QStringList order;
    for (int r = 0; r < list.GetItemCount(); ++r)
        order << list.GetItemText(r, 0);
    EXPECT_EQ(order, QStringList({"row 3", "row 0", "row 1", "row 2", "without data"}));
}

// Styles are keyed to logical cells, rows and columns, and they move when columns or rows are
// inserted or deleted.
TEST(StyledList, StylesStayWithTheirCellsAndColumns)
{
    CListCtrlStyled list;
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, QString("c%1").arg(c), LVCFMT_LEFT, 60);
    for (int r = 0; r < 3; ++r)
        list.InsertItem(r, QString("r%1").arg(r));
    list.setCellStyle(1, 2, LIS_BGCOLOR);
    list.setCellBackColor(1, 2, kGrey);
    list.setColumnStyle(2, LIS_TXTCOLOR);
    list.setColumnTextColor(2, kBlue);
    list.setRowStyle(2, LIS_BOLD);

    // Inserting at column 1 shifts old column 2 to index 3, so cell (1,2) becomes (1,3). The new
    // column 2 is the old c1 and has no colour.
    list.InsertColumn(1, "new", LVCFMT_LEFT, 60);
    EXPECT_EQ(list.cellLook(1, 3, false).back, kGrey);
    EXPECT_EQ(list.cellLook(0, 3, false).text, kBlue);
    EXPECT_NE(list.cellLook(0, 2, false).text, kBlue);

    // Deleting column 0 shifts everything back by one: the grey cell is (1,2) again and the blue
    // column is 2.
    list.DeleteColumn(0);
    EXPECT_EQ(list.cellLook(1, 2, false).back, kGrey);
    EXPECT_EQ(list.cellLook(0, 2, false).text, kBlue);

    // moved on screen, the column keeps its style
    list.SetColumnOrderArray({2, 0, 1});
    EXPECT_EQ(list.cellLook(0, 2, false).text, kBlue);
    EXPECT_NE(list.cellLook(0, 0, false).text, kBlue);

    // a row inserted above carries the styles down with their rows
    list.InsertItem(0, "top");
    EXPECT_EQ(list.cellLook(2, 2, false).back, kGrey);
    ASSERT_TRUE(list.cellLook(3, 0, false).font);
    EXPECT_TRUE(list.cellLook(3, 0, false).font->bold());
    EXPECT_FALSE(list.cellLook(0, 0, false).font);

    // With three columns, only indexes 0 to 2 are accepted. Any other index, negative or too
    // large, throws std::invalid_argument.
    EXPECT_THROW(list.setColumnStyle(3, LIS_BOLD), std::invalid_argument);
    EXPECT_THROW(list.setCellStyle(0, -1, LIS_BOLD), std::invalid_argument);
    EXPECT_THROW(list.setColumnSelFont(7, QFont()), std::invalid_argument);
}

// Column 1 has a grey back, row 2 has a green selected back, and the list's selected back is red.
// Rows 1 and 2 are then selected.
TEST(StyledList, PaintsTheResolvedColours)
{
    CListCtrlStyled list;
    list.InsertColumn(0, "name", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "value", LVCFMT_LEFT, 80);
    for (int r = 0; r < 3; ++r)
        list.InsertItem(r, QString("r%1").arg(r));
    list.setColumnStyle(1, LIS_BGCOLOR);
    list.setColumnBackColor(1, kGrey);
    list.setRowSelStyle(2, LIS_BGCOLOR);
    list.setRowSelBackColor(2, kGreen);
    list.setSelectedBackColor(kRed);
    list.resize(200, 150);
    list.show();
    // The window must be exposed before grab returns real painted pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.selectOnly({1, 2});
    const QImage picture = list.viewport()->grab().toImage();
    auto at = [&](int row, int column) {
        const QRect r = list.visualRect(list.listModel()->index(row, column));
        // The sample is taken 3 pixels inside the right edge, at mid-height, where the
        // left-aligned short text does not reach. It therefore reads the background.
        return picture.pixelColor(r.right() - 3, r.center().y());
    };
    EXPECT_EQ(at(0, 1), kGrey);
    EXPECT_EQ(at(1, 0), kRed);   // selected: the list's selected colour
    EXPECT_EQ(at(1, 1), kGrey);  // the column's background still counts
    // A row's selected-style background beats the list's selected colour.
    EXPECT_EQ(at(2, 0), kGreen);
}
