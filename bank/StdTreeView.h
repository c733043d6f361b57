#pragma once

// The study tree: study items read from the study tree file, each naming a study file. Choosing an
// item opens its file in the rich-edit view of the current mode and records a learning run for the
// signed-in student; the logged-in instructor arranges the tree (add, edit, delete, drag and drop)
// and saves it. The tree keeps the order of the file. It lives in the learning frame.

#include "bank/TreeBase.h"
#include "bank/TreeFile.h"
#include "shell/FindDialog.h"

#include <QPointer>

#include <array>
#include <vector>

class CVEZView;
struct TreeItemDialogResult;
class QMenu;

class CStdTreeView : public CTreeBase {
    Q_OBJECT
public:
    explicit CStdTreeView(QWidget* parent = nullptr);
    ~CStdTreeView() override;

    // Loads the study tree file (setting LearnTreeFile, in the program folder when it names no
    // folder) and fills the tree; a damaged or unreadable file is reported.
    void initialUpdate();
    // The study tree file's path.
    static QString studyTreeFile();

    // Runs a command of the trees' menu that the study tree handles; false otherwise.
    bool runCommand(int id);
    bool commandEnabled(int id) const;
    // The right-click menu (the instructor's only); null for anybody else.
    QMenu* buildContextMenu(QWidget* parent);
    // Opens the item as a selection does: 1 when the user cancelled the save question (the
    // selection stays where it was), else 0.
    int openLearnItem(QTreeWidgetItem* item);
    bool dropOn(QTreeWidgetItem* source, QTreeWidgetItem* target) override;

    CTreeFile& items() { return m_items; }
    bool modified = false;
    bool firstSelection() const { return m_firstSelection; }
    CFindDialog* findDialog() const { return m_findDialog; }
    int recordIndex(const QTreeWidgetItem* item) const;

    void OnAddSibling();
    void OnAddChild();
    void OnEditItem();
    void OnDeleteItem();
    void OnSaveTree();
    void OnSaveTreeAs();
    void OnFind();
    void OnFindNext();

protected:
    bool isNameExists(const QString& name) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canDrag() const override { return instructorLoggedIn(); }

private:
    void fill();
    QTreeWidgetItem* newItem(const CTreeItem& record);
    CVEZView* view() const;
    // The item dialog for a new child or sibling of the selected item; false when cancelled.
    bool askNewItem(bool child, TreeItemDialogResult& answer);
    void onSelectionChanged();

    CTreeFile m_items;
    bool m_firstSelection = true;
    bool m_reverting = false;
    QTreeWidgetItem* m_selected = nullptr;  // the item opened last
    std::array<QTreeWidgetItem*, kMaxTreeLevel + 1> m_levelParents{};
    QIcon m_icon;
    QPointer<CFindDialog> m_findDialog;
};

// The learning window: the study tree on the left at the width of setting splitsize (200 when it
// is 0) and the rich-edit view on the right, both registered for the current mode. Nothing in the
// program opens it yet; openLearningFrame is its opener.
class CLearningFrame : public QWidget {
    Q_OBJECT
public:
    explicit CLearningFrame(QWidget* parent = nullptr);
    CStdTreeView* tree() const { return m_tree; }
    CVEZView* view() const { return m_view; }

private:
    CStdTreeView* m_tree;
    CVEZView* m_view;
};

// Creates, fills and shows the learning window.
CLearningFrame* openLearningFrame(QWidget* parent = nullptr);
