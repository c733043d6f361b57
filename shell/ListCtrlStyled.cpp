/*
 * Gives a list control styles at three levels (cell, row and column), each in a normal and a
 * selected form, and paints every cell with the look they resolve to. A record holds style bits, a
 * text colour, a back colour and an optional font. Cell and row records are stored in the list's
 * model under style roles. Column records sit in two vectors that are kept in step with the
 * columns inserted and removed. For each painted cell the delegate calls cellLook, which gathers
 * the six records and passes them to resolveCellLook. The item-data calls use HasDataRole to track
 * which rows were ever given data, so a row without it reports none.
 */
#include "shell/ListCtrlStyled.h"

#include "platform/core/TextOrder.h"
#include "platform/qt/ControlLoader.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <stdexcept>

// An explicit font is returned as it is. Otherwise the base font gets weight, italic, underline
// and strike-out set from the style bits. Every one of the four is set either way, so a record
// without LIS_BOLD turns a bold base font normal.
QFont StyleRecord::fontFrom(const QFont& base) const
{
    if (font)
        return *font;
    QFont f = base;
    f.setWeight((style & LIS_BOLD) ? QFont::Bold : QFont::Normal);
    f.setItalic(style & LIS_ITALIC);
    f.setUnderline(style & LIS_UNDERLINE);
    f.setStrikeOut(style & LIS_STRIKEOUT);
    return f;
}

namespace {

// Which of the row and column levels still count for a cell. The cell level always counts.
struct Counting {
    bool row = true;
    bool column = true;
};

// A cell's own LIS_NO_ROWSTYLE or LIS_NO_COLSTYLE drops that level first. The row is checked
// before the column, each only while both still count. Example: the row has LIS_NO_COLSTYLE and
// the column has LIS_NO_ROWSTYLE. The first check drops the column, the second no longer runs, and
// the row stays.
Counting countLevels(const StyleRecord* cell, const StyleRecord* row, const StyleRecord* column)
{
    Counting c;
    if (cell && (cell->style & LIS_NO_ROWSTYLE))
        c.row = false;
    if (cell && (cell->style & LIS_NO_COLSTYLE))
        c.column = false;
    if (c.row && c.column && row && (row->style & LIS_NO_COLSTYLE))
        c.column = false;
    if (c.row && c.column && column && (column->style & LIS_NO_ROWSTYLE))
        c.row = false;
    return c;
}

// Each field of font that differs from base goes into mixed.
void takeDifferences(QFont& mixed, const QFont& font, const QFont& base)
{
    // Only fields that differ from the base are copied, so a field a level left alone cannot undo
    // an earlier level's change. Later calls overwrite earlier ones field by field. Sizes are
    // taken only when positive, because Qt reports -1 for the size unit a font was not set in.
    if (font.weight() != base.weight())
        mixed.setWeight(font.weight());
    if (font.italic() != base.italic())
        mixed.setItalic(font.italic());
    if (font.underline() != base.underline())
        mixed.setUnderline(font.underline());
    if (font.strikeOut() != base.strikeOut())
        mixed.setStrikeOut(font.strikeOut());
    if (font.family() != base.family())
        mixed.setFamily(font.family());
    if (font.pointSizeF() != base.pointSizeF() && font.pointSizeF() > 0)
        mixed.setPointSizeF(font.pointSizeF());
    if (font.pixelSize() != base.pixelSize() && font.pixelSize() > 0)
        mixed.setPixelSize(font.pixelSize());
}

}  // namespace

// A selected record replaces its normal one only when the cell is selected and that record exists.
// Colours and fonts each pick their records separately. The skip bits are then applied to the
// records picked, and only for the row and column levels.
CellLook resolveCellLook(const StyleLevels& levels, bool selected, const QFont& base, const ListColors& colors)
{
    auto pick = [selected](const StyleRecord* normal, const StyleRecord* sel) { return selected && sel ? sel : normal; };
    const StyleRecord* cell = pick(levels.cell, levels.cellSelected);
    const StyleRecord* row = pick(levels.row, levels.rowSelected);
    const StyleRecord* column = pick(levels.column, levels.columnSelected);
    const Counting counts = countLevels(cell, row, column);

    CellLook look;
    // The first level, from cell through row to column, whose style carries the bit gives the
    // colour. A colour stored in a record without its bit is ignored. Example: the cell is
    // selected with no selected cell record, the cell record sets LIS_TXTCOLOR to red, and the
    // selected row record sets blue. The text is red.
    auto colour = [&](int bit, QColor StyleRecord::*field, const QColor& fallback) {
        if (cell && (cell->style & bit))
            return cell->*field;
        if (counts.row && row && (row->style & bit))
            return row->*field;
        if (counts.column && column && (column->style & bit))
            return column->*field;
        return fallback;
    };
    look.text = colour(LIS_TXTCOLOR, &StyleRecord::text, selected ? colors.selectedText : colors.text);
    look.back = colour(LIS_BGCOLOR, &StyleRecord::back, selected ? colors.selectedBack : colors.back);

    // fonts: a selected level without a font of its own falls back to its normal record
    auto fontLevel = [selected](const StyleRecord* normal, const StyleRecord* sel) {
        // Unlike colours, a selected record without a font gives way to the normal record here.
        // The skip bits are therefore re-read from these records, which may differ from those used
        // for colours.
        return selected && sel && sel->hasFont() ? sel : normal;
    };
    const StyleRecord* fCell = fontLevel(levels.cell, levels.cellSelected);
    const StyleRecord* fRow = fontLevel(levels.row, levels.rowSelected);
    const StyleRecord* fColumn = fontLevel(levels.column, levels.columnSelected);
    const Counting fontCounts = countLevels(fCell, fRow, fColumn);
    // The list runs from least to most specific, so the cell's differing fields win over the
    // row's, and the row's over the column's. The cell font is taken even when the counts drop
    // both other levels.
    std::vector<QFont> fonts;  // column, row, cell
    if (fontCounts.column && fColumn && fColumn->hasFont())
        fonts.push_back(fColumn->fontFrom(base));
    if (fontCounts.row && fRow && fRow->hasFont())
        fonts.push_back(fRow->fontFrom(base));
    if (fCell && fCell->hasFont())
        fonts.push_back(fCell->fontFrom(base));
    // A single font is used whole, with fields equal to the base included. Several fonts are
    // merged as differences from the base, so a column's italic and a row's bold both show. With
    // none, look.font stays unset and the delegate keeps its own font.
    if (fonts.size() == 1) {
        look.font = fonts.front();
    } else if (fonts.size() > 1) {
        QFont mixed = base;
        for (const QFont& f : fonts)
            takeDifferences(mixed, f, base);
        look.font = mixed;
    }
    return look;
}

namespace {

// Paints every cell of the list with the look the list resolves for it.
class StyledDelegate : public QStyledItemDelegate {
public:
    explicit StyledDelegate(CListCtrlStyled* list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Selection is read before the state is cleared. Clearing it keeps the style from painting
        // its own highlight over the back colour, which already holds the selected colours.
        const bool selected = option->state & QStyle::State_Selected;
        const CellLook look = m_list->cellLook(index.row(), index.column(), selected);
        // the look above is the only highlight
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = look.back;
        option->palette.setColor(QPalette::Text, look.text);
        if (look.font) {
            option->font = *look.font;
            // The metrics follow the font so that text sizing and eliding use the cell's font.
            option->fontMetrics = QFontMetrics(*look.font);
        }
    }

private:
    CListCtrlStyled* m_list;
};

}  // namespace

// Installs the styling delegate and keeps the column style vectors aligned with the model's
// columns.
CListCtrlStyled::CListCtrlStyled(QWidget* parent) : CListCtrl(parent)
{
    setItemDelegate(new StyledDelegate(this));
    // Selected cells without their own colours fall back to these. They start as the palette's
    // active highlight colours until the setters below replace them.
    m_selectedText = palette().color(QPalette::Active, QPalette::HighlightedText);
    m_selectedBack = palette().color(QPalette::Active, QPalette::Highlight);
    // column styles belong to column indexes: inserted and removed with their columns
    connect(listModel(), &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        // The vectors grow only when a column record is set, so one shorter than first is padded
        // up to it first. Example: size 2, columns 5..6 inserted: resized to 5, then two empty
        // entries go in at 5, making size 7. Records of later columns move right with them.
        for (auto* styles : {&m_columnStyles, &m_columnSelStyles}) {
            if (static_cast<int>(styles->size()) < first)
                styles->resize(static_cast<std::size_t>(first));
            styles->insert(styles->begin() + first, static_cast<std::size_t>(last - first + 1), std::nullopt);
        }
    });
    // Only the part of the removed range that lies within the vector is erased. A vector ending
    // before first is left as it is.
    connect(listModel(), &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (auto* styles : {&m_columnStyles, &m_columnSelStyles})
            if (first < static_cast<int>(styles->size()))
                styles->erase(styles->begin() + first, styles->begin() + std::min<int>(last + 1, static_cast<int>(styles->size())));
    });
}

// Lets the control loader create this class by its name.
void CListCtrlStyled::registerClass()
{
    registerControlClass(QStringLiteral("CListCtrlStyled"), [](QWidget* parent) { return new CListCtrlStyled(parent); });
}

int CListCtrlStyled::InsertItem(const LVITEM& item)
{
    // Text and image are used only when the mask names them; without LVIF_IMAGE the image is -1.
    const int row = CListCtrl::InsertItem(item.iItem, (item.mask & LVIF_TEXT) ? item.text : QString(),
                                          (item.mask & LVIF_IMAGE) ? item.iImage : -1);
    // Only LVIF_PARAM stores data, and it marks the row in HasDataRole. GetItem, GetItemData,
    // SetItemData and FindItem all check that mark.
    if (row >= 0 && (item.mask & LVIF_PARAM)) {
        CListCtrl::SetItemData(row, item.lParam);
        listModel()->setRowValue(row, HasDataRole, true);
    }
    return row;
}

// A row or column out of range returns false with nothing changed. Each field named in the mask is
// set on its own.
bool CListCtrlStyled::SetItem(const LVITEM& item)
{
    if (item.iItem < 0 || item.iItem >= GetItemCount() || item.iSubItem < 0 || item.iSubItem >= GetColumnCount())
        return false;
    if (item.mask & LVIF_TEXT)
        SetItemText(item.iItem, item.iSubItem, item.text);
    if (item.mask & LVIF_IMAGE)
        SetItemImage(item.iItem, item.iSubItem, item.iImage);
    if (item.mask & LVIF_PARAM) {
        CListCtrl::SetItemData(item.iItem, item.lParam);
        listModel()->setRowValue(item.iItem, HasDataRole, true);
    }
    return true;
}

bool CListCtrlStyled::GetItem(LVITEM& item) const
{
    if (item.iItem < 0 || item.iItem >= GetItemCount() || item.iSubItem < 0 || item.iSubItem >= GetColumnCount())
        return false;
    if (item.mask & LVIF_TEXT)
        item.text = GetItemText(item.iItem, item.iSubItem);
    if (item.mask & LVIF_IMAGE)
        item.iImage = GetItemImage(item.iItem, item.iSubItem);
    // A row never given data loses LVIF_PARAM from the mask and gets lParam 0. The caller can then
    // tell no data from data 0.
    if (item.mask & LVIF_PARAM) {
        if (listModel()->rowValue(item.iItem, HasDataRole).toBool()) {
            item.lParam = CListCtrl::GetItemData(item.iItem);
        } else {
            item.mask &= ~LVIF_PARAM;
            item.lParam = 0;
        }
    }
    return true;
}

// 0 for a row never given data.
qintptr CListCtrlStyled::GetItemData(int row) const
{
    return listModel()->rowValue(row, HasDataRole).toBool() ? CListCtrl::GetItemData(row) : 0;
}

// Refuses, returning false, a row not first given data through InsertItem or SetItem with
// LVIF_PARAM. Such a row cannot get data this way.
bool CListCtrlStyled::SetItemData(int row, qintptr data)
{
    if (!listModel()->rowValue(row, HasDataRole).toBool())
        return false;
    return CListCtrl::SetItemData(row, data);
}

// Searches from the row after start (start -1 or lower begins at row 0) to the end, without
// wrapping, and returns -1 when nothing matches.
int CListCtrlStyled::FindItem(const LVFINDINFO& find, int start) const
{
    for (int row = std::max(start + 1, 0); row < GetItemCount(); ++row) {
        // A data search matches only rows marked as having data, so a row without data never
        // matches lParam 0.
        if (find.flags & LVFI_PARAM) {
            if (listModel()->rowValue(row, HasDataRole).toBool() && CListCtrl::GetItemData(row) == find.lParam)
                return row;
            continue;
        }
        // Text searches look at column 0 only and ignore case. With LVFI_PARTIAL the text need
        // only begin with the search text.
        const QString text = GetItemText(row, 0);
        const bool hit = (find.flags & LVFI_PARTIAL) ? text.startsWith(find.text, Qt::CaseInsensitive)
                                                     : text.compare(find.text, Qt::CaseInsensitive) == 0;
        if (hit)
            return row;
    }
    return -1;
}

// Rows are compared by their item data, 0 for rows without any, with the caller's sortData passed
// on. The merge sort is stable, so rows the comparison finds equal keep their order. The sorted
// row indexes are then handed to the model.
bool CListCtrlStyled::SortItems(const std::function<int(qintptr, qintptr, qintptr)>& compare, qintptr sortData)
{
    std::vector<int> order(static_cast<std::size_t>(GetItemCount()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    stableMergeSort(order, [&](int a, int b) { return compare(GetItemData(a), GetItemData(b), sortData) < 0; });
    listModel()->reorderRows(order);
    return true;
}

// Used by the cell and column setters; the row setters do not check a column.
void CListCtrlStyled::checkColumn(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        throw std::invalid_argument("column outside the list");
}

// Returns nullopt for any level never set or for a column beyond its vector. Row records ignore
// column; column records ignore row.
std::optional<StyleRecord> CListCtrlStyled::record(Level level, int row, int column) const
{
    auto fromRole = [this](int r, int c, int role) -> std::optional<StyleRecord> {
        const QVariant v = listModel()->index(r, c).data(role);
        return v.isValid() ? std::optional<StyleRecord>(v.value<StyleRecord>()) : std::nullopt;
    };
    switch (level) {
    case Level::Cell: return fromRole(row, column, CellStyleRole);
    case Level::CellSel: return fromRole(row, column, CellSelStyleRole);
    case Level::Row:
    case Level::RowSel: {
        const QVariant v = listModel()->rowValue(row, level == Level::Row ? RowStyleRole : RowSelStyleRole);
        return v.isValid() ? std::optional<StyleRecord>(v.value<StyleRecord>()) : std::nullopt;
    }
    case Level::Column:
        return column >= 0 && column < static_cast<int>(m_columnStyles.size()) ? m_columnStyles[static_cast<std::size_t>(column)]
                                                                              : std::nullopt;
    case Level::ColumnSel:
        return column >= 0 && column < static_cast<int>(m_columnSelStyles.size())
                   ? m_columnSelStyles[static_cast<std::size_t>(column)]
                   : std::nullopt;
    }
    return std::nullopt;
}

// The whole record is read, changed and written back, so a setter changes one field and keeps the
// rest. For row and cell levels, a row out of range drops the change silently. Redraw then signals
// a change across the whole row.
void CListCtrlStyled::changeRecord(Level level, int row, int column, const std::function<void(StyleRecord&)>& change, bool redraw)
{
    StyleRecord r = record(level, row, column).value_or(StyleRecord());
    change(r);
    switch (level) {
    case Level::Cell:
    case Level::CellSel:
    case Level::Row:
    case Level::RowSel: {
        if (row < 0 || row >= GetItemCount())
            return;
        if (level == Level::Row || level == Level::RowSel)
            listModel()->setRowValue(row, level == Level::Row ? RowStyleRole : RowSelStyleRole, QVariant::fromValue(r));
        else
            listModel()->setData(listModel()->index(row, column), QVariant::fromValue(r),
                                 level == Level::Cell ? CellStyleRole : CellSelStyleRole);
        if (redraw && GetColumnCount() > 0)
            emit listModel()->dataChanged(listModel()->index(row, 0), listModel()->index(row, GetColumnCount() - 1));
        return;
    }
    case Level::Column:
    case Level::ColumnSel: {
        auto& styles = level == Level::Column ? m_columnStyles : m_columnSelStyles;
        // The vector is first grown to the column count; the setters have already checked the
        // column with checkColumn.
        if (static_cast<int>(styles.size()) < GetColumnCount())
            styles.resize(static_cast<std::size_t>(GetColumnCount()));
        styles[static_cast<std::size_t>(column)] = r;
        if (redraw)
            viewport()->update();
        return;
    }
    }
}

namespace {

// Clearing the font makes fontFrom build the font from these bits. A font set afterwards takes
// over again and the bits no longer shape it.
void applyStyle(StyleRecord& r, int style)
{
    r.style = style;
    r.font.reset();  // a style replaces a font given before
}

}  // namespace

// Each macro defines the four setters of one level: style, text colour, back colour and font. A
// colour takes effect only while the record's style carries LIS_TXTCOLOR or LIS_BGCOLOR. Row
// setters pass column 0 and column setters pass row -1, which their levels do not read.
#define VEZ_CELL_SETTERS(Name, Level)                                                                          \
    void CListCtrlStyled::set##Name##Style(int row, int column, int style, bool redraw)                        \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, row, column, [&](StyleRecord& r) { applyStyle(r, style); }, redraw);               \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##TextColor(int row, int column, const QColor& color, bool redraw)          \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, row, column, [&](StyleRecord& r) { r.text = color; }, redraw);                     \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##BackColor(int row, int column, const QColor& color, bool redraw)          \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, row, column, [&](StyleRecord& r) { r.back = color; }, redraw);                     \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##Font(int row, int column, const QFont& font, bool redraw)                 \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, row, column, [&](StyleRecord& r) { r.font = font; }, redraw);                      \
    }

#define VEZ_ROW_SETTERS(Name, Level)                                                                           \
    void CListCtrlStyled::set##Name##Style(int row, int style, bool redraw)                                    \
    {                                                                                                          \
        changeRecord(Level, row, 0, [&](StyleRecord& r) { applyStyle(r, style); }, redraw);                    \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##TextColor(int row, const QColor& color, bool redraw)                      \
    {                                                                                                          \
        changeRecord(Level, row, 0, [&](StyleRecord& r) { r.text = color; }, redraw);                          \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##BackColor(int row, const QColor& color, bool redraw)                      \
    {                                                                                                          \
        changeRecord(Level, row, 0, [&](StyleRecord& r) { r.back = color; }, redraw);                          \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##Font(int row, const QFont& font, bool redraw)                             \
    {                                                                                                          \
        changeRecord(Level, row, 0, [&](StyleRecord& r) { r.font = font; }, redraw);                           \
    }

#define VEZ_COLUMN_SETTERS(Name, Level)                                                                        \
    void CListCtrlStyled::set##Name##Style(int column, int style, bool redraw)                                 \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, -1, column, [&](StyleRecord& r) { applyStyle(r, style); }, redraw);                \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##TextColor(int column, const QColor& color, bool redraw)                   \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, -1, column, [&](StyleRecord& r) { r.text = color; }, redraw);                      \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##BackColor(int column, const QColor& color, bool redraw)                   \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, -1, column, [&](StyleRecord& r) { r.back = color; }, redraw);                      \
    }                                                                                                          \
    void CListCtrlStyled::set##Name##Font(int column, const QFont& font, bool redraw)                          \
    {                                                                                                          \
        checkColumn(column);                                                                                   \
        changeRecord(Level, -1, column, [&](StyleRecord& r) { r.font = font; }, redraw);                       \
    }

VEZ_CELL_SETTERS(Cell, Level::Cell)
VEZ_CELL_SETTERS(CellSel, Level::CellSel)
VEZ_ROW_SETTERS(Row, Level::Row)
VEZ_ROW_SETTERS(RowSel, Level::RowSel)
VEZ_COLUMN_SETTERS(Column, Level::Column)
VEZ_COLUMN_SETTERS(ColumnSel, Level::ColumnSel)

#undef VEZ_CELL_SETTERS
#undef VEZ_ROW_SETTERS
#undef VEZ_COLUMN_SETTERS

void CListCtrlStyled::setSelectedTextColor(const QColor& color)
{
    // The fallback text colour for selected cells without their own; the viewport repaints with
    // it.
    m_selectedText = color;
    viewport()->update();
}

void CListCtrlStyled::setSelectedBackColor(const QColor& color)
{
    m_selectedBack = color;
    viewport()->update();
}

// The six records are kept in locals, so the pointers in levels stay valid only for this call.
// Unselected fallbacks come from the palette's active Text and Base colours, and the widget's font
// is the base.
CellLook CListCtrlStyled::cellLook(int row, int column, bool selected) const
{
    const std::optional<StyleRecord> cell = record(Level::Cell, row, column), cellSel = record(Level::CellSel, row, column),
                                     rowRec = record(Level::Row, row, column), rowSel = record(Level::RowSel, row, column),
                                     col = record(Level::Column, row, column), colSel = record(Level::ColumnSel, row, column);
    auto ptr = [](const std::optional<StyleRecord>& r) { return r ? &*r : nullptr; };
    const StyleLevels levels{ptr(cell), ptr(rowRec), ptr(col), ptr(cellSel), ptr(rowSel), ptr(colSel)};
    const ListColors colors{palette().color(QPalette::Active, QPalette::Text), palette().color(QPalette::Active, QPalette::Base),
                            m_selectedText, m_selectedBack};
    return resolveCellLook(levels, selected, font(), colors);
}
