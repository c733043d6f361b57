#pragma once

// Students (users). Students are never removed: they are marked deleted, and every list and
// look-up here skips marked rows. A student's group is the stored name in users.Cluster.

#include "data/Records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGroup;
class CJTSpeciality;

// The student of a session.
class CStudent {
public:
    CStudent();
    virtual ~CStudent();
    CStudent(const CStudent&) = delete;
    CStudent& operator=(const CStudent&) = delete;

    // 50 for an id below 1 (no query); 30 when no live student with a speciality has the id
    // (the object keeps what it had); 10 on a failure. A group name that names no group gives a
    // group of that name without id.
    int load(int id);
    // Copies the student into out (group name stored); out's personnel number is left alone, and
    // so are the group and speciality members while the student has none. Returns 0.
    int getData(CUserRec& out) const;

    std::int32_t getId() const { return Pupil_ID_; }

private:
    std::string name_;
    std::string patronymic_;
    std::string surname_;
    std::uint32_t birthYear_ = 0;
    std::uint32_t birthMonth_ = 0;
    std::uint32_t birthDay_ = 0;
    bool sex_ = false;
    std::string education_;
    std::shared_ptr<CGroup> group_;
    std::shared_ptr<CJTSpeciality> speciality_;
    std::int32_t Pupil_ID_ = 0;
};

// The live student with a speciality row; 50 for an id below 1; 0 with out unchanged when there
// is none.
int loadStudentById(int id, CUserRec& out);
// out := the live students that have a speciality row, only those of the named groups (stored
// names) when any are given, ordered by sortStudents with sortKey.
int loadStudentsOfGroups(std::vector<CUserRec>& out, const std::vector<std::string>& groupNames,
                         unsigned sortKey);
// Stable sort: 1 name, 2 patronymic, 3 surname, 4 group (display form), 5 speciality name,
// ascending; 10 to 14 the same keys descending; 32 personnel number ascending, 33 descending.
// Natural text order, except key 3, which compares bytes. Other keys keep the order. Returns 0.
int sortStudents(unsigned sortKey, std::vector<CUserRec>& list);

// A live student with the same surname, name, patronymic and birth date (0/0/0: none).
bool studentExists(const CUserRec& rec);
// A live student with the same surname, name, patronymic and speciality; true on a failure.
bool studentExistsInSpeciality(const CUserRec& rec);
bool specialityExists(int kod);
bool studentSpecialityExists(const CUserRec& rec);
// Inserts the student when his speciality exists and no live student of that speciality bears
// his full name. The new Pupil_ID, or 0.
int addStudent(const CUserRec& rec);
// Inserts the record as it is and sets its Pupil_ID.
int insertStudent(CUserRec& rec);
// Writes the live student with rec.Pupil_ID; 0 also when there is none.
int updateStudent(const CUserRec& rec);
// The student dialog's store: a new student (rec.Pupil_ID 0; it takes the new id) or an existing
// live one (by Pupil_ID), into the group the dialog chose (groupId, stored name rec.Cluster), which
// is checked as it is now in the same transaction. groupId 0: no group was chosen; a new student
// gets rec.Cluster as it is, an existing one keeps the group he is in. 0; 30 the group was renamed
// or deleted meanwhile; 70 the group has subgroups now; 60 the student is gone; 10.
int storeStudentInGroup(CUserRec& rec, int groupId);
// Sets the student's group (deleted students too).
int setStudentGroup(int id, const std::string& storedGroupName);
// Marks the student, his sessions and their assessments deleted, all or nothing. 50 for an id
// below 1.
int deleteStudent(int id);
// True also when the read fails (then the speciality must stay).
bool hasStudentsOfSpeciality(int kod);
