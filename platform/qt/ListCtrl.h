#pragma once

// Our report-view list: a table view over a model of its own (no widget per cell, so the statistics
// report's hundreds of thousands of rows fill quickly), whole rows selected, columns with a heading,
// an alignment and a width (a hidden column reads as width 0), rows of texts with an icon index
// per cell and one item datum per row. Texts are display texts (model text converts through
// TextCodec's pair). Names follow the list the windows were written against;
// the marking lists, the styled list and both list printers build on it. Layouts name the class
// "CListCtrl" (CListCtrl::registerClass before loading them).

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Column alignment, as the windows give it.
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

// The rows and columns of a CListCtrl. Cell texts are display texts; a cell's icon is the index into
// the list's image list (-1 none). Further roles may be kept per cell (the marking lists keep a
// row's state on its first cell); every role of a row goes with the row when rows move or go.
class CListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's item datum, on its first cell.
    static constexpr int ItemDataRole = Qt::UserRole;
    // The cell's icon index.
    static constexpr int ImageRole = Qt::UserRole + 1;
    // First role free for the lists built on this one.
    static constexpr int FirstFreeRole = Qt::UserRole + 16;

    struct Column {
        QString heading;
        int format = LVCFMT_LEFT;
    };
    struct Row {
        QStringList texts;
        qintptr data = 0;
        QHash<quint64, QVariant> roles;  // (column << 32 | role) -> value, only where set; column -1: the row's
        // A row of the owner's records (setRows with a text source): its index there; -1 none. Its
        // texts come from the source except those set on the row (bits of own, columns 0 to 63).
        std::int64_t source = -1;
        quint64 own = 0;
    };
    // The display text of column of the owner's record source (read as the view needs it).
    using TextSource = std::function<QString(std::int64_t source, int column)>;

    explicit CListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool insertColumnAt(int column, const Column& c);
    bool removeColumnAt(int column);
    const Column& column(int c) const { return m_columns[static_cast<std::size_t>(c)]; }
    bool setColumn(int c, const Column& column);

    // The row's new index (clamped into 0..rowCount()), or -1 with no columns.
    int insertRowAt(int row, Row content);
    bool removeRowAt(int row);
    void removeAllRows();
    // Replaces every row at once (the fast fill of long lists). With a text source, rows that name
    // a source record read their texts from it: long lists keep no text of their own.
    void setRows(std::vector<Row> rows, TextSource source = {});
    const Row& row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    // Values of a row as a whole, kept whatever happens to its columns; invalid when none.
    QVariant rowValue(int row, int role) const;
    bool setRowValue(int row, int role, const QVariant& value);

    void setIcons(QList<QIcon> icons);
    const QList<QIcon>& icons() const { return m_icons; }

    // Reorders the rows: order[i] is the old index of the row that comes to place i.
    void reorderRows(const std::vector<int>& order);

private:
    // column -1 holds the row's own values
    static quint64 key(int column, int role)
    {
        return (static_cast<quint64>(static_cast<quint32>(column)) << 32) | static_cast<quint32>(role);
    }
    static int columnOf(quint64 key) { return static_cast<qint32>(static_cast<quint32>(key >> 32)); }
    QString text(const Row& r, int column) const;

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    TextSource m_source;
    QList<QIcon> m_icons;
};

class CListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CListCtrl(QWidget* parent = nullptr);

    // Makes layouts that name "CListCtrl" create one (again and again: harmless).
    static void registerClass();

    CListModel* listModel() const { return m_model; }

    // ---- columns ----
    // The new column's index, or -1. width -1 leaves the view's default.
    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    // Deleting the last column deletes every row too.
    bool DeleteColumn(int column);
    int GetColumnCount() const;
    // On-screen width; 0 for a hidden column.
    int GetColumnWidth(int column) const;
    // 0 hides the column; a positive width shows it at that width.
    bool SetColumnWidth(int column, int width);
    QString GetColumnHeading(int column) const;
    int GetColumnFormat(int column) const;
    // Column indexes in their on-screen order, and back.
    std::vector<int> GetColumnOrderArray() const;
    bool SetColumnOrderArray(const std::vector<int>& order);
    // Widens or narrows the column to its heading and its texts.
    void autoSizeColumn(int column);

    // ---- rows ----
    int GetItemCount() const;
    // The new row's index, or -1 (no columns).
    int InsertItem(int row, const QString& text, int image = -1);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, qintptr data);
    qintptr GetItemData(int row) const;
    bool SetItemImage(int row, int column, int image);
    int GetItemImage(int row, int column) const;
    // The list's icons, by index.
    void SetImageList(QList<QIcon> icons);

    // ---- selection ----
    // The selected rows, ascending.
    std::vector<int> selectedRows() const;
    bool isRowSelected(int row) const;
    bool SetRowSelected(int row, bool selected);
    // Exactly these rows selected.
    void selectOnly(const std::vector<int>& rows);
    // The row at a point of the viewport; -1 below the rows.
    int hitRow(const QPoint& viewportPoint) const;
    // One row at a time, or several.
    void setSingleSelection(bool single);

signals:
    // A click on a column's heading (the column's index).
    void columnClicked(int column);

private:
    CListModel* m_model;
};
