/*
 * Tests that the marking list controls mark rows by click as a case table expects, and that the
 * rows painted in the highlight colour are exactly the selected rows. Each test wraps a newly made
 * list in a Window, marks rows with selectOnly, drives clicks or raw mouse events, then compares
 * selectedRows with paintedRows, which reads colours from a grab of the viewport. Further tests
 * cover highlight after the focus leaves, double clicks, the lists that keep the view's own click
 * rule, selectRow bounds, row fonts from row states, and building the controls by class name from
 * a layout.
 */
#include "shell/BiletCtrl.h"
#include "shell/ComboBox.h"
#include "shell/ListCtrlStyled.h"
#include "shell/SelListCtrl.h"
#include "shell/SharedControls.h"

#include "platform/qt/ControlLoader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Two distinct highlight colours, set into the list's palette, let a single pixel tell whether a
// row was filled with the active or the inactive highlight.
const QColor kActiveHighlight(20, 40, 200);
const QColor kInactiveHighlight(30, 180, 30);

// A window holding the list (five rows of text) and an edit that can take the focus from it.
struct Window {
    // addWidget reparents the list and the edit into window, so window deletes both when the
    // Window goes out of scope.
    explicit Window(CListCtrl* list) : list(list)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(edit);
        list->InsertColumn(0, "name", LVCFMT_LEFT, 120);
        list->InsertColumn(1, "code", LVCFMT_LEFT, 80);
        for (int r = 0; r < 5; ++r) {
            list->InsertItem(r, QString("row %1").arg(r));
            list->SetItemText(r, 1, QString::number(r));
        }
        // Both palette groups are set because paintedRows treats the inactive colour as a failure,
        // which catches a list that paints its selection faded.
        QPalette palette = list->palette();
        palette.setColor(QPalette::Active, QPalette::Highlight, kActiveHighlight);
        palette.setColor(QPalette::Inactive, QPalette::Highlight, kInactiveHighlight);
        list->setPalette(palette);
        window.resize(260, 300);
        window.show();
        // Grabbed pixels and click positions from visualRect are only meaningful once the window
        // is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QPoint cellCentre(int row) const { return list->visualRect(list->listModel()->index(row, 0)).center(); }
    // Ten pixels in and four above the viewport's bottom edge; in a 300-high window with five rows
    // the tests take this to lie below the last row.
    QPoint belowTheRows() const { return QPoint(10, list->viewport()->height() - 4); }

    void click(const QPoint& at, bool ctrl)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
    }

    // The rows painted in a highlight colour, from a picture of the list: the colour at the
    // blank right end of each row's last cell.
    std::vector<int> paintedRows() const
    {
        const QImage picture = list->viewport()->grab().toImage();
        std::vector<int> rows;
        for (int r = 0; r < list->GetItemCount(); ++r) {
            const QRect cell = list->visualRect(list->listModel()->index(r, 1));
            // Three pixels left of the code cell's right edge at mid-height, where the one-digit
            // text leaves only the row's fill.
            const QColor colour = picture.pixelColor(cell.right() - 3, cell.center().y());
            EXPECT_NE(colour, kInactiveHighlight) << "row " << r << " painted faded";
            if (colour == kActiveHighlight)
                rows.push_back(r);
        }
        return rows;
    }

    QWidget window;
    CListCtrl* list;
    QLineEdit* edit = new QLineEdit;
};

// One click scenario, always run from rows 1 and 3 marked: the row clicked, whether Ctrl is held,
// and the rows expected selected and painted afterwards.
struct ClickCase {
    const char* name;
    int row;  // -1: below the rows
    bool ctrl;
    std::vector<int> after;
};

// From {1, 3}, a plain click on marked row 3 unmarks it and leaves {1}, while a plain click on
// unmarked row 2 leaves only {2}. Ctrl on 2 adds it, giving {1, 2, 3}. A plain click below the
// rows clears all marks, and a Ctrl click there keeps {1, 3}.
const ClickCase kClicks[] = {
    {"plain click on a marked row", 3, false, {1}},
    {"plain click on an unmarked row", 2, false, {2}},
    {"ctrl click on an unmarked row", 2, true, {1, 2, 3}},
    {"ctrl click on a marked row", 3, true, {1}},
    {"plain click below the rows", -1, false, {}},
    {"ctrl click below the rows", -1, true, {1, 3}},
};

using ListMaker = std::function<CListCtrl*()>;

// Every case gets a fresh list, so no marks carry over from the previous case.
void checkClicks(const ListMaker& make)
{
    for (const ClickCase& c : kClicks) {
        Window w(make());
        w.list->selectOnly({1, 3});
        // The painting is checked before the click too, so a later mismatch comes from the click
        // and not from selectOnly.
        EXPECT_EQ(w.paintedRows(), std::vector<int>({1, 3})) << c.name;
        w.click(c.row < 0 ? w.belowTheRows() : w.cellCentre(c.row), c.ctrl);
        EXPECT_EQ(w.list->selectedRows(), c.after) << c.name;
        EXPECT_EQ(w.paintedRows(), c.after) << c.name;
    }
}

}  // namespace

TEST(MarkingLists, ClicksMarkRowsAndPaintedRowsAreTheSelectedRows)
{
    SCOPED_TRACE("CSelListCtrl");
    checkClicks([] { return new CSelListCtrl; });
}

TEST(MarkingLists, SeveralMarkTicketListMarksByClickToo)
{
    // The true argument makes the several-mark ticket list, which must follow the same click
    // table.
    checkClicks([] { return new CBiletCtrl(true); });
}

TEST(MarkingLists, HighlightStaysWhenTheFocusLeaves)
{
    // Each list is owned by its Window's widget and is deleted at the end of its iteration.
    for (CListCtrl* list : std::initializer_list<CListCtrl*>{new CSelListCtrl, new CBiletCtrl(true), new CUserCtrl}) {
        Window w(list);
        // The window is activated and the list focused so it paints with the active group; after
        // the focus moves to the edit, paintedRows must still find the active colour.
        w.window.activateWindow();
        w.list->setFocus();
        w.click(w.cellCentre(2), false);
        w.edit->setFocus();
        // Lets the focus change and the repaint it causes happen before the grab.
        QApplication::processEvents();
        EXPECT_FALSE(w.list->hasFocus());
        EXPECT_EQ(w.paintedRows(), std::vector<int>({2})) << list->metaObject()->className();
    }
}

TEST(MarkingLists, DoubleClickMarksOnceAndIsReported)
{
    // with and without the second press that the window system sends before the double click
    for (bool secondPress : {true, false}) {
        Window w(new CSelListCtrl);
        int doubleClicks = 0;
        // Counts only double clicks reported on row 2.
        QObject::connect(w.list, &QAbstractItemView::doubleClicked, [&](const QModelIndex& i) { doubleClicks += i.row() == 2; });
        const QPoint at = w.cellCentre(2);
        // sendEvent delivers each event synchronously to the viewport, so the test chooses the
        // exact press, release and double-click sequence.
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, w.list->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(w.list->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        if (secondPress)
            send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        // Exactly one report, and row 2 still marked, so the extra press must not toggle row 2 off
        // again.
        EXPECT_EQ(doubleClicks, 1) << secondPress;
        EXPECT_EQ(w.list->selectedRows(), std::vector<int>({2})) << secondPress;
    }
}

TEST(MarkingLists, OneMarkTicketListAndUserListLeaveClicksToTheView)
{
    // The one-mark ticket list and the user list are expected to keep the view's own selection
    // rule instead of the marking table.
    for (CListCtrl* list : std::initializer_list<CListCtrl*>{new CBiletCtrl(false), new CUserCtrl}) {
        Window w(list);
        w.list->selectOnly({1, 3});
        // the view's own rule: a plain click on a selected row keeps just that row
        w.click(w.cellCentre(3), false);
        EXPECT_EQ(w.list->selectedRows(), std::vector<int>({3})) << list->metaObject()->className();
        EXPECT_EQ(w.paintedRows(), std::vector<int>({3}));
        // A right click on row 4 also moves the selection to that row alone.
        QTest::mouseClick(w.list->viewport(), Qt::RightButton, {}, w.cellCentre(4));
        EXPECT_EQ(w.list->selectedRows(), std::vector<int>({4}));
        EXPECT_EQ(w.paintedRows(), std::vector<int>({4}));
    }
}

TEST(MarkingLists, SelectRowMakesTheOnlySelection)
{
    Window w(new CBiletCtrl(true));
    auto* list = static_cast<CBiletCtrl*>(w.list);
    list->selectOnly({0, 1, 4});
    // selectRow replaces the three marks with a single one.
    list->selectRow(2);
    EXPECT_EQ(list->selectedRows(), std::vector<int>({2}));
    EXPECT_EQ(w.paintedRows(), std::vector<int>({2}));
    // A row of -1 clears the selection.
    list->selectRow(-1);
    EXPECT_TRUE(list->selectedRows().empty());
    EXPECT_TRUE(w.paintedRows().empty());
    // 5 equals the row count, one past the last row, and leaves nothing selected.
    list->selectRow(5);
    EXPECT_TRUE(list->selectedRows().empty());
}

TEST(MarkingLists, RowStatesGiveFontsAndARefilledListIsPlain)
{
    // No window is needed here; fonts and states are read straight from the list.
    CBiletCtrl list(true);
    list.InsertColumn(0, "name");
    for (int r = 0; r < 4; ++r)
        list.InsertItem(r, QString("row %1").arg(r));
    // The two flags are italic then bold, matching the fonts table below.
    list.setRowState(1, true, false);
    list.setRowState(2, false, true);
    list.setRowState(3, true, true);
    // Row 4 equals the row count, so this call is expected to change nothing and add no row.
    list.setRowState(4, true, true);  // the row count: nothing
    EXPECT_EQ(list.GetItemCount(), 4);
    // A row with no state set gets no font of its own.
    EXPECT_EQ(list.rowFont(0), nullptr);
    const struct {
        int row;
        bool italic, bold;
    } fonts[] = {{1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto& f : fonts) {
        const QFont* font = list.rowFont(f.row);
        ASSERT_NE(font, nullptr) << f.row;
        EXPECT_EQ(font->family(), "Arial");
        EXPECT_EQ(font->pixelSize(), 14);
        EXPECT_EQ(font->italic(), f.italic) << f.row;
        EXPECT_EQ(font->bold(), f.bold) << f.row;
    }
    // a row inserted before keeps the states with their rows
    list.InsertItem(0, "new");
    // The italic and bold row, moved from 3 to 4, still reads state 3, and the new row 0 reads 0.
    EXPECT_EQ(list.rowState(0), 0);
    EXPECT_EQ(list.rowState(4), 3);

    // After clearing and refilling, no state survives, so every row reads no font.
    list.DeleteAllItems();
    for (int r = 0; r < 5; ++r)
        list.InsertItem(r, QString("again %1").arg(r));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(list.rowFont(r), nullptr) << r;
}

// The property takes effect while the list is hidden; once shown, setting it to false leaves
// severalMarks true.
TEST(MarkingLists, SeveralMarksIsALayoutPropertyFixedOnceShown)
{
    CBiletCtrl list(false);
    list.setProperty("severalMarks", true);
    EXPECT_TRUE(list.severalMarks());
    list.show();
    list.setProperty("severalMarks", false);
    EXPECT_TRUE(list.severalMarks());
}

TEST(SharedControls, LayoutsCreateThemByName)
{
    // Registration lets the layout loader build the custom classes from their names.
    registerSharedControls();
    const char layout[] = R"(<ui version="4.0"><class>d1</class><widget class="QDialog" name="d1">
      <widget class="CSelListCtrl" name="c1001"/>
      <widget class="CBiletCtrl" name="c1002"><property name="severalMarks"><bool>true</bool></property></widget>
      <widget class="CBiletCtrl" name="c1003"/>
      <widget class="CUserCtrl" name="c1004"/>
      <widget class="CListCtrlStyled" name="c1005"/>
      <widget class="mfcx::ComboBox" name="c1006"/></widget>
      <customwidgets>
       <customwidget><class>CSelListCtrl</class><extends>QTableView</extends></customwidget>
       <customwidget><class>CBiletCtrl</class><extends>QTableView</extends></customwidget>
       <customwidget><class>CUserCtrl</class><extends>QTableView</extends></customwidget>
       <customwidget><class>CListCtrlStyled</class><extends>QTableView</extends></customwidget>
       <customwidget><class>mfcx::ComboBox</class><extends>QComboBox</extends></customwidget>
      </customwidgets></ui>)";
    QDialog dialog;
    // findControl takes the number in a control's name, so c1001 is found as 1001.
    ASSERT_TRUE(loadLayoutInto(dialog, layout));
    EXPECT_TRUE(qobject_cast<CSelListCtrl*>(findControl(dialog, 1001)));
    auto* several = qobject_cast<CBiletCtrl*>(findControl(dialog, 1002));
    auto* one = qobject_cast<CBiletCtrl*>(findControl(dialog, 1003));
    ASSERT_TRUE(several && one);
    // Only c1002 sets the severalMarks property; c1003, without it, reads false.
    EXPECT_TRUE(several->severalMarks());
    EXPECT_FALSE(one->severalMarks());
    EXPECT_TRUE(qobject_cast<CUserCtrl*>(findControl(dialog, 1004)));
    EXPECT_TRUE(qobject_cast<CListCtrlStyled*>(findControl(dialog, 1005)));
    EXPECT_TRUE(qobject_cast<mfcx::ComboBox*>(findControl(dialog, 1006)));
}
