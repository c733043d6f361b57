#pragma once

// The section list (template 157): the section tree with a speciality filter above it; OK, or a
// double click, opens the question editor on the chosen question node. Modeless from the main
// frame's section-list command (list mode 1), where it is a frameless window over the frame's
// document area that stays beside the editor windows; modal from the editor's commands (list
// modes 1, 2 and 3), where it closes once a node was opened.
//
// List modes: 1 every section; 2 situation sections and sections without questions (the tree
// checks one leaf at most); 3 ordinary sections (empty sections pruned).

#include "data/Records.h"
#include "shell/DialogBase.h"
#include "shell/FrameOpeners.h"

#include <QPointer>

#include <vector>

class QWindow;
class CTreeCtrlBase;
class QTreeWidgetItem;
namespace mfcx {
class ComboBox;
}

class CRazdelList : public CDialogBase, public ISectionListWindow {
    Q_OBJECT
public:
    static constexpr int kTemplate = 157;
    static constexpr int kCombo = 1011;
    static constexpr int kTree = 1161;

    CRazdelList(int listMode, bool modal, QWidget* parent = nullptr);
    ~CRazdelList() override;

    // ISectionListWindow
    void reloadTree() override;
    void selectLastOpenedQuestion() override;
    void hideWindow() override;
    bool inFront() const override;
    void sendBehind() override;

    CTreeCtrlBase* tree() const { return m_tree; }
    mfcx::ComboBox* combo() const { return m_combo; }
    int specialityCode() const { return m_specialityCode; }
    // The id of the node OK looked up last; -1 before any.
    int lastOpenedId() const { return m_lastOpenedId; }
    const std::vector<CSpecRec>& specialities() const { return m_specialities; }

    void OnOK() override;

protected:
    bool OnInitDialog() override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Follows the main window into its minimised state and out of it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSpecialityChanged(int index);
    void onTreeSelectionChanged();
    void onItemsEdited();
    bool canOpen(QTreeWidgetItem* item) const;
    void loadSections();
    void frontChanged();
    // One of the list's boxes came forward: the list comes with it.
    void onFocusWindowChanged(QWindow* focus);

    int m_listMode;
    bool m_modal;
    CTreeCtrlBase* m_tree = nullptr;
    mfcx::ComboBox* m_combo = nullptr;
    std::vector<CSpecRec> m_specialities;
    int m_specialityCode = -1;
    int m_lastOpenedId = -1;
    bool m_sentBehind = false;  // sent behind an editor and not activated since
    bool m_minimisedWithMain = false;
};

// The section list's box about a Flash item: its own caption, an OK button.
void showFlashNotice(QWidget* owner);
