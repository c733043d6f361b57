#pragma once

// Kits of tickets (kit_rec) and their members (tickets_kit_rec). The instructor marks the kits in
// force; a run's ticket list offers the tickets of the marked kits, and all tickets of the
// speciality only when no kit is marked.

#include "data/Records.h"
#include "platform/core/Globals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCard;

// kInitialKitName, the kit the start-up makes sure of, is one of the program-wide constants.

class CCardSet {
public:
    CCardSet();
    virtual ~CCardSet();
    CCardSet(const CCardSet&) = delete;
    CCardSet& operator=(const CCardSet&) = delete;

    // Inserts a new unmarked kit of that name.
    int create(const std::string& name);
    // 50 for an id not above 0, 30 for a kit that does not exist (or cannot be read).
    int load(int kitId);
    // The member tickets whose headers read; members whose ticket (or its speciality) is gone
    // are skipped.
    int loadTickets();
    int getTicketIds(std::vector<int>& ids) const;
    // Id, name, mark and ticket ids.
    int getInfo(CKitRec& rec) const;
    // Appends the kit's tickets of that simulator flag (and speciality, when above 0), then sorts
    // out by the order.
    int listCards(int specId, bool simulator, int order, std::vector<CBiletRec>& out) const;
    // Appends the kit's tickets of that speciality and simulator flag in kit order. 50 for a
    // speciality not above 0.
    int listCardsOf(int specId, bool simulator, std::vector<CBiletRec>& out) const;
    // Sorts by a TicketSortMode (texts by their unsigned 1251 bytes, numbers as signed ints);
    // other orders keep the list. 61 for an empty list. Equal keys end in no defined order.
    static int sortTickets(int order, std::vector<CBiletRec>& list);

    // 30 when the kit's row is gone (deleted by another window or workstation).
    static int rename(int kitId, const std::string& name);
    // Only the kit's own row goes. 30 when it is gone already.
    static int remove(int kitId);
    // 30 when the kit's row is gone.
    static int setMarked(int kitId, bool marked);
    // Adds or removes the (kit, ticket) row. 50 for an id below 1.
    static int setMember(int kitId, int ticketId, bool add);

    // A run's ticket list from the marked kits: each fitting ticket once, by ascending id, then
    // sorted by the order. isMarked() afterwards tells whether any kit is marked. Names and
    // control flags play no part. 50 for a speciality not above 0.
    int listAvailableTickets(int specId, int flags, int order, std::vector<CBiletRec>& out);

    bool isMarked() const { return is_marked_; }
    const std::string& getName() const { return kit_name_; }
    std::int32_t getId() const { return kit_id_; }

private:
    std::vector<std::unique_ptr<CCard>> tickets_;
    bool is_marked_ = false;
    std::string kit_name_;
    std::int32_t kit_id_ = 0;
};

// Every kit when marked is 0, else the kits so marked; by ascending id.
int loadKits(int marked, std::vector<CKitRec>& kits);
// The kit's member ticket ids, appended in stored order.
int loadKitMemberIds(int kitId, std::vector<int>& ids);
// Deletes the kits of exactly that name and their member rows, in one transaction.
int deleteKitByName(const std::string& name);
// A name the program keeps for itself (the initial kit, the obsolete pseudo-kits), compared as
// the database compares kit names: case-blind, trailing blanks ignored.
bool isReservedKitName(const std::string& name);
// Inserts the unmarked initial kit.
int insertDefaultKit();
