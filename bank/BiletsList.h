#pragma once

// The instructor's tickets and kits window (layout 131): the kits (row 0 the initial kit), the
// speciality combo, normal or simulator tickets, and the tickets of the chosen speciality, kind and
// kit, from which a ticket opens in the ticket editor. Modeless from the main frame, where opening a
// ticket hides it until the editor closes; modal from the editor, where opening ends it with OK.

#include "data/Records.h"
#include "shell/DialogBase.h"
#include "shell/SortedList.h"
#include "shell/VEZAdmin.h"

#include <vector>

class CBiletCtrl;
class QListWidget;
class QListWidgetItem;
class QComboBox;

class CBiletsList : public CDialogBase, public IParentDialog, public SortedList {
    Q_OBJECT
public:
    enum { kTickets = 1001, kKits = 1002, kSpecialities = 1011, kOpen = 1015, kNew = 1026, kDelete = 1041,
           kCopy = 1317, kNormal = 1020, kSimulator = 1021 };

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

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;

private:
    void fillKits();
    void fillSpecialities();
    void selectOpenSpeciality();
    void onSpecialityChosen(int index);
    // A check toggled by the user marks or unmarks the kit; a refusal puts the check back.
    void onKitCheckChanged(QListWidgetItem* item);
    void writeRows();
    void sizeColumns();
    void enableSelectionButtons();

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
    std::vector<CBiletRec> m_tickets;
    std::vector<CSpecRec> m_specialities;
};
