#pragma once

// The instructor's tickets and kits window (layout 131): the kits (row 0 the initial kit), the
// speciality combo, normal or simulator tickets, and the tickets of the chosen speciality, kind and
// kit, from which a ticket opens in the ticket editor. Modeless from the main frame, where opening a
// ticket hides it until the editor closes; modal from the editor, where opening ends it with OK.

#include "data/Records.h"
#include "shell/DialogBase.h"
#include "shell/SortedList.h"
#include "shell/VEZAdmin.h"

#include <memory>
#include <vector>

class CBiletCtrl;
class CFindDialog;
class QMenu;
class QListWidget;
class QListWidgetItem;
class QComboBox;

class CBiletsList : public CDialogBase, public IParentDialog, public SortedList {
    Q_OBJECT
public:
    enum { kTickets = 1001, kKits = 1002, kSpecialities = 1011, kOpen = 1015, kNew = 1026, kDelete = 1041,
           kCopy = 1317, kNormal = 1020, kSimulator = 1021, kFind = 1233, kKitButton = 1228 };
    // Commands of the kits list and of the window's keys.
    enum : int { kDeleteKit = 32783, kRenameKit = 32784, kNewKit = 32785, kFindCommand = 32910, kClose = 32768 };

    // ticketKind 0 normal, 1 simulator; closeWithOk for the modal run from the editor.
    CBiletsList(int ticketKind, bool closeWithOk, QWidget* parent = nullptr);
    ~CBiletsList() override;

    void showDialog() override;
    void hideDialog() override;

    CBiletCtrl* ticketList() const;
    QListWidget* kitList() const;
    QComboBox* specialityCombo() const;
    const std::vector<CBiletRec>& tickets() const { return m_tickets; }
    int kitId() const { return m_kitId; }
    bool kitMarked() const { return m_kitMarked; }
    int specialityId() const { return m_specialityId; }

    // Chooses the kits list's row as a click on its label would (the mark stays).
    void chooseKit(int row);
    // Opens the selected ticket in the editor; false without a selection.
    bool openSelected();
    // A new ticket of the chosen speciality and kind (the one with an empty name when there is one).
    void newTicket();
    // Deletes the selected ticket after text 320, unless a live result uses it (text 188).
    void deleteSelected();
    // Sorts by the column as a click on its title; the first click sorts descending.
    void sortByColumn(int column);
    // Reloads the tickets of the chosen speciality, kind and kit.
    void reload();
    // Copies the selected ticket to another speciality (the copy dialog, modal).
    void copySelected();

    // ---- find ----
    // Opens the find dialog (once); its requests go to findNext.
    void openFind();
    CFindDialog* findDialog() const { return m_findDialog; }
    // Selects the next row whose name matches, from the selected row down or up; false when none
    // does (the selection stays).
    bool findNext(const QString& text, bool matchCase, bool wholeWord, bool down);

    // ---- kits ----
    // Runs a kits-list command (32783-32785); false for another.
    bool runKitCommand(int id);
    // The kits list's context menu as it would open over that row (-1: below the rows).
    std::unique_ptr<QMenu> kitMenu() const;
    // The end of a label edit on a kits row: renames the kit to the unique form of text; the row
    // shows the new name only when the rename went through.
    bool renameKit(int row, const QString& text);
    // A kit name free among the kits list's rows: name, else name(1), name(2), ...
    QString uniqueKitName(const QString& name, int exceptRow = -1) const;

    // ---- kit membership (while the chosen kit is marked) ----
    // Adds the row's ticket to the chosen kit or takes it out; a refusal keeps the check.
    bool toggleMember(int row);
    bool memberChecked(int row) const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The read's result: 0, or 10 or 20 when the kits could not be read.
    int fillKits();
    // The kits list as wide as its names.
    void fitKitNames();
    void fillSpecialities();
    void selectOpenSpeciality();
    void onSpecialityChosen(int index);
    // A check toggled by the user marks or unmarks the kit; a refusal puts the check back.
    void onKitCheckChanged(QListWidgetItem* item);
    void writeRows();
    void sizeColumns();
    void enableSelectionButtons();
    void bindKeys();
    void onFindRequest();
    void showKitMenu(const QPoint& at);
    void newKit();
    void deleteKit();
    // A kit deleted elsewhere: says so, then the kits are read again.
    void refillAfterKitGone();
    // Double click on a kit's label: toggles its mark.
    void onKitDoubleClicked(QListWidgetItem* item);
    void setKitButton(bool enabled);

    int m_ticketKind;
    bool m_closeWithOk;
    int m_kitId = 0;
    bool m_kitMarked = false;
    int m_specialityId = 0;
    int m_initialKitId = 0;
    int m_topRow = 0;
    int m_selectedRow = -1;
    bool m_registered = false;
    bool m_sortAscending = true;
    CFindDialog* m_findDialog = nullptr;
    bool m_doubleClickOnCheck = false;
    std::vector<CBiletRec> m_tickets;
    std::vector<CSpecRec> m_specialities;
};
