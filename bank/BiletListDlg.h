#pragma once

// The signed-in student's ticket choice (template 168): a modeless list, kept on top, of the tickets
// he may take in the current run; OK begins the chosen ticket in the session and opens the
// examination window. The attempt limit is decided when the ticket is begun; a row's italic state
// is only a hint. The fast ticket (1307) lets the student assemble his own ticket, handed back by
// id once saved. The dialog hides while a window opened from it is open; once a choice ends it (a
// run opened, or a ticket that failed its check), it stays hidden and leaves the parent dialogs.

#include "data/DataHooks.h"
#include "data/Records.h"
#include "data/ResultCode.h"
#include "shell/DialogBase.h"
#include "shell/SortedList.h"
#include "shell/VEZAdmin.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCard;
class CUserCtrl;

class CBiletListDlg : public CDialogBase, public IParentDialog, public SortedList {
    Q_OBJECT
public:
    // Makes the list for the run kind (0 control test, 1 attestation, 2 simulator) and shows it;
    // null, after text 319, when the student has no ticket to take. A list of the same kind
    // it replaces, its choice not over (chosen again from the menu), hands over its order.
    static CBiletListDlg* create(QWidget* parent, int runKind, CBiletListDlg* replaced = nullptr);

    CBiletListDlg(int runKind, QWidget* parent = nullptr);
    ~CBiletListDlg() override;

    // Begins the ticket with that id and opens the examination window; the begin's result (30 for
    // an unknown ticket, which begins nothing). drawn: the ticket's checked draw for the run.
    int openBiletById(int ticketId);
    int openBiletById(int ticketId, std::unique_ptr<CCard> drawn);

    void showDialog() override;
    void hideDialog() override;

    CUserCtrl* ticketList() const;
    const std::vector<CBiletRec>& tickets() const { return m_tickets; }
    int runKind() const { return m_runKind; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    // Reads the tickets open to the student; the read's result code.
    int fetch();
    void onColumnClick(int column);
    void onFastTicket();
    // After a begin that gave rc: the message and the list again for a refusal; true for 0.
    bool afterBegin(int rc);
    void openExamination();
    // One start of the chosen ticket, aside: its result, the kept boxes of its data calls, the
    // draw's message, and whether the link failed it (nothing of it then counts).
    struct Start {
        int rc = RC_OK;
        int problem = 0;
        bool failed = false;  // a statement failed, or the link changed under the start
        std::uint64_t generation = 0;  // the link the start began on
        unsigned long thread = 0;
        std::vector<CKeptDataBoxes::Box> kept;
    };
    Start beginAside(int ticketId);
    // After a failed start: whether the link failed it (asking about the server when it is gone),
    // rather than a statement the server refused.
    static bool linkFailed(const Start& start);
    // The choice is over (a run opened or refused): the list hides and leaves the parent dialogs.
    void endChoice();
    void sizeColumns();

    int m_runKind;
    std::vector<CBiletRec> m_tickets;
    bool m_ascending = false;  // the next column click sorts ascending
    bool m_busy = false;
};
