/*
 * Exercises CListCtrl, a table view with a list-control API over a CListModel. The tests cover
 * inserting and deleting rows and columns while texts, item data and extra roles stay with their
 * cells, and hidden columns reading as width zero. They also cover column order, selection, hit
 * testing, icons and header-click signals. Further tests fill the list in one setRows call, read
 * texts from outside records through a callback, and create the control by class name from a
 * layout. Two tests run QAbstractItemModelTester in fatal mode, so any inconsistent model signal
 * during the edits stops the test. Columns must exist before rows can be inserted.
 */
#include "platform/qt/ListCtrl.h"

#include "platform/qt/ControlLoader.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QHeaderView>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

// Roles from FirstFreeRole upward are open to callers. The test uses one to follow per-cell and
// per-row values through column changes.
constexpr int kMarkRole = CListModel::FirstFreeRole;

// A list of three columns and the given rows "r<row>c<column>".
void fill(CListCtrl& list, int rows)
{
    // The three columns have different alignments so GetColumnFormat can be checked later, with
    // widths 60, 70 and 80.
    list.InsertColumn(0, "A", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "B", LVCFMT_RIGHT, 70);
    list.InsertColumn(2, "C", LVCFMT_CENTER, 80);
    for (int r = 0; r < rows; ++r) {
        // InsertItem creates the row with its first cell's text, and the other cells are set
        // afterwards.
        list.InsertItem(r, QString("r%1c0").arg(r));
        list.SetItemText(r, 1, QString("r%1c1").arg(r));
        list.SetItemText(r, 2, QString("r%1c2").arg(r));
    }
}

// Reads one column from top to bottom through GetItemText, the same path callers use.
QStringList column(const CListCtrl& list, int c)
{
    QStringList out;
    for (int r = 0; r < list.GetItemCount(); ++r)
        out << list.GetItemText(r, c);
    return out;
}

}  // namespace

TEST(ListCtrl, RowsColumnsDataAndRolesStayWithTheirCells)
{
    CListCtrl list;
    QAbstractItemModelTester tester(list.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With no columns there is no cell to hold the text, so the insert is refused with -1.
    EXPECT_EQ(list.InsertItem(0, "no columns yet"), -1);
    fill(list, 3);
    EXPECT_EQ(list.InsertItem(99, "appended"), 3);  // past the end appends
    EXPECT_EQ(list.InsertItem(1, "between"), 1);
    // "between" went in at row 1 and pushed r1c0 down. It has only a first-cell text, so its third
    // cell reads empty.
    EXPECT_EQ(column(list, 0), QStringList({"r0c0", "between", "r1c0", "r2c0", "appended"}));
    EXPECT_EQ(list.GetItemText(1, 2), "");

    // The datum goes on row 2, which now holds the r1 texts, and the mark goes on that row's third
    // cell.
    list.SetItemData(2, 42);
    list.listModel()->setData(list.listModel()->index(2, 2), 7, kMarkRole);
    EXPECT_EQ(list.GetItemData(2), 42);
    EXPECT_EQ(list.GetItemData(0), 0);
    // Row 9 and column 3 do not exist. Both setters report failure instead of growing the list.
    EXPECT_FALSE(list.SetItemData(9, 1));
    EXPECT_FALSE(list.SetItemText(0, 3, "no such column"));

    // a column inserted before, then one deleted: texts and roles move with their cells
    EXPECT_EQ(list.InsertColumn(1, "new"), 1);
    // After a column is inserted at 1, the old column 2 becomes column 3, carrying r1c2 and mark
    // 7. The new, empty cell at column 2 has no mark.
    EXPECT_EQ(list.GetItemText(2, 3), "r1c2");
    EXPECT_EQ(list.listModel()->index(2, 3).data(kMarkRole).toInt(), 7);
    EXPECT_FALSE(list.listModel()->index(2, 2).data(kMarkRole).isValid());
    // Deleting column 0 shifts every cell left by one, so that same cell is now column 2 and still
    // holds its text and mark.
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.GetItemText(2, 2), "r1c2");
    EXPECT_EQ(list.listModel()->index(2, 2).data(kMarkRole).toInt(), 7);
    EXPECT_EQ(list.GetItemData(2), 42);  // the row's datum stays on its (new) first cell

    // Deleting row 1 moves the old row 2 up together with its datum 42. Only four rows remain, so
    // row 4 is out of range.
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(list.GetItemData(1), 42);
    EXPECT_FALSE(list.DeleteItem(4));
    // After clearing, a new row 0 starts with no roles and datum 0; nothing carries over from the
    // earlier rows.
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.InsertItem(0, "again"), 0);
    EXPECT_FALSE(list.listModel()->index(0, 2).data(kMarkRole).isValid());
    EXPECT_EQ(list.GetItemData(0), 0);

    // the row's own values stay whatever happens to its columns, until the last column goes
    list.listModel()->setRowValue(0, kMarkRole, 5);
    // A setRowValue value belongs to the row rather than to a cell, so losing a column leaves it
    // in place.
    EXPECT_TRUE(list.DeleteColumn(0));
    EXPECT_EQ(list.listModel()->rowValue(0, kMarkRole).toInt(), 5);
    // Removing the last column also removes every row, in line with the rule that rows need a
    // column.
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(0);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ListCtrl, HiddenColumnReadsAsWidthZero)
{
    CListCtrl list;
    fill(list, 1);
    EXPECT_EQ(list.GetColumnWidth(1), 70);
    // Width 0 hides the section instead of sizing it to zero, and a later positive width shows it
    // again.
    EXPECT_TRUE(list.SetColumnWidth(1, 0));
    EXPECT_EQ(list.GetColumnWidth(1), 0);
    EXPECT_TRUE(list.horizontalHeader()->isSectionHidden(1));
    EXPECT_TRUE(list.SetColumnWidth(1, 33));
    EXPECT_EQ(list.GetColumnWidth(1), 33);
    // A column that does not exist also reads as width 0.
    EXPECT_EQ(list.GetColumnWidth(5), 0);
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
    EXPECT_EQ(list.GetColumnHeading(2), "C");
    // An order that is a permutation of the columns is taken and reads back as set. One that
    // repeats an index is refused.
    EXPECT_TRUE(list.SetColumnOrderArray({2, 0, 1}));
    EXPECT_EQ(list.GetColumnOrderArray(), std::vector<int>({2, 0, 1}));
    EXPECT_FALSE(list.SetColumnOrderArray({0, 0, 1}));
}

TEST(ListCtrl, SelectionIconsAndHeaderClicks)
{
    CListCtrl list;
    fill(list, 5);
    list.resize(300, 200);
    list.show();
    // Clicks and visualRect need the window mapped and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // selectOnly takes rows in any order, and selectedRows gives them back ascending.
    list.selectOnly({3, 1});
    EXPECT_EQ(list.selectedRows(), std::vector<int>({1, 3}));
    EXPECT_TRUE(list.isRowSelected(3));
    list.SetRowSelected(3, false);
    EXPECT_EQ(list.selectedRows(), std::vector<int>({1}));
    list.selectOnly({});
    EXPECT_TRUE(list.selectedRows().empty());

    // a click on a cell selects its whole row
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.listModel()->index(2, 2)).center());
    // A click in column 2 selects row 2 as a whole.
    EXPECT_EQ(list.selectedRows(), std::vector<int>({2}));
    // hitRow maps a viewport point to a row. A point near the bottom of the view lies below the
    // five rows, so the result is -1.
    EXPECT_EQ(list.hitRow(list.visualRect(list.listModel()->index(4, 0)).center()), 4);
    EXPECT_EQ(list.hitRow(QPoint(5, list.viewport()->height() - 2)), -1);

    QPixmap red(8, 8);
    red.fill(Qt::red);
    // Images are indexed into this list. A cell with no image reads -1 and has no decoration role.
    list.SetImageList({QIcon(red)});
    list.SetItemImage(1, 0, 0);
    EXPECT_EQ(list.GetItemImage(1, 0), 0);
    EXPECT_EQ(list.GetItemImage(0, 0), -1);
    EXPECT_FALSE(list.listModel()->index(0, 0).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(list.listModel()->index(1, 0).data(Qt::DecorationRole).isValid());

    // The spy records each columnClicked emission. The click lands 5 pixels inside section 1, so
    // the signal carries 1.
    QSignalSpy clicks(&list, &CListCtrl::columnClicked);
    QHeaderView* header = list.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
}

TEST(ListCtrl, AMillionRowsFillAtOnce)
{
    CListCtrl list;
    list.InsertColumn(0, "n", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "text", LVCFMT_LEFT, 80);
    // A million rows are built outside the list and handed over in one setRows call.
    std::vector<CListModel::Row> rows(1000000);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].texts = {QString::number(i), QStringLiteral("x")};
    list.listModel()->setRows(std::move(rows));
    list.resize(300, 200);
    list.show();
    list.scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_EQ(list.GetItemCount(), 1000000);
    EXPECT_EQ(list.GetItemText(999999, 0), "999999");
    // After scrolling to the end, a point just above the viewport's bottom hits the last row,
    // 999999.
    EXPECT_EQ(list.hitRow(QPoint(5, list.viewport()->height() - 3)), 999999);
}

// Rows that read their texts from the owner's records: a text set on a row is the row's own and
// stays with its cell when rows go and columns come and go; the other cells keep reading the source.
TEST(ListCtrl, RowsReadFromTheOwnersRecordsKeepTheirOwnTexts)
{
    CListCtrl list;
    QAbstractItemModelTester tester(list.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, QString::number(c), LVCFMT_LEFT, 60);
    const QStringList records{"a", "b", "c"};
    std::vector<CListModel::Row> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row's source indexes records in reverse, so row 0 reads record 2, "c". Each row's
        // data becomes its item datum.
        rows[i].source = static_cast<std::int64_t>(2 - i);  // shown in reverse
        rows[i].data = static_cast<qintptr>(100 + i);
    }
    // The callback builds a cell's text from its row's source and the column, so record "c" in
    // column 1 gives "c1".
    list.listModel()->setRows(std::move(rows), [&](std::int64_t at, int column) {
        return records[static_cast<int>(at)] + QString::number(column);
    });
    EXPECT_EQ(column(list, 1), QStringList({"c1", "b1", "a1"}));
    EXPECT_EQ(list.GetItemData(2), 102);

    EXPECT_TRUE(list.SetItemText(1, 2, QString()));  // an emptied cell stays empty
    EXPECT_TRUE(list.SetItemText(2, 0, "own"));
    // Deleting row 0 leaves the rows read from "b" and "a", and their own texts, the emptied cell
    // and "own", go with them.
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(column(list, 2), QStringList({"", "a2"}));
    EXPECT_EQ(column(list, 0), QStringList({"b0", "own"}));

    // Inserting at 0 shifts the own texts one column right: "own" to column 1 and the emptied cell
    // to column 3.
    list.InsertColumn(0, "first");
    EXPECT_EQ(list.GetItemText(1, 1), "own") << "the own text moves with its cell";
    EXPECT_EQ(list.GetItemText(0, 3), "");
    // Deleting the inserted column brings both own texts back to their earlier cells.
    list.DeleteColumn(0);
    EXPECT_EQ(column(list, 0), QStringList({"b0", "own"}));
    EXPECT_EQ(column(list, 2), QStringList({"", "a2"}));
}

TEST(ListCtrl, LayoutsCreateItByName)
{
    // Registers CListCtrl under its class name so that a layout naming it can create one.
    CListCtrl::registerClass();
    const char layout[] = R"(<ui version="4.0"><class>d1</class><widget class="QDialog" name="d1">
      <widget class="CListCtrl" name="c1028"/></widget>
      <customwidgets><customwidget><class>CListCtrl</class><extends>QTableView</extends></customwidget></customwidgets></ui>)";
    QDialog dialog;
    ASSERT_TRUE(loadLayoutInto(dialog, layout));
    // c1028 is found by 1028 and is a CListCtrl rather than a plain QTableView.
    EXPECT_TRUE(qobject_cast<CListCtrl*>(findControl(dialog, 1028)));
}
