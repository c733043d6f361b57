#pragma once

// A list whose every cell, row and column can have its own font style (bold, italic, underline,
// strike-out, or a font of its own), text colour and background, with a second set for while the
// row is selected. Cell and row styles live in the rows (they go where their rows and cells go);
// column styles belong to their column (index), so a column moved on screen keeps its style. The
// look of a cell is worked out by resolveCellLook, a pure function, and painted by a delegate.
// Caller item data is kept apart from the list's own: a row inserted without data has none.
// Layouts name the class "CListCtrlStyled".

#include "platform/qt/ListCtrl.h"

#include <QColor>
#include <QFont>
#include <QMetaType>

#include <functional>
#include <optional>

// Style bits.
enum : int {
    LIS_BOLD = 0x01,
    LIS_ITALIC = 0x02,
    LIS_UNDERLINE = 0x04,
    LIS_STRIKEOUT = 0x08,
    LIS_TXTCOLOR = 0x10,   // use the record's text colour
    LIS_BGCOLOR = 0x20,    // use the record's background
    LIS_NO_COLSTYLE = 0x40,  // take nothing from the column
    LIS_NO_ROWSTYLE = 0x80,  // take nothing from the row
};

struct StyleRecord {
    int style = 0;
    QColor text;
    QColor back;
    std::optional<QFont> font;  // a font of its own (a copy)

    bool hasFont() const { return (style & (LIS_BOLD | LIS_ITALIC | LIS_UNDERLINE | LIS_STRIKEOUT)) != 0 || font.has_value(); }
    // Its font: its own, or the base font with the style bits.
    QFont fontFrom(const QFont& base) const;
};
Q_DECLARE_METATYPE(StyleRecord)

// The records that bear on one cell; null where a level has none.
struct StyleLevels {
    const StyleRecord* cell = nullptr;
    const StyleRecord* row = nullptr;
    const StyleRecord* column = nullptr;
    const StyleRecord* cellSelected = nullptr;
    const StyleRecord* rowSelected = nullptr;
    const StyleRecord* columnSelected = nullptr;
};

struct ListColors {
    QColor text, back, selectedText, selectedBack;
};

struct CellLook {
    QColor text;
    QColor back;
    std::optional<QFont> font;  // none: the list's font
};

// The cell's colours and font. While selected each level's selected record stands in for it when it
// has one (for the font, only when that one has a font). A cell with LIS_NO_ROWSTYLE / LIS_NO_COLSTYLE
// shuts out the row / column; then a row with LIS_NO_COLSTYLE shuts out the column, then a column
// with LIS_NO_ROWSTYLE the row. Colours: the cell's, else the row's, else the column's, else the list's
// (selected ones for a selected row). Fonts: one level's font as it is; several mixed on the base
// font, the column's differences first, then the row's, then the cell's.
CellLook resolveCellLook(const StyleLevels& levels, bool selected, const QFont& base, const ListColors& colors);

// Item flags of the record form.
enum : unsigned { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4 };
enum : unsigned { LVFI_PARAM = 0x1, LVFI_STRING = 0x2, LVFI_PARTIAL = 0x8 };

struct LVITEM {
    unsigned mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    QString text;
    int iImage = -1;
    qintptr lParam = 0;
};

struct LVFINDINFO {
    unsigned flags = 0;
    QString text;
    qintptr lParam = 0;
};

class CListCtrlStyled : public CListCtrl {
    Q_OBJECT
public:
    static constexpr int CellStyleRole = CListModel::FirstFreeRole + 4;
    static constexpr int CellSelStyleRole = CListModel::FirstFreeRole + 5;
    // the row's own values (CListModel::rowValue)
    static constexpr int RowStyleRole = CListModel::FirstFreeRole + 6;
    static constexpr int RowSelStyleRole = CListModel::FirstFreeRole + 7;
    static constexpr int HasDataRole = CListModel::FirstFreeRole + 8;

    explicit CListCtrlStyled(QWidget* parent = nullptr);

    // ---- rows and columns, keeping the styles with them ----
    using CListCtrl::InsertItem;
    int InsertItem(const LVITEM& item);
    bool SetItem(const LVITEM& item);
    bool GetItem(LVITEM& item) const;
    // The caller's datum; 0 when the row has none.
    qintptr GetItemData(int row) const;
    // Stored only when the row already carries caller data.
    bool SetItemData(int row, qintptr data);
    // LVFI_PARAM: the first row after start (-1: from the first) with that datum; else by text
    // (exact, or a prefix with LVFI_PARTIAL, without regard to case). -1 when none.
    int FindItem(const LVFINDINFO& find, int start = -1) const;
    // Sorts the rows stably by compare (negative: a before b) over the rows' caller data.
    bool SortItems(const std::function<int(qintptr, qintptr, qintptr)>& compare, qintptr sortData);

    // ---- styles; a column outside the list throws std::invalid_argument ----
    void setCellStyle(int row, int column, int style, bool redraw = true);
    void setCellTextColor(int row, int column, const QColor& color, bool redraw = true);
    void setCellBackColor(int row, int column, const QColor& color, bool redraw = true);
    void setCellFont(int row, int column, const QFont& font, bool redraw = true);
    void setCellSelStyle(int row, int column, int style, bool redraw = true);
    void setCellSelTextColor(int row, int column, const QColor& color, bool redraw = true);
    void setCellSelBackColor(int row, int column, const QColor& color, bool redraw = true);
    void setCellSelFont(int row, int column, const QFont& font, bool redraw = true);
    void setRowStyle(int row, int style, bool redraw = true);
    void setRowTextColor(int row, const QColor& color, bool redraw = true);
    void setRowBackColor(int row, const QColor& color, bool redraw = true);
    void setRowFont(int row, const QFont& font, bool redraw = true);
    void setRowSelStyle(int row, int style, bool redraw = true);
    void setRowSelTextColor(int row, const QColor& color, bool redraw = true);
    void setRowSelBackColor(int row, const QColor& color, bool redraw = true);
    void setRowSelFont(int row, const QFont& font, bool redraw = true);
    void setColumnStyle(int column, int style, bool redraw = true);
    void setColumnTextColor(int column, const QColor& color, bool redraw = true);
    void setColumnBackColor(int column, const QColor& color, bool redraw = true);
    void setColumnFont(int column, const QFont& font, bool redraw = true);
    void setColumnSelStyle(int column, int style, bool redraw = true);
    void setColumnSelTextColor(int column, const QColor& color, bool redraw = true);
    void setColumnSelBackColor(int column, const QColor& color, bool redraw = true);
    void setColumnSelFont(int column, const QFont& font, bool redraw = true);
    // Colours of selected rows that no level sets.
    void setSelectedTextColor(const QColor& color);
    void setSelectedBackColor(const QColor& color);

    // The look of a cell as it is painted now.
    CellLook cellLook(int row, int column, bool selected) const;

    static void registerClass();

private:
    enum class Level { Cell, CellSel, Row, RowSel, Column, ColumnSel };
    void checkColumn(int column) const;
    void changeRecord(Level level, int row, int column, const std::function<void(StyleRecord&)>& change, bool redraw);
    std::optional<StyleRecord> record(Level level, int row, int column) const;

    std::vector<std::optional<StyleRecord>> m_columnStyles, m_columnSelStyles;
    QColor m_selectedText, m_selectedBack;
};
