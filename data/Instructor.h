#pragma once

// The instructor's side of the model: one process-wide object that holds the log-in flag and the
// objects the instructor's windows have open (one ticket, one speciality, one section node and the
// report), and forwards ticket, kit, section, speciality and assessment operations to their owners.
// Each open operation replaces the object held before; nothing else closes them before exit.

#include "data/Records.h"

#include <memory>
#include <string>
#include <vector>

class CCard;
class CJTSpeciality;
class CReport;
class CSection;
struct CBiletSaveRec;
struct CRandomSetRec;

class CInstructor {
public:
    // The single instance, made on first use.
    static CInstructor& getInstance();

    virtual ~CInstructor();
    CInstructor(const CInstructor&) = delete;
    CInstructor& operator=(const CInstructor&) = delete;

    // ---- the open ticket ----
    // Opens the ticket with that id and its speciality. setId's failure (50, -1) is the result;
    // the objects are replaced either way. 40 when the ticket object cannot be made.
    int openCard(int ticketId);
    // Opens a new ticket, stored at once, and its speciality; speciality 0 takes the signed-in
    // student's (60 when there is none). create's failure is the result. 40 as above.
    int createCard(const std::string& name, int specId, bool simulator);
    int getCardInfo(CBiletRec& out);
    // 70 while no instructor is logged in (and no student signed in: a fast ticket is his).
    int saveCard(const CBiletSaveRec& data);
    int loadCardSections(std::vector<CRazdelRec>& out);
    int loadCardSectionInfo(std::vector<CRandomSetRec>& out);
    // Deletes the ticket's row and leaves an empty ticket open; 60 when that fails.
    int deleteCard();
    bool isCardNameFree(const std::string& name, int specId);
    // The open ticket's edit state (data/Card.h); 0 without a ticket. Setting it without a
    // ticket does nothing.
    int getCardEditState() const;
    void setCardEditState(int state);
    // The nodes a ticket of the open ticket's kind draws from (simulator or ordinary ones).
    int loadSections(std::vector<CRazdelRec>& out);

    // ---- kits ----
    // The new kit's id, 0 when it cannot be made.
    int createKit(const std::string& name);
    int renameKit(int kitId, const std::string& name);
    int deleteKit(int kitId);
    int markKit(int kitId, bool marked);
    int setKitMember(int kitId, int ticketId, bool add);

    // ---- the open section node ----
    // 40 when the object cannot be made; else the load's result.
    int openSection(int nodeId);
    int getSectionInfo(CRazdelRec& out);
    int saveSection(const CRazdelRec& rec);
    // The question editor's save of a node's question count, inside the editor's transaction: 70
    // while no instructor is logged in, 30 when the node is gone.
    int saveQuestionCount(int nodeId, int count);

    // ---- the open speciality ----
    // 60 when the object cannot be made; else the load's result.
    int openSpeciality(int kod);
    int getSpecialityInfo(CSpecRec& out);
    // Writes the record's row and copies it into the open speciality; 60 without one or when the
    // write fails.
    int saveSpeciality(const CSpecRec& rec);

    // ---- results ----
    // Made on first use; null only when it cannot be made.
    CReport* getReport();
    int deleteAssesment(int kontrId);
    int deletePupilSessions(int pupilId);

    // True while the instructor is logged in; set and cleared only by the session facade's
    // password log-in and log-out. False at every start.
    bool loggedIn = false;

protected:
    CInstructor();

private:
    bool mayStoreBank() const;

    std::unique_ptr<CReport> report_;
    std::unique_ptr<CJTSpeciality> speciality_;
    std::unique_ptr<CCard> ticket_;
    std::unique_ptr<CSection> section_;
};
