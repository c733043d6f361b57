#pragma once

// Specialities (spec_rec) and their question lists (listquest_rec).

#include "data/Records.h"

#include <cstdint>
#include <string>
#include <vector>

// One speciality, made from its code and loaded once.
class CJTSpeciality {
public:
    explicit CJTSpeciality(int kod);
    virtual ~CJTSpeciality() = default;
    CJTSpeciality(const CJTSpeciality&) = default;
    CJTSpeciality& operator=(const CJTSpeciality&) = default;

    // By code, or by name when the code is 0. 0, or 60 when nothing was found (object unchanged).
    int load();
    // Name, full name and code into out; the rest of out is left alone.
    int getData(CSpecRec& out) const;
    // Full name, name, parent code and the windows' number from in; the code is kept.
    int setData(const CSpecRec& in);

    std::string getName() const { return name_; }
    std::string getFullName() const { return fullName_; }

private:
    std::string fullName_;
    std::int32_t kod_ = 0;
    std::string name_;
    std::int32_t parentKod_ = 0;
    std::uint32_t extra_ = 0;
};

int loadAllSpecialities(std::vector<CSpecRec>& out);
// Every speciality (or the leaves only) by name, the main specialities of the settings file
// moved to the front in the order the setting names them.
int loadLeafSpecialities(bool leavesOnly, std::vector<CSpecRec>& out);
// 30 for a code below 1 (no query) or an unknown code.
int findSpecialityByKod(int kod, CSpecRec& out);
// 30 for an empty name (no query), an unknown name or a failed read.
int findSpecialityByName(const std::string& name, CSpecRec& out);
// kod = the code of the speciality so named, 0 when there is none.
int findSpecialityKodByName(const std::string& name, unsigned& kod);

// The new code, 0 on failure.
int insertSpeciality(const CSpecRec& rec);
// 30 when no speciality has rec's code.
int updateSpeciality(const CSpecRec& rec);
// The speciality tree's save of all its nodes: a record whose code is stored updates that row,
// one whose code is unknown updates the row of the same name, any other is inserted. All or
// nothing; the first failure is the result.
int saveSpecialities(const std::vector<CSpecRec>& list);
// 50 for a code below 1. Question list, children, students and tickets are not touched.
int deleteSpeciality(unsigned kod);

// Appends the node ids of the speciality's question list; ids is not cleared.
int loadSpecialitySectionIds(int kod, std::vector<int>& ids);
// Replaces the speciality's question list; a failure keeps the old one. 50 for a code below 1.
int saveSpecialitySections(int kod, const std::vector<int>& ids);
// The same, decided inside the save's transaction on the list as it is now: when it no longer holds
// exactly the ids as read (in any order), another workstation changed it meanwhile and nothing is
// stored: 70, and the list as it was then goes to found (sorted) when given. 0, 50, 10 as above.
int saveSpecialitySectionsAsRead(int kod, const std::vector<int>& ids, std::vector<int> asRead,
                                 std::vector<int>* found = nullptr);
// The specialities that every question-listed node of the ticket (and below) shares.
int loadBiletSpecialities(int ticketId, std::vector<CSpecRec>& out);
