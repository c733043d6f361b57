/*
 * Keeps a list's columns and rows in a table model and puts a QTableView over it that answers the
 * window-style list calls. A row holds its texts, an item datum and a hash of extra values keyed
 * by column and role. A row may also name a record of the owner's text source; its texts are then
 * read through that source unless the row set them itself, which the bits of own record. Inserting
 * or removing a column shifts texts, own bits and role keys so each value stays with its column.
 * The view passes column, row, icon and selection calls to the model, the header and the selection
 * model.
 */
#include "platform/qt/ListCtrl.h"

#include "platform/qt/ControlLoader.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {

Qt::Alignment alignmentOf(int format)
{
    // Only the low two bits choose the alignment, so a format of 3 reads as left.
    switch (format & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The bits of the columns set on a row after a column is inserted or removed at column.
quint64 shiftedOwn(quint64 own, int column, bool inserted)
{
    // The bits cover only columns 0 to 63, so a change at 64 or later moves none of them.
    if (column >= 64)
        return own;
    // At column 0 the mask is skipped: a shift by 64 is undefined in C++.
    const quint64 below = column == 0 ? 0 : own & (~quint64(0) >> (64 - column));
    const quint64 above = own >> column;
    // Insert at 1 into own = 0b1011 (columns 0, 1, 3): below = 0b1, above = 0b101, above << 2 =
    // 0b10100, so the result is 0b10101 (columns 0, 2, 4). Inserting at 63 drops the top bit.
    if (inserted)
        return below | (column < 63 ? above << (column + 1) : 0);
    // Remove at 1 from 0b1011: below = 0b1, (0b101 >> 1) << 1 = 0b100, so the result is 0b101.
    // Column 1's bit is gone and column 3 becomes 2.
    return below | (above >> 1) << column;
}

}  // namespace

// ---- model ------------------------------------------------------------------------------------

CListModel::CListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const Row& r = m_rows[static_cast<std::size_t>(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(r, c);
    case Qt::TextAlignmentRole:
        // A cell without an alignment of its own takes its column's format; a stored one is read
        // from roles at the end.
        if (!r.roles.contains(key(c, role)))
            return QVariant::fromValue(alignmentOf(m_columns[static_cast<std::size_t>(c)].format));
        break;
    case Qt::DecorationRole: {
        // An icon index outside the image list shows no icon.
        const int image = r.roles.value(key(c, ImageRole), -1).toInt();
        return image >= 0 && image < m_icons.size() ? QVariant(m_icons[image]) : QVariant();
    }
    case ItemDataRole:
        // The item datum exists only on column 0.
        return c == 0 ? QVariant::fromValue(r.data) : QVariant();
    case ImageRole:
        // An unset icon reads -1, not an invalid value.
        return r.roles.value(key(c, ImageRole), -1);
    default: break;
    }
    // Every other role, and a cell's own alignment, come from the hash; unset ones read invalid.
    return r.roles.value(key(c, role));
}

QString CListModel::text(const Row& r, int column) const
{
    // For a row that names a source record, a column below 64 is read from the source unless the
    // row set that cell's text itself.
    if (r.source >= 0 && m_source && (column >= 64 || !(r.own >> column & 1)))
        return column < 64 ? m_source(r.source, column) : QString();
    // A column past the end of the row's texts reads empty.
    return column < r.texts.size() ? r.texts[column] : QString();
}

bool CListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    Row& r = m_rows[static_cast<std::size_t>(index.row())];
    const int c = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Pads the texts up to the column: setting column 3 on a row with one text appends three
        // empty ones.
        while (r.texts.size() <= c)
            r.texts.append(QString());
        r.texts[c] = value.toString();
        // Marks the cell as the row's own, so a source row stops reading it from the source.
        if (c < 64)
            r.own |= quint64(1) << c;
        // EditRole is reported as DisplayRole, because DisplayRole is what data() answers for the
        // text.
        role = Qt::DisplayRole;
    } else if (role == ItemDataRole) {
        if (c != 0)
            return false;
        // The datum is stored on the row itself, not in the hash.
        r.data = value.value<qintptr>();
    } else if (!value.isValid()) {
        // An invalid value removes the role, so it reads unset again; SetItemImage with -1 relies
        // on this.
        r.roles.remove(key(c, role));
    } else {
        r.roles.insert(key(c, role), value);
    }
    emit dataChanged(index, index, {role});
    return true;
}

QVariant CListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and unknown columns take the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return c.heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignmentOf(c.format));
    return QVariant();
}

Qt::ItemFlags CListModel::flags(const QModelIndex& index) const
{
    // Cells have no ItemIsEditable flag, so the view never edits them.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool CListModel::insertColumnAt(int column, const Column& c)
{
    if (column < 0)
        return false;
    // An index past the end appends the column.
    column = std::min(column, columnCount());
    beginInsertColumns(QModelIndex(), column, column);
    m_columns.insert(m_columns.begin() + column, c);
    for (Row& r : m_rows) {
        // Only rows whose texts reach the column need a blank inserted; a missing text already
        // reads empty.
        if (column < r.texts.size())
            r.texts.insert(column, QString());
        r.own = shiftedOwn(r.own, column, true);
        // Rebuilds the keys with columns at or after the new one moved up by one. Row keys read
        // column -1 and so stay put; the low 32 bits give back the role.
        QHash<quint64, QVariant> moved;
        for (auto it = r.roles.cbegin(); it != r.roles.cend(); ++it) {
            const int at = columnOf(it.key());
            moved.insert(at >= column ? key(at + 1, static_cast<int>(it.key() & 0xFFFFFFFFu)) : it.key(), it.value());
        }
        r.roles = std::move(moved);
    }
    endInsertColumns();
    return true;
}

bool CListModel::removeColumnAt(int column)
{
    if (column < 0 || column >= columnCount())
        return false;
    beginRemoveColumns(QModelIndex(), column, column);
    m_columns.erase(m_columns.begin() + column);
    for (Row& r : m_rows) {
        if (column < r.texts.size())
            r.texts.removeAt(column);
        r.own = shiftedOwn(r.own, column, false);
        QHash<quint64, QVariant> kept;
        for (auto it = r.roles.cbegin(); it != r.roles.cend(); ++it) {
            const int at = columnOf(it.key());
            // The removed column's keys are dropped and later columns move down by one; row keys
            // (-1) are kept.
            if (at != column)
                kept.insert(at > column ? key(at - 1, static_cast<int>(it.key() & 0xFFFFFFFFu)) : it.key(), it.value());
        }
        r.roles = std::move(kept);
    }
    endRemoveColumns();
    return true;
}

bool CListModel::setColumn(int c, const Column& column)
{
    if (c < 0 || c >= columnCount())
        return false;
    m_columns[static_cast<std::size_t>(c)] = column;
    emit headerDataChanged(Qt::Horizontal, c, c);
    return true;
}

int CListModel::insertRowAt(int row, Row content)
{
    // A row needs a column to exist in; -1 is what InsertItem passes on.
    if (m_columns.empty())
        return -1;
    // Row 99 in a three-row list is placed at 3, the end.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(content));
    endInsertRows();
    return row;
}

bool CListModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

QVariant CListModel::rowValue(int row, int role) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    // Row values sit under column -1, so no column insertion or removal touches them.
    return m_rows[static_cast<std::size_t>(row)].roles.value(key(-1, role));
}

bool CListModel::setRowValue(int row, int role, const QVariant& value)
{
    if (row < 0 || row >= rowCount())
        return false;
    auto& roles = m_rows[static_cast<std::size_t>(row)].roles;
    if (value.isValid())
        roles.insert(key(-1, role), value);
    else
        roles.remove(key(-1, role));
    // A row value may change how every cell looks, so the whole row is reported. Without columns
    // there is no index to report.
    if (columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void CListModel::removeAllRows()
{
    // A reset lets the views rebuild once rather than once for each row.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CListModel::setRows(std::vector<Row> rows, TextSource source)
{
    beginResetModel();
    // The text source is replaced with the rows, so an old source never serves new rows.
    m_rows = std::move(rows);
    m_source = std::move(source);
    endResetModel();
}

void CListModel::setIcons(QList<QIcon> icons)
{
    m_icons = std::move(icons);
    // Any cell's icon may change with a new image list.
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DecorationRole});
}

void CListModel::reorderRows(const std::vector<int>& order)
{
    // order must hold each old index once; an order of another length is ignored.
    if (order.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // newPlace is the inverse of order: order {2, 0, 1} gives newPlace {1, 2, 0}, so old row 0 now
    // sits at 1.
    std::vector<int> newPlace(m_rows.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newPlace[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    // Persistent indexes, such as the current item and the selection, follow their rows to the new
    // places.
    for (const QModelIndex& i : before)
        after.append(index(newPlace[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// ---- view -------------------------------------------------------------------------------------

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), m_model(new CListModel(this))
{
    // The model's parent is the view, so it is deleted with the view.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With no edit triggers the list is read-only on screen; texts change only through
    // SetItemText.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // one fixed row height: long lists lay out without measuring their rows
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header clicks reach the window as columnClicked, with the column's logical index.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CListCtrl::columnClicked);
}

void CListCtrl::registerClass()
{
    registerControlClass(QStringLiteral("CListCtrl"), [](QWidget* parent) { return new CListCtrl(parent); });
}

int CListCtrl::InsertColumn(int column, const QString& heading, int format, int width)
{
    if (column < 0)
        return -1;
    // Clamped the way the model clamps it, so the index returned is where the column went.
    column = std::min(column, GetColumnCount());
    if (!m_model->insertColumnAt(column, {heading, format}))
        return -1;
    // -1 keeps the header's default; 0 hides the new column.
    if (width >= 0)
        SetColumnWidth(column, width);
    return column;
}

bool CListCtrl::DeleteColumn(int column)
{
    if (!m_model->removeColumnAt(column))
        return false;
    if (GetColumnCount() == 0)
        m_model->removeAllRows();  // rows need a column to exist in
    return true;
}

int CListCtrl::GetColumnCount() const
{
    return m_model->columnCount();
}

int CListCtrl::GetColumnWidth(int column) const
{
    // A hidden column reads 0, the same value SetColumnWidth takes to hide one.
    if (column < 0 || column >= GetColumnCount() || horizontalHeader()->isSectionHidden(column))
        return 0;
    return horizontalHeader()->sectionSize(column);
}

bool CListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount() || width < 0)
        return false;
    // Width 0 hides the section rather than giving it size 0.
    if (width == 0) {
        horizontalHeader()->setSectionHidden(column, true);
        return true;
    }
    horizontalHeader()->setSectionHidden(column, false);
    horizontalHeader()->resizeSection(column, width);
    return true;
}

QString CListCtrl::GetColumnHeading(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_model->column(column).heading : QString();
}

int CListCtrl::GetColumnFormat(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_model->column(column).format : LVCFMT_LEFT;
}

std::vector<int> CListCtrl::GetColumnOrderArray() const
{
    std::vector<int> order;
    // The logical column shown at each screen position from the left.
    for (int visual = 0; visual < GetColumnCount(); ++visual)
        order.push_back(horizontalHeader()->logicalIndex(visual));
    return order;
}

bool CListCtrl::SetColumnOrderArray(const std::vector<int>& order)
{
    const int n = GetColumnCount();
    if (static_cast<int>(order.size()) != n)
        return false;
    // A permutation of 0..n-1 sorts to exactly 0..n-1: {2, 0, 2} sorts to {0, 2, 2} and fails at
    // 1.
    std::vector<int> seen(order);
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i)
        if (seen[static_cast<std::size_t>(i)] != i)
            return false;
    // Fills the screen positions left to right. The column wanted at a position is never already
    // to its left, so each move leaves the placed columns alone.
    for (int visual = 0; visual < n; ++visual)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(order[static_cast<std::size_t>(visual)]), visual);
    return true;
}

void CListCtrl::autoSizeColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    const QFontMetrics metrics(font());
    // The heading gets 16 pixels of room and each text 12. An icon adds its width plus 4, or 20
    // when no icon size is set.
    int widest = QFontMetrics(horizontalHeader()->font()).horizontalAdvance(GetColumnHeading(column)) + 16;
    const int rows = GetItemCount();
    for (int r = 0; r < rows; ++r) {
        int w = metrics.horizontalAdvance(GetItemText(r, column)) + 12;
        if (GetItemImage(r, column) >= 0)
            w += iconSize().isValid() ? iconSize().width() + 4 : 20;
        widest = std::max(widest, w);
    }
    // The width is at least 1, because 0 would hide the column.
    SetColumnWidth(column, std::max(widest, 1));
}

int CListCtrl::GetItemCount() const
{
    return m_model->rowCount();
}

int CListCtrl::InsertItem(int row, const QString& text, int image)
{
    // A negative row is refused; one past the end is clamped by the model.
    if (row < 0)
        return -1;
    CListModel::Row content;
    content.texts.append(text);
    const int at = m_model->insertRowAt(row, std::move(content));
    // The icon is set only once the row exists.
    if (at >= 0 && image >= 0)
        SetItemImage(at, 0, image);
    return at;
}

bool CListCtrl::DeleteItem(int row)
{
    return m_model->removeRowAt(row);
}

bool CListCtrl::DeleteAllItems()
{
    m_model->removeAllRows();
    return true;
}

bool CListCtrl::SetItemText(int row, int column, const QString& text)
{
    return m_model->setData(m_model->index(row, column), text, Qt::DisplayRole);
}

QString CListCtrl::GetItemText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

bool CListCtrl::SetItemData(int row, qintptr data)
{
    return m_model->setData(m_model->index(row, 0), QVariant::fromValue(data), CListModel::ItemDataRole);
}

qintptr CListCtrl::GetItemData(int row) const
{
    return m_model->data(m_model->index(row, 0), CListModel::ItemDataRole).value<qintptr>();
}

bool CListCtrl::SetItemImage(int row, int column, int image)
{
    const QModelIndex at = m_model->index(row, column);
    if (!m_model->setData(at, image < 0 ? QVariant() : QVariant(image), CListModel::ImageRole))
        return false;
    // setData reports only ImageRole; views draw from DecorationRole, so that change is reported
    // too.
    emit m_model->dataChanged(at, at, {Qt::DecorationRole});
    return true;
}

int CListCtrl::GetItemImage(int row, int column) const
{
    const QVariant v = m_model->data(m_model->index(row, column), CListModel::ImageRole);
    // An invalid row or column reads -1.
    return v.isValid() ? v.toInt() : -1;
}

void CListCtrl::SetImageList(QList<QIcon> icons)
{
    m_model->setIcons(std::move(icons));
}

std::vector<int> CListCtrl::selectedRows() const
{
    std::vector<int> rows;
    // selectedRows lists only rows with every column selected, in the order the selection was
    // made, hence the sort.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool CListCtrl::isRowSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

bool CListCtrl::SetRowSelected(int row, bool selected)
{
    // The selection needs a cell index, which a list without columns lacks.
    if (row < 0 || row >= GetItemCount() || GetColumnCount() == 0)
        return false;
    // The Rows flag widens the one cell to its whole row.
    selectionModel()->select(m_model->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                         QItemSelectionModel::Rows);
    return true;
}

void CListCtrl::selectOnly(const std::vector<int>& rows)
{
    QItemSelection selection;
    // Out-of-range rows are skipped. ClearAndSelect drops every other selected row, so an empty
    // list clears the selection.
    for (int row : rows)
        if (row >= 0 && row < GetItemCount() && GetColumnCount() > 0)
            selection.select(m_model->index(row, 0), m_model->index(row, GetColumnCount() - 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int CListCtrl::hitRow(const QPoint& viewportPoint) const
{
    // Any point with no cell under it, below the rows or past the last column, gives -1.
    const QModelIndex at = indexAt(viewportPoint);
    return at.isValid() ? at.row() : -1;
}

void CListCtrl::setSingleSelection(bool single)
{
    // Switching to single selection does not itself drop rows already selected.
    setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}
