#pragma once

// The base of the program's tree controls (the section tree, the speciality tree, the group tree):
// a QTreeWidget with the name check that the item dialog asks before it accepts a name, and the
// flag that tells the check where the new name will go.

#include <QString>
#include <QTreeWidget>

#include <functional>

class QContextMenuEvent;
class QMenu;
class QMouseEvent;
class CTreeFile;

class CTreeBase : public QTreeWidget {
    Q_OBJECT
public:
    explicit CTreeBase(QWidget* parent = nullptr);

    // Where the next isNameExists looks: true, among the children of the selected item (a new
    // child); false, among its siblings (a new sibling, or a rename). The add and edit commands set
    // it before their dialog opens.
    bool childMode = true;

    // True when a sibling-to-be of the new or renamed item already bears the name.
    virtual bool isNameExists(const QString& name) = 0;

    // Expands the item, its parent and so on up to its top-level ancestor.
    void expandToRoot(QTreeWidgetItem* item);

    // The instructor's commands (and moving items) work only while he is logged in.
    static bool instructorLoggedIn();

    // Moves source (with its subtree) under target; false when nothing moved. Trees that move
    // items by mouse give it a body.
    virtual bool dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target);

protected:
    // The context menu at the event's position: the item hit (when any) becomes current first,
    // then build makes the menu (null: none is shown). The chosen command, 0 for none.
    int execContextMenu(QContextMenuEvent* event, QTreeWidgetItem* hit, const std::function<QMenu*()>& build);
    // The trees' shared menu cut to the commands keep accepts, in their order there; separators
    // stay (never at either end or twice in a row) unless withSeparators is false. Null when the
    // menu cannot be loaded.
    // Writes the tree file to path; a failure is told (text of the tree not saved) and gives false.
    static bool saveTreeFile(const CTreeFile& items, const QString& path);
    static QMenu* sharedTreeMenu(QWidget* parent, const std::function<bool(int command)>& keep,
                                 bool withSeparators = true);

    // Items move by mouse without Qt's own drag: a left press remembers its item, a move beyond
    // the drag distance (while canDrag) starts dragging it with the drag cursor over other items,
    // the release over another item hands both to dropOn.
    virtual bool canDrag() const { return false; }
    // The item a point hits for dragging (trees that leave out the indentation narrow it).
    virtual QTreeWidgetItem* dragHitItem(const QPoint& pos) const { return itemAt(pos); }
    // Whether a drop of source on target would move it: the cursor says so while dragging.
    virtual bool canDropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) const { return source != target; }
    void rememberPress(QTreeWidgetItem* item, const QPoint& pos);
    // The item is about to go: no press or drag may point at it any more.
    void forgetDragItem(QTreeWidgetItem* item);
    void resetDrag();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* m_pressItem = nullptr;
    QPoint m_pressPos;
    QTreeWidgetItem* m_dragSource = nullptr;
};
